#include "kit/files/output_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace synthoseis::kit {

namespace {

// GCC 12 warns -Wrestrict ("accessing 9223372036854775810 or more bytes")
// on a one-character literal joined to a std::string: a false positive of
// its std::string inlining (GCC bug 105329), silenced here only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::filesystem::path temporary_name(const std::filesystem::path& path) {
  // The process id keeps two commands writing into one folder apart.
  return path.parent_path() / ("." + path.filename().string() + ".tmp" + std::to_string(::getpid()));
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

std::string write_all_or_nothing(const std::vector<OutputFile>& files) {
  std::vector<std::filesystem::path> written;
  auto discard = [&written] {
    std::error_code ignored;
    for (const auto& path : written) std::filesystem::remove(path, ignored);
  };
  // A name taken by a folder would fail only at the renaming, after other
  // files are in place: refuse it before anything is written.
  for (const OutputFile& file : files) {
    std::error_code ignored;
    if (std::filesystem::is_directory(file.path, ignored)) return "cannot write " + file.path.string() + ": it is a folder";
  }
  for (const OutputFile& file : files) {
    const auto temporary = temporary_name(file.path);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) written.push_back(temporary);
    if (out) out.write(file.content.data(), static_cast<std::streamsize>(file.content.size()));
    if (out) out.close();
    if (!out) {
      const std::string reason = std::strerror(errno);
      discard();
      return "cannot write " + file.path.string() + ": " + reason;
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::error_code error;
    std::filesystem::rename(written[i], files[i].path, error);
    if (error) {
      discard();
      return "cannot rename to " + files[i].path.string() + ": " + error.message();
    }
  }
  return "";
}

}  // namespace synthoseis::kit
