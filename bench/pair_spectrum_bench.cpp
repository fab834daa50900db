// Cost of the pair spectra of a suite: 11 sets of two horizontal
// components, each component a final motion of the example deck
// (examples/design-spectrum.deck: 20 s at 0.01 s) run in-process with its
// own seed, at 100 periods per decade over the deck's target periods
// (0.02 to 4 s: 232 periods), 5 % damping. One iteration computes every
// set's spectra (each component's, geometric mean, SRSS, RotD50 over 180
// angles and RotD100), on one thread and on two. The 22 motions are made
// once, before the first timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run_driver.h"
#include "driver/run_state.h"
#include "spectrum/log_interp.h"
#include "spectrum/pair_spectrum.h"
#include "support/report_capture.h"

namespace {

using namespace synthoseis;

constexpr int kSets = 11;
constexpr int kPerDecade = 100;
constexpr std::int32_t kFirstSeed = 20001;

struct SuiteMotions {
  std::vector<std::vector<double>> components;  // [2 * set + component]
  double dt = 0;
  std::vector<double> periods;
  double damping = 0;
};

// The example deck with its seed (the first value of the line after the
// "seed, damping ratios, ..." comment) replaced.
std::string deck_with_seed(const std::string& deck, std::int32_t seed) {
  std::istringstream in(deck);
  std::string out, line;
  bool seed_line_next = false;
  while (std::getline(in, line)) {
    if (seed_line_next) {
      line = std::to_string(seed) + line.substr(line.find(' '));
      seed_line_next = false;
    }
    if (line.rfind("seed,", 0) == 0) seed_line_next = true;
    out += line + "\n";
  }
  return out;
}

const SuiteMotions& suite_motions() {
  static const SuiteMotions motions = [] {
    std::ifstream file(std::string(SYNTHOSEIS_SOURCE_DIR) + "/examples/design-spectrum.deck");
    const std::string deck((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    SuiteMotions m;
    for (int c = 0; c < 2 * kSets; ++c) {
      std::istringstream input(deck_with_seed(deck, kFirstSeed + c));
      auto run = std::make_unique<RunState>();
      testing_support::CapturedReport report;  // the report is not wanted
      RUN_SEQUENCE(input, *run);
      const DeckValues& d = run->deck;
      m.components.emplace_back(run->arrays.ACC_BEST_PHASE1.begin(),
                                run->arrays.ACC_BEST_PHASE1.begin() + d.N_PTS_SIGNAL);
      m.dt = d.DT_SIGNAL;
      m.damping = d.DAMP_RATIOS[0];
      if (m.periods.empty()) {
        const double decades = std::log10(d.T_TARGET_MAX / d.T_TARGET_MIN);
        const auto count = static_cast<std::int32_t>(std::ceil(kPerDecade * decades - 1e-9)) + 1;
        m.periods.resize(static_cast<std::size_t>(count));
        LOGSPACE(d.T_TARGET_MIN, d.T_TARGET_MAX, m.periods, count);
      }
    }
    return m;
  }();
  return motions;
}

void BM_PairSpectraOfASuite(benchmark::State& state) {
  const SuiteMotions& m = suite_motions();
  const int threads = static_cast<int>(state.range(0));
  const std::size_t n = m.periods.size();
  std::vector<double> first(n), second(n), gm(n), srss(n), rotd100(n), rotd50(n);
  const PairSpectraOutput out{first, second, gm, srss, rotd100, rotd50};
  for (auto _ : state) {
    for (int s = 0; s < kSets; ++s) {
      pair_spectra(m.components[2 * s], m.components[2 * s + 1], m.dt, m.periods, m.damping, out,
                   threads);
      benchmark::DoNotOptimize(rotd50.data());
      benchmark::ClobberMemory();
    }
  }
  state.counters["sets"] = kSets;
  state.counters["periods"] = static_cast<double>(n);
  state.counters["samples"] = static_cast<double>(m.components[0].size());
}
BENCHMARK(BM_PairSpectraOfASuite)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
