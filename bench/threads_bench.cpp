// One run on many cores, in process: the hand-over of a job to a worker
// that sleeps against one that watches (as in a run's trial loop), and a
// sweep of Phase 2 on a motion of the example deck's shape (2,001 samples
// at 0.01 s, 100 periods from 0.02 to 4 s, one sweep) with the run given
// 1, 2, 4, 6 or 8 threads. Wall-clock times.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "adjustment/phase2.h"
#include "base/capacities.h"
#include "base/constants.h"
#include "base/worker_pool.h"
#include "conditioning/baseline.h"
#include "conditioning/pga.h"
#include "spectrum/log_interp.h"
#include "spectrum/response_spectrum.h"
#include "support/report_capture.h"

namespace {

using namespace synthoseis;

// The time from opening a job to a worker starting in it. Argument: 1
// while workers watch for work (a run's trial loop), 0 while they sleep.
void BM_HandOver(benchmark::State& state) {
  struct Arrival {
    std::chrono::steady_clock::time_point opened;
    std::atomic<bool> arrived{false};
    std::atomic<std::int64_t> nanoseconds{0};
  };
  const auto share = [](void* p, int thread) {
    auto& arrival = *static_cast<Arrival*>(p);
    if (thread == 0) {
      while (!arrival.arrived.load()) {
      }
      return;
    }
    arrival.nanoseconds.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now() - arrival.opened)
                                  .count());
    arrival.arrived.store(true);
  };
  WorkerPool::instance().start(2);
  std::unique_ptr<WorkerPool::Awake> awake;
  if (state.range(0) == 1) awake = std::make_unique<WorkerPool::Awake>();
  std::atomic<int> holders{0};
  double total = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    // A moment between jobs, as in a trial loop, or long enough for a
    // worker to have gone to sleep.
    while (holders.load() != 0) {
    }
    const auto settle = std::chrono::steady_clock::now() +
                        (awake ? std::chrono::microseconds(200) : std::chrono::microseconds(5000));
    while (std::chrono::steady_clock::now() < settle) {
    }
    Arrival arrival;
    state.ResumeTiming();
    arrival.opened = std::chrono::steady_clock::now();
    WorkerPool::instance().run(2, share, &arrival, holders);
    total += static_cast<double>(arrival.nanoseconds.load());
  }
  state.counters["hand_over_us"] =
      benchmark::Counter(total / 1000.0 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HandOver)->ArgName("awake")->Arg(0)->Arg(1)->Iterations(200)->UseRealTime();

constexpr std::int32_t kSamples = 2001;
constexpr double kDT = 0.01;
constexpr std::int32_t kPeriods = 100;
constexpr double kPGA = 3.0;
constexpr double kTRms = 0.25;

// A motion of Phase 1's kind (enveloped harmonics, baseline-corrected,
// brought to the target PGA) and a target that differs from its spectrum
// in shape.
struct SweepInput {
  std::vector<double> periods = std::vector<double>(kPeriods);
  std::vector<double> target = std::vector<double>(kPeriods);
  std::vector<double> damping = {0.05, 0.02};
  std::vector<double> motion = std::vector<double>(kSamples, 0.0);

  SweepInput() {
    LOGSPACE(0.02, 4.0, periods, kPeriods);
    for (std::int32_t i = 0; i < kSamples; ++i) {
      const double t = i * kDT;
      const double envelope = t < 2.0 ? t / 2.0 : (t < 12.0 ? 1.0 : std::exp(-0.4 * (t - 12.0)));
      for (int k = 0; k < 40; ++k) {
        const double f = 0.3 * std::pow(1.1, k);
        motion[i] += std::sin(TWO_PI * f * t + 0.7 * k * k) / (1.0 + 0.05 * k);
      }
      motion[i] *= envelope;
    }
    CORRECT_BASELINE(kSamples, motion, kDT);
    double pga_before = 0, t_pga_before = 0;
    ADJUST_PGA(kSamples, motion, kPGA, pga_before, t_pga_before, kDT, kTRms);
    std::vector<double> sv(MAX_DAMP_VALS * MAX_SPECT_PTS), tmax(sv.size());
    double pfa = 0, pfa_period = 0;
    SPECT(MAX_DAMP_VALS, sv, tmax, pfa, pfa_period, motion, kSamples, kDT, periods, kPeriods,
          damping, 1);
    for (std::int32_t j = 0; j < kPeriods; ++j) {
      target[j] = sv[j * MAX_DAMP_VALS] * (1.0 + 0.3 * std::cos(PI * j / 12.0));
    }
  }
};

// Argument: the run's threads.
void BM_Phase2Sweep(benchmark::State& state) {
  static const SweepInput input;
  const int threads = static_cast<int>(state.range(0));
  Phase2Setup setup;
  setup.target = MatchTarget{kSamples, kDT, kPGA, kTRms, kPeriods,
                             input.periods, input.target, input.damping};
  setup.MAX_STATES = 1;
  setup.TD_IMPROVE_THRESHOLD = 1.0e9;  // one sweep
  auto work = std::make_unique<Phase2Workspace>();
  std::vector<double> sv(MAX_DAMP_VALS * MAX_SPECT_PTS), tmax(sv.size());
  std::vector<double> motion;
  ThreadBudget budget(threads);
  const BudgetScope scope(threads > 1 ? &budget : nullptr);
  testing_support::CapturedReport report;
  RunWarnings warnings;
  for (auto _ : state) {
    motion = input.motion;
    warnings.clear();
    TIME_DOMAIN_ADJUSTMENT(motion, setup, sv, tmax, *work, warnings);
    benchmark::DoNotOptimize(motion.data());
    report.clear();
  }
}
BENCHMARK(BM_Phase2Sweep)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(6)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
