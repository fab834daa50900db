// The report's longest table: the time history, one line of five values per
// sample, written through the layout template into a memory stream.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "report/layout.h"
#include "support/report_capture.h"

namespace {

using synthoseis::FormatValue;
using synthoseis::LayoutTemplate;

constexpr int kSamples = 100001;

struct TimeHistory {
  std::vector<double> disp, vel, acc;
  double dt = 0.01;
  TimeHistory() : disp(kSamples), vel(kSamples), acc(kSamples) {
    // A decaying oscillation: magnitudes spread over several decades, so
    // both the fixed and the exponent form of G15.6 occur.
    for (int i = 0; i < kSamples; ++i) {
      const double t = i * dt;
      const double envelope = std::exp(-0.01 * t);
      acc[i] = 3.7 * envelope * std::sin(12.3 * t);
      vel[i] = 0.21 * envelope * std::cos(12.3 * t);
      disp[i] = 0.0123 * envelope * std::sin(12.3 * t + 0.4);
    }
  }
};

void BM_TimeHistoryTable(benchmark::State& state) {
  static const TimeHistory history;
  static const LayoutTemplate row("(I10, 1X, F10.4, 1X, G15.6, 1X, G15.6, 1X, G15.6)");
  synthoseis::testing_support::CapturedReport stream;
  for (auto _ : state) {
    stream.clear();
    for (int i = 0; i < kSamples; ++i) {
      const FormatValue values[] = {i + 1, i * history.dt, history.disp[i], history.vel[i],
                                    history.acc[i]};
      synthoseis::WRITE_LINE(row, values);
    }
    benchmark::DoNotOptimize(stream.text().data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
  state.counters["ns_per_line"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSamples,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TimeHistoryTable)->Unit(benchmark::kMillisecond);

}  // namespace
