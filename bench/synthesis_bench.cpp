// Cost of the harmonic superposition, the other large loop of Phase 1
// (harmonics x samples per iteration), and of the PGA adjustment that
// follows it: 2000 harmonics over a 40 s record at 0.01 s. Reports
// harmonic-samples per second for the superposition.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "conditioning/pga.h"
#include "synthesis/frequency_grid.h"
#include "synthesis/random.h"

namespace {

constexpr int kSamples = 4001;
constexpr double kDt = 0.01;

struct Harmonics {
  std::vector<double> amp2, omega, phase;
  explicit Harmonics(int count) : amp2(count), omega(count), phase(count) {
    synthoseis::RandomGenerator generator;
    synthoseis::GENERATE_PHASES(generator, 12345, count, phase);
    for (int k = 0; k < count; ++k) {
      omega[k] = 0.6 * std::pow(1.0 + 0.002, k + 1);
      amp2[k] = 2.0e-3 / (1.0 + 0.001 * k);
    }
  }
};

void BM_SynthesizeMotion(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Harmonics harmonics(count);
  std::vector<double> acc(kSamples);
  for (auto _ : state) {
    synthoseis::SYNTHESIZE_MOTION(kSamples, count, acc, harmonics.amp2, harmonics.omega,
                                  harmonics.phase, kDt);
    benchmark::DoNotOptimize(acc.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count) * kSamples);
}
BENCHMARK(BM_SynthesizeMotion)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_AdjustPga(benchmark::State& state) {
  const Harmonics harmonics(2000);
  std::vector<double> motion(kSamples);
  synthoseis::SYNTHESIZE_MOTION(kSamples, 2000, motion, harmonics.amp2, harmonics.omega,
                                harmonics.phase, kDt);
  std::vector<double> acc(kSamples);
  double pga_before = 0, t_pga_before = 0;
  for (auto _ : state) {
    acc = motion;
    synthoseis::ADJUST_PGA(kSamples, acc, 3.0, pga_before, t_pga_before, kDt, 0.25);
    benchmark::DoNotOptimize(acc.data());
  }
}
BENCHMARK(BM_AdjustPga)->Unit(benchmark::kMicrosecond);

}  // namespace
