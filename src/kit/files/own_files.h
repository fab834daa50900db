// Files the companion may replace: the ones it wrote. `page`, `export`,
// `suite export`, `spectra -o`, `measures -o` and `target -o` never write over a file
// that is not one of them (a deck given to `page -o` by a slip, a user's
// own CSV) unless told to with --force.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kit/files/output_files.h"

namespace synthoseis::kit {

// Whether the file at `path` is one the companion wrote: listed with its
// SHA-256 by a provenance record (*.provenance.json) or a suite export's
// manifest.csv in its folder, or carrying the companion's own mark (a
// page, a deck `target` wrote, a file whose first line names
// synthoseis-kit, a JSON file it made).
bool written_by_companion(const std::filesystem::path& path);

// "" when every file may be written; otherwise the refusal for the first
// that exists and is not the companion's, naming it and --force.
std::string replacement_refusal(const std::vector<OutputFile>& files, bool force);

// The manifest of a suite export: its header row, which tells it apart.
inline constexpr const char* kManifestName = "manifest.csv";
inline constexpr const char* kManifestHeader = "set,component,seed,source,scale factor,file,SHA-256";

}  // namespace synthoseis::kit
