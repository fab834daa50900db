// Reading the companion's inputs (decks, reports, run and suite files):
// each is checked before it is read, so that a folder, a file the user may
// not read or one far larger than any run's file ends in one line naming
// it rather than an abort.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace synthoseis::kit {

// The largest input the companion reads: 256 MiB. The largest report the
// program writes (100,001 samples, five damping ratios) is about 11 MB and
// its run.json about 9 MB.
inline constexpr std::uintmax_t kLargestInput = 256ull << 20;

// Reads a whole file (a regular file, or a pipe or device such as
// /dev/stdin, read up to the limit); false with the reason, which names the
// file, when it is a folder, cannot be read or is larger than kLargestInput.
bool read_input_file(const std::filesystem::path& path, std::string& content, std::string& reason);

// The same for the file `name` in the folder open as `folder_fd` (a
// descriptor of the folder, O_DIRECTORY): every file of a folder read so
// comes from that one folder, even when another process renames another
// folder into its place meanwhile. `shown` is the folder's path, for the
// reason.
bool read_input_file_at(int folder_fd, const std::string& name, const std::filesystem::path& shown,
                        std::string& content, std::string& reason);

// The refusal of a file of `bytes` bytes, more than kLargestInput.
std::string too_large_text(const std::string& name, std::uintmax_t bytes);

}  // namespace synthoseis::kit
