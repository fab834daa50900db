// Phase 2 on several threads: the motion handed back, every report line
// (warning lines of the trials included, in their places) and the
// floating-point flags raised are those of the run on one thread, whether
// the trials go to helpers two or three at a time, whether a helper the
// scheduler stops has its trial taken over, and whether the system
// refuses the helpers' memory.
#include "adjustment/phase2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "base/capacities.h"
#include "base/constants.h"
#include "base/float_flags.h"
#include "base/helper_storage.h"
#include "base/worker_pool.h"
#include "conditioning/baseline.h"
#include "conditioning/pga.h"
#include "spectrum/fast/spect_fast_controls.h"
#include "spectrum/response_spectrum.h"
#include "support/report_capture.h"

namespace synthoseis {
namespace {

constexpr std::int32_t kLd = MAX_DAMP_VALS;
constexpr double kDT = 0.01;
constexpr std::int32_t kNP = 11;
constexpr unsigned kReportedFlags = 0x1Fu;

// A Phase 2 input: a Phase 1-like motion (enveloped harmonics,
// baseline-corrected, brought to the target PGA) and a target made from
// its own spectrum.
struct Phase2Case {
  const char* name;
  std::int32_t samples;
  double motion_scale;  // of the motion and its target PGA
  double t_rms;         // the PGA adjustment's window
  double target_scale;  // of the target against the motion's own spectrum
  std::int32_t states;
  double threshold;
  const char* required_line;  // a line the report must hold ("" for none)
  unsigned required_flags = 0;
};

void PrintTo(const Phase2Case& c, std::ostream* os) { *os << c.name; }

struct Phase2Outcome {
  std::vector<std::uint64_t> motion;
  std::string report;
  std::vector<std::string> kept;  // the warnings kept as values
  unsigned flags = 0;
};

struct Phase2Input {
  std::vector<double> periods = std::vector<double>(kNP);
  std::vector<double> target = std::vector<double>(kNP);
  std::vector<double> damping = {0.05};
  std::vector<double> motion;
  double pga = 0;

