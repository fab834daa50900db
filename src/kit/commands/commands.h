// The subcommands of synthoseis-kit, each returning its exit status
// (kit/run/exit_status.h). Results go to the files asked for or to out;
// messages to err.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "kit/files/run_folder.h"
#include "kit/run/finished_run.h"

namespace synthoseis::kit {

int run_explain(const std::string& deck_path, std::ostream& out, std::ostream& err);

// `run DECK --out DIR`: the deck run in this process, and in DIR its
// report (report.txt, byte for byte the program's), the exports, the page
// and run.json. Standard error receives exactly what the program writes
// there, and the status is the program's, unless a file cannot be written.
struct RunCommand {
  std::string deck_path;
  std::filesystem::path folder;
  std::vector<std::string> formats;
  std::string name;  // file-name stem of the exports (default: the deck's)
  bool page = true;
  std::string component;  // H1, H2, V: the component of a set the motion is ("" not told)
};
int run_run(const RunCommand& command, std::ostream& out, std::ostream& err);

// The run a command works on, from its words on the command line: a folder
// written by `run`; a deck, run in this process; or a deck and the report
// made from it. Returns 0, or the exit status after one line on err.
int obtain_run(const std::string& command, const std::vector<std::string>& words, FinishedRun& run,
               std::ostream& err);

// `export`: the run's motion files in the folder. A suite's member is
// written as the suite judges it (scaled when the suite is) and named
// after the member; a suite folder is exported whole (run_suite_export).
// No file is written over that the companion did not write, unless
// `force`.
struct ExportCommand {
  std::vector<std::string> inputs;
  std::string folder;
  std::vector<std::string> formats;
  std::string name;   // file-name stem (default: the deck's, or the member's)
  bool force = false;
  long long first_tag = 1;  // a suite's OpenSees tags
};
int run_export(const ExportCommand& command, std::ostream& out, std::ostream& err);

// count > 0 asks for exactly that many periods instead of per_decade;
// `periods`, when not empty, are the periods.
int run_spectra(const std::vector<std::string>& inputs, int per_decade, int count, const std::vector<double>& periods,
                const std::vector<double>& damping, const std::string& output, bool force, std::ostream& out,
                std::ostream& err);

int run_page(const std::vector<std::string>& inputs, const std::string& output, bool force, std::ostream& err);

}  // namespace synthoseis::kit
