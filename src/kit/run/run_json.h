// A finished run kept in a folder: `synthoseis-kit run` writes the report
// as report.txt and the whole run value as run.json, every number in the
// shortest text that reads back exactly, so that a later command (a page,
// an export, a suite's check) works on the same run at the same precision
// without running it again or reading the report's rounded text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kit/run/finished_run.h"

namespace synthoseis::kit {

inline constexpr const char* kRunFileName = "run.json";
inline constexpr const char* kReportFileName = "report.txt";

// run.json for the run; `files` names the other files written with it.
std::string run_json(const FinishedRun& run, const std::vector<std::string>& files);

// The run kept in `folder` (run.json and report.txt). "" or the reason it
// cannot be read: no such files, not a run of this kind, a report that is
// not the one the run recorded.
std::string load_run_folder(const std::filesystem::path& folder, FinishedRun& run);

// The same from the texts of the two files.
std::string read_run_json(std::string_view json_text, std::string report_text, FinishedRun& run);

// True when the folder holds a run.json.
bool is_run_folder(const std::filesystem::path& folder);

}  // namespace synthoseis::kit
