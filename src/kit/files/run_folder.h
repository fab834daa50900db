// The files of a run folder, as `synthoseis-kit run` writes one and every
// command that takes a run reads it back: the report, the motion's
// exports, the page and run.json naming them all.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kit/files/output_files.h"
#include "kit/run/finished_run.h"

namespace synthoseis::kit {

// The files of `run` in `folder`: report.txt, the exports of `formats`
// named after `stem` and, when `page`, the page (none of these without a
// motion or with a unit the files cannot name, which `warnings` says), and
// run.json.
std::vector<OutputFile> run_folder_files(const FinishedRun& run, const std::filesystem::path& folder,
                                         const std::string& stem, const std::vector<std::string>& formats, bool page,
                                         std::vector<std::string>& warnings);

}  // namespace synthoseis::kit
