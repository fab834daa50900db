// Cost of the response spectrum, the inner loop of the whole run: a 20 s
// record at 0.01 s, 100 log-spaced periods from 0.02 to 4 s, 5% damping
// (the shape of every spectrum of the example deck's two phases).
// Reports oscillator sub-steps per second and nanoseconds per sub-step,
// counting (record samples + free-tail record steps) * sub-steps per
// record step for every oscillator: the scalar reference, then the fast
// routine on each instruction path the processor has, on one thread and on
// two, and as the program runs it (widest path, every processor).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/capacities.h"
#include "base/worker_pool.h"
#include "spectrum/log_interp.h"
#include "spectrum/response_spectrum.h"
#include "spectrum/fast/spect_fast.h"
#include "spectrum/fast/spect_fast_controls.h"
#include "spectrum/spect_oscillator.h"

namespace {

using namespace synthoseis;

constexpr std::int32_t kSamples = 2001;
constexpr double kDT = 0.01;
constexpr std::int32_t kPeriods = 100;

// Deterministic band-limited ground motion: a pseudo-random sequence
// smoothed twice, plus two harmonics, under a rise-plateau-decay envelope.
std::vector<double> benchmark_record() {
  std::vector<double> acc(kSamples);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  double first = 0.0;
  double second = 0.0;
  for (std::int32_t k = 0; k < kSamples; ++k) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const double noise = static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5;
    first = 0.6 * first + 0.4 * noise;
    second = 0.6 * second + 0.4 * first;
    const double t = k * kDT;
    const double envelope = t < 2.0 ? t / 2.0 : (t < 10.0 ? 1.0 : std::exp(-0.3 * (t - 10.0)));
    acc[k] = envelope * (3.0 * second + 0.2 * std::sin(9.0 * t) + 0.1 * std::sin(2.5 * t));
  }
  return acc;
}

using SpectRoutine = SpectWarning (*)(std::int32_t, std::span<double>, std::span<double>, double&, double&,
                              std::span<const double>, std::int32_t, double,
                              std::span<const double>, std::int32_t, std::span<const double>,
                              std::int32_t);

void measure(benchmark::State& state, SpectRoutine routine, std::int32_t damping_count) {
  const std::vector<double> acc = benchmark_record();
  std::vector<double> periods(kPeriods);
  LOGSPACE(0.02, 4.0, periods, kPeriods);
  const std::vector<double> damping{0.05, 0.02, 0.1, 0.2, 0.0};
  std::vector<double> sv(MAX_DAMP_VALS * MAX_SPECT_PTS);
  std::vector<double> time(MAX_DAMP_VALS * MAX_SPECT_PTS);
  double pfa = 0.0;
  double pfa_period = 0.0;

  std::int64_t sub_steps = 0;
  for (const double period : periods) {
    const OscillatorSchedule s = oscillator_schedule(period, kDT);
    sub_steps += static_cast<std::int64_t>(kSamples + s.N_FREE) * s.N_SUB;
  }
  sub_steps *= damping_count;

  for (auto _ : state) {
    routine(MAX_DAMP_VALS, sv, time, pfa, pfa_period, acc, kSamples, kDT, periods, kPeriods,
            damping, damping_count);
    benchmark::DoNotOptimize(sv.data());
    benchmark::DoNotOptimize(pfa);
    benchmark::ClobberMemory();
  }

  const double per_call = static_cast<double>(sub_steps);
  state.counters["substeps_per_call"] = per_call;
  state.counters["substeps_per_s"] =
      benchmark::Counter(per_call, benchmark::Counter::kIsIterationInvariantRate);
  // Seconds per sub-step, shown with its SI prefix (ns).
  state.counters["time_per_substep"] = benchmark::Counter(
      per_call, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SpectReference(benchmark::State& state) {
  measure(state, SPECT_REFERENCE, static_cast<std::int32_t>(state.range(0)));
}
BENCHMARK(BM_SpectReference)->ArgName("damping")->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

// Arguments: instruction path (1 SSE2, 2 AVX2, 3 AVX-512), threads, damping
// ratios. Wall-clock time, since the work is shared between threads.
void BM_SpectFast(benchmark::State& state) {
  const auto path = static_cast<SpectPath>(state.range(0));
  if (!force_spect_path(path)) {
    state.SkipWithError("instruction path not available on this processor");
    return;
  }
  force_spect_threads(static_cast<int>(state.range(1)));
  measure(state, SPECT_FAST, static_cast<std::int32_t>(state.range(2)));
  force_spect_path(SpectPath::kAutomatic);
  force_spect_threads(0);
}
BENCHMARK(BM_SpectFast)
    ->ArgNames({"path", "threads", "damping"})
    ->ArgsProduct({{1, 2, 3}, {1, 2}, {1}})
    ->Args({3, 1, 5})
    ->Args({3, 2, 5})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One call shared between threads whose workers are awake (as in a run's
// trial loop): the cost of handing out a call's vectors against the work
// it saves. Arguments: threads, record (0: the example's 2,001 samples at
// 0.01 s and 100 periods; 1: the long record's 8,001 at 0.005 s and 200
// periods). Wall-clock time.
void BM_SpectShared(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const bool long_record = state.range(1) == 1;
  const std::int32_t samples = long_record ? 8001 : kSamples;
  const double DT = long_record ? 0.005 : kDT;
  const std::int32_t count = long_record ? 200 : kPeriods;
  std::vector<double> acc(samples);
  const std::vector<double> base = benchmark_record();
  for (std::int32_t k = 0; k < samples; ++k) acc[k] = base[k % kSamples];
  std::vector<double> periods(count);
  LOGSPACE(0.02, 4.0, periods, count);
  const std::vector<double> damping{0.05};
  std::vector<double> sv(MAX_DAMP_VALS * MAX_SPECT_PTS);
  std::vector<double> time(MAX_DAMP_VALS * MAX_SPECT_PTS);
  double pfa = 0.0;
  double pfa_period = 0.0;
  force_spect_threads(threads);
  const WorkerPool::Awake awake;
  for (auto _ : state) {
    SPECT_FAST(MAX_DAMP_VALS, sv, time, pfa, pfa_period, acc, samples, DT, periods, count,
               damping, 1);
    benchmark::DoNotOptimize(sv.data());
    benchmark::ClobberMemory();
  }
  force_spect_threads(0);
}
BENCHMARK(BM_SpectShared)
    ->ArgNames({"threads", "long"})
    ->ArgsProduct({{1, 2, 3, 4, 8, 15}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// SPECT as the program calls it: widest path, one thread per processor.
void BM_Spect(benchmark::State& state) {
  measure(state, SPECT, static_cast<std::int32_t>(state.range(0)));
}
BENCHMARK(BM_Spect)->ArgName("damping")->Arg(1)->Arg(5)->UseRealTime()->Unit(
    benchmark::kMillisecond);

}  // namespace
