// Files that appear complete or not at all: every file of a command is
// written under a temporary name in its folder, and only when all of them
// are written are they renamed, one after the other, to their names.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace synthoseis::kit {

struct OutputFile {
  std::filesystem::path path;
  std::string content;
};

// Writes the files; on failure removes every temporary file, leaves any
// earlier file of the same name untouched and returns the reason ("" on
// success).
std::string write_all_or_nothing(const std::vector<OutputFile>& files);

}  // namespace synthoseis::kit
