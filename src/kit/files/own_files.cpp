#include "kit/files/own_files.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "kit/files/export.h"
#include "kit/run/input_files.h"
#include "kit/run/sha256.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;

namespace {

// The first bytes of a file: enough for its marks.
std::string head_of(const fs::path& path, std::size_t bytes) {
  std::ifstream in(path, std::ios::binary);
  std::string text(bytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(bytes));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

bool has_own_mark(const fs::path& path) {
  const std::string head = head_of(path, 4096);
  const std::string first = first_line(head);
  if (head.starts_with("<!DOCTYPE html>")) return head.find("synthoseis-kit") != std::string::npos ||
                                                   head_of(path, 1 << 22).find("synthoseis-kit") != std::string::npos;
  // A deck `target` wrote names itself on its second line.
  const auto lines = split_lines(head);
  if (lines.size() > 1 && lines[1].find("deck written by synthoseis-kit target") != std::string_view::npos) return true;
  // The code spectrum of `target --print`.
  if (first.starts_with("period [s],pseudo-acceleration [")) return true;
  // AT2, Tcl and two-column files name the program on their first line;
  // JSON files in their "made_by" or "format".
  if (first.find("synthoseis-kit ") != std::string::npos) return true;
  return head.starts_with("{") && (head.find("\"made_by\": \"synthoseis-kit") != std::string::npos ||
                                   head.find("\"format\": \"synthoseis-kit") != std::string::npos ||
                                   head.find("\"made_by\":\"synthoseis-kit") != std::string::npos);
}

// Whether a provenance record or a manifest in the file's folder lists it
// with the SHA-256 it has now.
bool listed_as_written(const fs::path& path) {
  std::string content, reason;
  if (!read_input_file(path, content, reason)) return false;
  const std::string name = path.filename().string(), digest = sha256_hex(content);
  std::error_code error;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string entry_name = entry.path().filename().string();
    std::string text;
    if (entry_name.ends_with(kProvenanceSuffix)) {
      if (!read_input_file(entry.path(), text, reason)) continue;
      const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
      if (!record.is_object() || record.value("format", "") != kProvenanceFormat || !record.contains("files") ||
          !record["files"].is_array()) {
        continue;
      }
      for (const auto& file : record["files"]) {
        if (file.is_object() && file.value("file", "") == name && file.value("sha256", "") == digest) return true;
      }
    } else if (entry_name == kManifestName) {
      if (!read_input_file(entry.path(), text, reason) || first_line(text) != kManifestHeader) continue;
      // The file and its SHA-256 end every row: ",NAME,HEX".
      for (std::string_view line : split_lines(text)) {
        if (line.ends_with("," + name + "," + digest)) return true;
      }
    }
  }
  return false;
}

}  // namespace

bool written_by_companion(const fs::path& path) { return has_own_mark(path) || listed_as_written(path); }

std::string replacement_refusal(const std::vector<OutputFile>& files, bool force) {
  if (force) return "";
  for (const OutputFile& file : files) {
    std::error_code error;
    if (!fs::exists(file.path, error) || fs::is_directory(file.path, error)) continue;
    if (!written_by_companion(file.path)) {
      return file.path.string() + " exists and is not a file synthoseis-kit wrote (or it was changed since): " +
             "give --force to replace it";
    }
  }
  return "";
}

}  // namespace synthoseis::kit