  explicit Phase2Input(const Phase2Case& c) {
    for (std::int32_t j = 0; j < kNP; ++j) periods[j] = 0.1 * std::pow(10.0, j / 10.0);
    motion.assign(c.samples, 0.0);
    const double freqs[] = {1.2, 2.5, 4.0, 7.0};
    const double amps[] = {1.0, 0.7, 0.5, 0.3};
    const double phases[] = {0.3, 1.9, 4.0, 5.2};
    const double duration = (c.samples - 1) * kDT;
    for (std::int32_t i = 0; i < c.samples; ++i) {
      const double t = i * kDT;
      const double envelope = std::pow(std::sin(PI * t / duration), 2);
      for (int k = 0; k < 4; ++k) motion[i] += amps[k] * std::sin(TWO_PI * freqs[k] * t + phases[k]);
      motion[i] *= envelope * c.motion_scale;
    }
    pga = 0.35 * c.motion_scale;
    CORRECT_BASELINE(c.samples, motion, kDT);
    double pga_before = 0, t_pga_before = 0;
    ADJUST_PGA(c.samples, motion, pga, pga_before, t_pga_before, kDT, 0.25);
    std::vector<double> sv(kLd * MAX_SPECT_PTS, 0.0), tmax(kLd * MAX_SPECT_PTS, 0.0);
    double pfa = 0, pfa_period = 0;
    SPECT(kLd, sv, tmax, pfa, pfa_period, motion, c.samples, kDT, periods, kNP, damping, 1);
    for (std::int32_t j = 0; j < kNP; ++j) {
      target[j] = sv[j * kLd] * c.target_scale * (1.0 + 0.5 * std::cos(PI * j / 5.0));
    }
  }
};

// Phase 2 from a fresh workspace with `threads` threads (1: no budget).
Phase2Outcome run_phase2(const Phase2Case& c, const Phase2Input& input, int threads) {
  Phase2Setup setup;
  setup.target = MatchTarget{c.samples, kDT,  input.pga,    c.t_rms,
                             kNP,       input.periods, input.target, input.damping};
  setup.MAX_STATES = c.states;
  setup.TD_IMPROVE_THRESHOLD = c.threshold;
  std::vector<double> motion = input.motion;
  std::vector<double> sv(kLd * MAX_SPECT_PTS, 0.0), tmax(kLd * MAX_SPECT_PTS, 0.0);
  auto work = std::make_unique<Phase2Workspace>();
  ThreadBudget budget(threads);
  const BudgetScope scope(threads > 1 ? &budget : nullptr);
  Phase2Outcome outcome;
  testing_support::CapturedReport report;
  RunWarnings warnings;
  take_float_flags();
  TIME_DOMAIN_ADJUSTMENT(motion, setup, sv, tmax, *work, warnings);
  outcome.flags = take_float_flags().bits & kReportedFlags;
  outcome.report = report.text();
  outcome.kept = testing_support::kept_lines(warnings);
  for (const double a : motion) outcome.motion.push_back(std::bit_cast<std::uint64_t>(a));
  return outcome;
}

void expect_same(const Phase2Outcome& one, const Phase2Outcome& many) {
  EXPECT_TRUE(one.motion == many.motion) << "the motion differs";
  EXPECT_EQ(one.report, many.report);
  EXPECT_EQ(one.kept, many.kept);
  EXPECT_EQ(one.flags, many.flags) << "flags 0x" << std::hex << one.flags << " against 0x"
                                   << many.flags;
}

class Phase2Threads : public ::testing::TestWithParam<Phase2Case> {
 protected:
  void TearDown() override {
    force_spect_threads(0);
    set_spect_share_hook(nullptr);
    set_helper_storage_hook(nullptr);
  }
};

// Two threads: the trials at the fixed factors at once. Three and six: the
// next period's first trials beside the parabolic one as well.
TEST_P(Phase2Threads, EveryThreadCountGivesTheOneThreadRun) {
  const Phase2Case& c = GetParam();
  const Phase2Input input(c);
  const Phase2Outcome one = run_phase2(c, input, 1);
  if (*c.required_line != '\0') {
    ASSERT_NE(one.report.find(c.required_line), std::string::npos)
        << "the case must give the line " << c.required_line;
  }
  ASSERT_EQ(one.flags & c.required_flags, c.required_flags) << "flags 0x" << std::hex << one.flags;
  for (const int threads : {2, 3, 6}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    expect_same(one, run_phase2(c, input, threads));
  }
  // Every trial's spectrum shared too, small as it is.
  force_spect_threads(2);
  SCOPED_TRACE("spectra shared");
  expect_same(one, run_phase2(c, input, 4));
}

// A helper computing a trial is held in its spectrum (as the scheduler
// stops a thread when another process has its core): the run's thread
// takes the trial over, goes on, and the result is still the one-thread
// run's.
std::atomic<int> holds{0};
std::atomic<bool> held_long_enough{false};

void hold_a_trial_helper(int thread, bool (*)(const void*), const void*) {
  // Thread 0 of a spectrum a worker opened: the worker computing a trial.
  if (thread != 0 || WorkerPool::worker_index() < 0 || holds.fetch_add(1) >= 3) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  held_long_enough.store(true);
}

TEST_P(Phase2Threads, AHelperStoppedInItsTrialIsTakenOver) {
  const Phase2Case& c = GetParam();
  const Phase2Input input(c);
  const Phase2Outcome one = run_phase2(c, input, 1);
  holds.store(0);
  held_long_enough.store(false);
  force_spect_threads(2);
  set_spect_share_hook(hold_a_trial_helper);
  // On a busy machine the run's thread may compute every trial before a
  // helper comes: run again until one is held.
  for (int attempt = 0; attempt < 50 && holds.load() == 0; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    expect_same(one, run_phase2(c, input, 3));
  }
  EXPECT_GT(holds.load(), 0) << "no helper computed a trial";
  EXPECT_TRUE(held_long_enough.load());
}

// Memory refused to the helpers' copies: the trials stay on the run's
// thread, with the same result.
bool refuse_trial_copies(HelperStorage what, int) { return what != HelperStorage::kTrialCopies; }

TEST_P(Phase2Threads, RefusedHelperCopiesLeaveTheTrialsToTheRunsThread) {
  const Phase2Case& c = GetParam();
  const Phase2Input input(c);
  const Phase2Outcome one = run_phase2(c, input, 1);
  set_helper_storage_hook(refuse_trial_copies);
  expect_same(one, run_phase2(c, input, 4));
}

INSTANTIATE_TEST_SUITE_P(
    Motions, Phase2Threads,
    ::testing::Values(
        // A target below the motion's spectrum: the parabolic trial often
        // wins where the other two did not, and the next period's trials
        // evaluated beside it are dropped.
        Phase2Case{"two_states", 401, 1.0, 0.25, 0.7, 2, 1.0e-4, ""},
        // The rescale enlarges the working motion threefold, and with a
        // window shorter than a step every trial's PGA adjustment runs
        // out of passes: a warning line from every trial.
        Phase2Case{"pga_warnings_in_trials", 4001, 1.0, 0.001, 3.0, 1, 1.0e9,
                   " WARNING (ADJUST_PGA): PGA adjustment loop exceeded 1000 iterations."},
        // A motion near the smallest normal numbers: trials raise the
        // underflow and denormal flags.
        Phase2Case{"tiny_motion", 401, 1.0e-306, 0.25, 1.0, 1, 1.0e-4, "", 0x12u}),
    [](const ::testing::TestParamInfo<Phase2Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace synthoseis
