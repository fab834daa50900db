// Fuzz target of the companion's report reader and its pairing with a deck:
// the bytes are a report (or, when they hold a NUL byte, a deck before it
// and a report after it). Reading them back must end in a refusal with its
// reason or in a run value whose motion and spectra are whole and finite,
// and whose files can be made, without a crash, a hang or a sanitizer
// report.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/files/export.h"
#include "kit/files/page.h"
#include "kit/files/spectra.h"
#include "kit/run/finished_run.h"
#include "kit/run/from_report.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

// The deck of the corpus's reports when the input brings none: one motion,
// one iteration, 11 periods, 101 samples.
const char* kDeck =
    "FUZZ DECK\nunit\nm\nperiods\n0.05 2.0 0 0 0\nenvelope\n1 0 0 1.0\npower a0 alpha beta\n2.0 1.0 0.5 0.1\n"
    "time step, pga\n0.01 3.0\ngravity\n9.81\nseed etc\n12345 2 1 1 11 3\ndamping\n0.05 0.02\nstates\n0 0.1\n"
    "type\n0\npoints\n0.05 8.0\n0.5 8.0\n2.0 2.0\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace synthoseis::kit;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find('\0');
  std::string deck = split == std::string::npos ? std::string(kDeck) : bytes.substr(0, split);
  std::string report = split == std::string::npos ? bytes : bytes.substr(split + 1);
  // A deck whose run would take long is read but never run here.
  std::string refusal;
  const FinishedRun run = run_from_report("fuzz.deck", std::move(deck), "fuzz.txt", std::move(report), refusal);
  if (!refusal.empty()) {
    require(!run.has_motion);
    return 0;
  }
  const std::size_t n = run.samples();
  require(run.has_motion && n == static_cast<std::size_t>(run.deck.deck.N_PTS_SIGNAL));
  require(run.velocity.size() == n && run.displacement.size() == n);
  require(run.husid.empty() || run.husid.size() == n);
  for (double value : run.acceleration) require(std::isfinite(value));
  require(run.spectra.size() == static_cast<std::size_t>(run.deck.deck.N_DAMP_RATIOS));
  for (const DampedSpectrum& spectrum : run.spectra) require(spectrum.sv.size() == run.periods().size());
  if (!motion_refusal(run).empty() || !export_unit(run.deck.deck).refusal.empty()) return 0;
  std::vector<std::string> warnings;
  const auto files = export_files(run, "fuzz-out", "fuzz", kExportFormats, warnings);
  require(files.size() == 8);  // the seven formats' files and the provenance record
  for (const OutputFile& file : files) require(!file.content.empty());
  require(!report_page(run).empty());
  return 0;
}
