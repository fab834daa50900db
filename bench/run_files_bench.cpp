// The companion's work beyond the run itself: from a finished run held in
// memory, every export, the page and run.json made and written, as
// `synthoseis-kit run` does after the run sequence. Measured on the largest
// record (100,001 samples, 5 damping ratios), run once in process when the
// benchmark first needs it. Target: under 0.3 s.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "kit/files/export.h"
#include "kit/files/output_files.h"
#include "kit/files/page.h"
#include "kit/run/finished_run.h"
#include "kit/run/in_process.h"
#include "kit/run/run_json.h"

namespace {

namespace fs = std::filesystem;
using namespace synthoseis::kit;

const FinishedRun& largest_run() {
  static const FinishedRun run = [] {
    const fs::path deck = fs::path(SYNTHOSEIS_SOURCE_DIR) / "bench" / "decks" / "largest-record.deck";
    std::ifstream in(deck, std::ios::binary);
    return run_in_process("largest-record.deck", std::string(std::istreambuf_iterator<char>(in), {}));
  }();
  return run;
}

void BM_RunFilesOfTheLargestRecord(benchmark::State& state) {
  const FinishedRun& run = largest_run();
  const fs::path folder = fs::temp_directory_path() / ("synthoseis-bench-run-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  for (auto _ : state) {
    std::vector<OutputFile> files = {{folder / kReportFileName, run.report}};
    std::vector<std::string> warnings;
    for (OutputFile& file : export_files(run, folder, "largest-record", kExportFormats, warnings)) {
      files.push_back(std::move(file));
    }
    files.push_back({folder / "largest-record.html", report_page(run)});
    files.push_back({folder / kRunFileName, run_json(run, {})});
    const std::string failure = write_all_or_nothing(files);
    if (!failure.empty()) state.SkipWithError(failure.c_str());
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_RunFilesOfTheLargestRecord)->Unit(benchmark::kMillisecond)->Iterations(7)->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
