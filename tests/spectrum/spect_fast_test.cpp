// The fast response spectrum against the scalar reference: every output
// bit and every floating-point exception flag the same, on every
// instruction path the processor has and with one, two and three threads;
// the stop and the warning made the same way; flags raised on a worker
// thread handed back to the caller; a thread the scheduler stops never
// holds up the others; memory refused to a thread leaves it out of the
// calls; no allocation once warm.
#include "spectrum/fast/spect_fast.h"
#include "spectrum/fast/spect_fast_controls.h"

#include <gtest/gtest.h>
#include <immintrin.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/capacities.h"
#include "spectrum/response_spectrum.h"
#include "spectrum/spect_oscillator.h"
#include "base/worker_pool.h"
#include "support/report_capture.h"

namespace {
std::atomic<long> allocation_count{0};

void* counted_allocation(std::size_t size, std::size_t alignment) {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  if (void* p = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return counted_allocation(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return counted_allocation(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace synthoseis {
namespace {

using testing_support::run_captured;

// MXCSR flags the program reports: invalid, denormal operand, division by
// zero, overflow, underflow (precision is never reported).
constexpr unsigned kReportedFlags = 0x1Fu;
constexpr unsigned kAllFlags = 0x3Fu;
constexpr unsigned kInvalid = 0x01u;
constexpr unsigned kDenormal = 0x02u;
constexpr unsigned kOverflow = 0x08u;

void clear_flags() { _mm_setcsr(_mm_getcsr() & ~kAllFlags); }
unsigned raised_flags() { return _mm_getcsr() & kReportedFlags; }

std::string flag_names(unsigned flags) {
  std::string names;
  const char* labels[] = {"invalid", "denormal", "divide-by-zero", "overflow", "underflow"};
  for (int b = 0; b < 5; ++b) {
    if (flags & (1u << b)) names += std::string(" ") + labels[b];
  }
  return names.empty() ? " none" : names;
}

struct SpectInput {
  std::vector<double> acc;
  double DT = 0.01;
  std::vector<double> periods;
  std::vector<double> damping;
  std::int32_t leading_dimension = MAX_DAMP_VALS;
};

struct SpectOutput {
  std::vector<double> sv, time;
  double pfa = -1.0, pfa_period = -1.0;
  unsigned flags = 0;
};

using SpectRoutine = SpectWarning (*)(std::int32_t, std::span<double>, std::span<double>, double&, double&,
                              std::span<const double>, std::int32_t, double,
                              std::span<const double>, std::int32_t, std::span<const double>,
                              std::int32_t);

// Runs one routine from clear flags; the arrays start filled with a
// sentinel so that an element written outside rows 1..NDAMP shows.
SpectOutput run_spect(SpectRoutine routine, const SpectInput& in) {
  SpectOutput out;
  const std::size_t cells = static_cast<std::size_t>(in.leading_dimension) * in.periods.size();
  out.sv.assign(cells, -777.0);
  out.time.assign(cells, -777.0);
  clear_flags();
  routine(in.leading_dimension, out.sv, out.time, out.pfa, out.pfa_period, in.acc,
          static_cast<std::int32_t>(in.acc.size()), in.DT, in.periods,
          static_cast<std::int32_t>(in.periods.size()), in.damping,
          static_cast<std::int32_t>(in.damping.size()));
  out.flags = raised_flags();
  clear_flags();
  return out;
}

void expect_same_bits(const std::vector<double>& expected, const std::vector<double>& actual,
                      const char* what, std::int32_t leading_dimension) {
  ASSERT_EQ(expected.size(), actual.size());
  int reported = 0;
  for (std::size_t n = 0; n < expected.size(); ++n) {
    if (std::bit_cast<std::uint64_t>(expected[n]) != std::bit_cast<std::uint64_t>(actual[n])) {
      ADD_FAILURE() << what << " (damping " << n % leading_dimension + 1 << ", period "
                    << n / leading_dimension + 1 << "): reference " << expected[n] << ", fast "
                    << actual[n];
      if (++reported == 5) return;
    }
  }
}

void expect_identical(const SpectOutput& reference, const SpectOutput& fast,
                      std::int32_t leading_dimension) {
  expect_same_bits(reference.sv, fast.sv, "SV_SPECT", leading_dimension);
  expect_same_bits(reference.time, fast.time, "TIME_MAX_SPECT", leading_dimension);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(reference.pfa), std::bit_cast<std::uint64_t>(fast.pfa))
      << "PFA_MAX " << reference.pfa << " vs " << fast.pfa;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(reference.pfa_period),
            std::bit_cast<std::uint64_t>(fast.pfa_period))
      << "PFA_PERIOD " << reference.pfa_period << " vs " << fast.pfa_period;
  EXPECT_EQ(reference.flags, fast.flags)
      << "flags: reference" << flag_names(reference.flags) << ", fast" << flag_names(fast.flags);
}

struct Configuration {
  SpectPath path;
  const char* name;
};
constexpr Configuration kPaths[] = {
    {SpectPath::kSse2, "SSE2"}, {SpectPath::kAvx2, "AVX2"}, {SpectPath::kAvx512, "AVX-512"}};
constexpr int kThreadCounts[] = {1, 2, 3};

// Restores the program's own choice of path and threads after each test.
class FastSpect : public ::testing::Test {
 protected:
  void TearDown() override {
    force_spect_path(SpectPath::kAutomatic);
    force_spect_threads(0);
  }

  // The reference once, then the fast routine on every path and thread
  // count, each compared with it.
  static void expect_fast_equals_reference(const SpectInput& in) {
    const SpectOutput reference = run_spect(SPECT_REFERENCE, in);
    for (const Configuration& path : kPaths) {
      if (!force_spect_path(path.path)) continue;
      for (const int threads : kThreadCounts) {
        SCOPED_TRACE(std::string(path.name) + ", " + std::to_string(threads) + " thread(s)");
        force_spect_threads(threads);
        expect_identical(reference, run_spect(SPECT_FAST, in), in.leading_dimension);
      }
    }
  }
};

// ------------------------------------------------------------ input makers

// Band-limited random ground motion under a rise and decay, as synthesised
// motions look.
std::vector<double> random_record(std::mt19937_64& random, std::size_t count, double DT,
                                  double scale = 3.0) {
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> acc(count);
  double first = 0.0;
  double second = 0.0;
  const double duration = count * DT;
  for (std::size_t k = 0; k < count; ++k) {
    first = 0.7 * first + 0.3 * noise(random);
    second = 0.7 * second + 0.3 * first;
    const double t = k * DT;
    const double envelope = std::min(1.0, t / (0.2 * duration + DT)) *
                            std::exp(-2.0 * std::max(0.0, t - 0.6 * duration) / duration);
    acc[k] = scale * envelope * second;
  }
  return acc;
}

// Periods drawn log-uniformly in [low, high], in random order.
std::vector<double> random_periods(std::mt19937_64& random, std::size_t count, double low,
                                   double high) {
  std::uniform_real_distribution<double> u(std::log(low), std::log(high));
  std::vector<double> periods(count);
  for (double& p : periods) p = std::exp(u(random));
  return periods;
}

struct RandomCase {
  const char* what;
  std::uint64_t seed;
  std::size_t samples;
  double DT;
  std::size_t period_count;
  double shortest, longest;
  std::vector<double> damping;
  double scale = 3.0;
};

void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.what; }

class FastSpectRandom : public FastSpect, public ::testing::WithParamInterface<RandomCase> {};

TEST_P(FastSpectRandom, EqualsTheReferenceBitForBitWithTheSameFlags) {
  const RandomCase& c = GetParam();
  std::mt19937_64 random(c.seed);
  SpectInput in;
  in.DT = c.DT;
  in.acc = random_record(random, c.samples, c.DT, c.scale);
  in.periods = random_periods(random, c.period_count, c.shortest, c.longest);
  in.damping = c.damping;
  expect_fast_equals_reference(in);
}

INSTANTIATE_TEST_SUITE_P(
    RecordsAndPeriodSets, FastSpectRandom,
    ::testing::Values(
        // DT/(T/10) from 0.3 to 10.5: every sub-step count from 1 to 10.
        RandomCase{"substeps_1_to_10", 11, 1200, 0.01, 90, 0.0095, 0.33, {0.05}},
        RandomCase{"substeps_1_to_10_other_draw", 12, 700, 0.01, 64, 0.0095, 0.33, {0.02}},
        // The program's shape: 20 s at 0.01 s, periods 0.02 to 4 s.
        RandomCase{"program_shape", 13, 2001, 0.01, 100, 0.02, 4.0, {0.05, 0.02}},
        // Free tails of several seconds after a short record.
        RandomCase{"tails_longer_than_the_record", 14, 60, 0.01, 30, 0.5, 12.0, {0.05}},
        // Periods below half a record step: one-step tails, many sub-steps.
        RandomCase{"tails_shorter_than_a_record_step", 15, 120, 0.02, 40, 0.0015, 0.04, {0.05}},
        // Below 0.001 s every period is integrated as 0.001 s.
        RandomCase{"periods_below_the_floor", 16, 200, 0.002, 24, 0.0001, 0.003, {0.05, 1.0}},
        RandomCase{"damping_0_5pc_1_1_5", 17, 500, 0.01, 40, 0.01, 5.0, {0.0, 0.05, 1.0, 1.5}},
        RandomCase{
            "five_damping_ratios", 18, 400, 0.005, 50, 0.004, 3.0, {0.05, 0.0, 1.0, 1.5, 0.2}},
        RandomCase{"single_sample", 19, 1, 0.01, 20, 0.01, 2.0, {0.05, 1.5}},
        // Tiny motion: the response runs through subnormal numbers.
        RandomCase{"subnormal_response", 20, 300, 0.01, 30, 0.02, 3.0, {0.05}, 1e-306},
        // Huge motion: the response overflows.
        RandomCase{"overflowing_response", 21, 300, 0.01, 30, 0.02, 3.0, {0.05}, 1e306},
        // More oscillators than one pass takes: passes of 2505.
        RandomCase{"several_passes", 22, 40, 0.01, 900, 0.01, 4.0, {0.05, 0.02, 1.0}}),
    [](const ::testing::TestParamInfo<RandomCase>& info) { return std::string(info.param.what); });

// ------------------------------------------------- hand-made hard records

TEST_F(FastSpect, NotANumberAndInfiniteSamplesGiveTheReferenceOutputsAndFlags) {
  std::mt19937_64 random(31);
  SpectInput in;
  in.acc = random_record(random, 600, 0.01);
  in.periods = random_periods(random, 40, 0.009, 3.0);
  in.damping = {0.05, 1.0};
  in.acc[400] = std::numeric_limits<double>::quiet_NaN();
  expect_fast_equals_reference(in);

  in.acc[400] = 1.0;
  in.acc[250] = std::numeric_limits<double>::infinity();
  expect_fast_equals_reference(in);

  in.acc[250] = -std::numeric_limits<double>::infinity();
  in.acc[251] = std::numeric_limits<double>::infinity();
  expect_fast_equals_reference(in);
}

TEST_F(FastSpect, SubnormalSamplesRaiseTheDenormalFlagAsTheReferenceDoes) {
  std::mt19937_64 random(32);
  SpectInput in;
  in.acc = random_record(random, 300, 0.01);
  in.periods = random_periods(random, 30, 0.009, 3.0);
  in.damping = {0.05};
  for (std::size_t k = 100; k < 110; ++k) in.acc[k] = 3.0e-310 * static_cast<double>(k % 4);
  const SpectOutput reference = run_spect(SPECT_REFERENCE, in);
  ASSERT_TRUE(reference.flags & kDenormal) << "the case must raise the denormal flag";
  expect_fast_equals_reference(in);
}

TEST_F(FastSpect, OverflowAndInvalidFlagsMatchOnAnOverflowingRecord) {
  SpectInput in;
  in.acc.assign(200, 0.0);
  for (std::size_t k = 0; k < in.acc.size(); ++k) in.acc[k] = (k % 2 ? 1.0 : -1.0) * 1.7e308;
  std::mt19937_64 random(33);
  in.periods = random_periods(random, 25, 0.01, 2.0);
  in.damping = {0.05, 0.0};
  const SpectOutput reference = run_spect(SPECT_REFERENCE, in);
  ASSERT_TRUE(reference.flags & kOverflow) << "the case must overflow";
  ASSERT_TRUE(reference.flags & kInvalid) << "inf - inf must appear";
  expect_fast_equals_reference(in);
}

// A quiet record, equal periods and ties: peaks of zero keep time 0 and
// the first period wins every PFA tie, on every path.
TEST_F(FastSpect, ZeroRecordAndRepeatedPeriodsKeepTheFirstOfEveryTie) {
  SpectInput in;
  in.acc.assign(150, 0.0);
  in.periods = {0.5, 0.0005, 0.001, 0.0009, 0.2, 0.2, 0.05, 0.05, 1.0, 0.0002, 0.3, 0.5};
  in.damping = {0.05, 0.0};
  const SpectOutput zero = run_spect(SPECT_REFERENCE, in);
  EXPECT_EQ(zero.pfa, 0.0);
  EXPECT_EQ(zero.pfa_period, 0.0);
  expect_fast_equals_reference(in);

  // One pulse: periods floored to 0.001 s give equal peak accelerations,
  // and PFA_PERIOD must come from the first of them in period order.
  in.acc[20] = 1.0;
  expect_fast_equals_reference(in);
}

// Inputs no deck would give: a zero or negative step, a period that is not
// a number, a leading dimension larger than the number of ratios.
TEST_F(FastSpect, DegenerateStepsAndPeriodsMatchTheReference) {
  std::mt19937_64 random(34);
  SpectInput in;
  in.acc = random_record(random, 80, 0.01);
  in.periods = random_periods(random, 14, 0.01, 2.0);
  in.damping = {0.05, 0.3};
  in.leading_dimension = 4;
  for (const double DT : {0.0, -0.01, 0.37, 1.7e308}) {
    SCOPED_TRACE(DT);
    in.DT = DT;
    expect_fast_equals_reference(in);
  }
  in.DT = 0.01;
  in.periods[5] = std::numeric_limits<double>::quiet_NaN();
  expect_fast_equals_reference(in);
}

// A lane whose tail has ended goes on computing in step with the longest
// tail of its block. Left to run on with its own state, a stiff critically
// damped oscillator would decay through the subnormal numbers over the
// 200 s tail of its neighbour and raise flags the scalar routine never
// raises.
TEST_F(FastSpect, FinishedLanesRaiseNoFlagOfTheirOwnWhileLongerTailsRun) {
  std::mt19937_64 random(35);
  SpectInput in;
  in.acc = random_record(random, 50, 0.01);
  in.periods = {100.0};
  for (int j = 0; j < 14; ++j) in.periods.push_back(0.1 + 0.01 * j);
  in.damping = {1.0, 1.5};
  const SpectOutput reference = run_spect(SPECT_REFERENCE, in);
  EXPECT_FALSE(reference.flags & kDenormal);
  expect_fast_equals_reference(in);
}

// ------------------------------------------------------ stop and warning

TEST_F(FastSpect, StopsAndWarnsExactlyAsTheReference) {
  std::vector<double> sv(MAX_DAMP_VALS * MAX_SPECT_PTS, 9.0), tm(sv.size(), 9.0);
  const std::vector<double> acc(50, 1.0), damping{0.05, 0.02};
  const std::vector<double> periods(11, 0.5);
  double pfa = 7.0, pfa_period = 7.0;
  for (const SpectRoutine routine : {SPECT_REFERENCE, SPECT_FAST}) {
    const auto ten = run_captured([&] {
      routine(MAX_DAMP_VALS, sv, tm, pfa, pfa_period, acc, 50, 0.01, periods, 10, damping, 2);
    });
    EXPECT_EQ(ten.stop, "ERROR (SPECT): NUM_PERIODS_SPECT MUST BE > 10");
    EXPECT_EQ(ten.report, "");

    SpectWarning warning = SpectWarning::kNone;
    const auto empty = run_captured([&] {
      warning =
          routine(MAX_DAMP_VALS, sv, tm, pfa, pfa_period, acc, 0, 0.01, periods, 11, damping, 2);
    });
    EXPECT_EQ(empty.stop, "");
    EXPECT_EQ(warning, SpectWarning::kNoSamples);
    EXPECT_EQ(empty.report, "");
    EXPECT_EQ(pfa, 0.0);
    EXPECT_EQ(pfa_period, 0.0);
    EXPECT_EQ(sv[MAX_DAMP_VALS * 10 + 1], 0.0);
    EXPECT_EQ(sv[MAX_DAMP_VALS * 10 + 2], 9.0) << "rows past NDAMP stay untouched";
    EXPECT_EQ(sv[MAX_DAMP_VALS * 11], 9.0) << "columns past the periods stay untouched";
  }
}

// ------------------------------------------------------- worker threads

// A thread of a shared call held in the share hook, as the scheduler holds
// a thread when another process has its core.
struct HeldThread {
  std::atomic<int> thread{-1};
  std::atomic<bool> until_call_finished{false};  // else until released
  std::atomic<bool> release{false};
  std::atomic<int> holds{0};
  std::atomic<bool> gave_up{false};
};
HeldThread held_thread;

void hold_in_hook(int thread, bool (*call_finished)(const void*), const void* call) {
  if (thread != held_thread.thread.load() || held_thread.holds.fetch_add(1) != 0) return;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!held_thread.release.load() &&
         !(held_thread.until_call_finished.load() && call_finished(call))) {
    if (std::chrono::steady_clock::now() > give_up) {
      held_thread.gave_up.store(true);
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

struct HeldCase {
  const char* what;
  int thread;
  bool until_call_finished;
  bool spike;  // two samples of opposite sign near the largest double
  unsigned flags_required;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.what; }

class FastSpectHeldThread : public FastSpect, public ::testing::WithParamInterface<HeldCase> {
 protected:
  void TearDown() override {
    set_spect_share_hook(nullptr);
    held_thread.release.store(true);
    FastSpect::TearDown();
  }
};

// A caller held after taking its first vector has that vector finished by
// the worker, which then does the whole call: the call ends with the
// worker's results and flags. A worker held after taking its first vector
// is taken over by the caller, and the call returns while the worker is
// still held; the calls after it go without that worker. Every result and
// flag is the reference's.
TEST_P(FastSpectHeldThread, TheOtherThreadsFinishTheCallWithTheReferenceResult) {
  const HeldCase& c = GetParam();
  std::mt19937_64 random(60);
  SpectInput in;
  in.acc = random_record(random, 1500, 0.01);
  if (c.spike) {
    in.acc[700] = 1.7e308;
    in.acc[701] = -1.7e308;
  }
  in.periods = random_periods(random, 80, 0.02, 4.0);
  in.damping = {0.05, 0.02};
  const SpectOutput reference = run_spect(SPECT_REFERENCE, in);
  ASSERT_EQ(reference.flags & c.flags_required, c.flags_required);

  held_thread.thread.store(c.thread);
  held_thread.until_call_finished.store(c.until_call_finished);
  held_thread.release.store(false);
  held_thread.holds.store(0);
  held_thread.gave_up.store(false);
  set_spect_share_hook(hold_in_hook);
  force_spect_threads(2);

  // A worker woken late may find the call done; try until one is held.
  for (int attempt = 0; attempt < 200 && held_thread.holds.load() == 0; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    expect_identical(reference, run_spect(SPECT_FAST, in), in.leading_dimension);
  }
  ASSERT_GT(held_thread.holds.load(), 0) << "no thread was ever held";
  EXPECT_FALSE(held_thread.gave_up.load()) << "the held thread's vector was never finished";
  if (!c.until_call_finished) {
    EXPECT_FALSE(held_thread.release.load());
    for (int again = 0; again < 3; ++again) {
      SCOPED_TRACE("while the worker is held, call " + std::to_string(again));
      expect_identical(reference, run_spect(SPECT_FAST, in), in.leading_dimension);
    }
    held_thread.release.store(true);
  }
  set_spect_share_hook(nullptr);
  expect_identical(reference, run_spect(SPECT_FAST, in), in.leading_dimension);
}

INSTANTIATE_TEST_SUITE_P(
    CallerOrWorker, FastSpectHeldThread,
    ::testing::Values(
        HeldCase{"caller_held_until_the_worker_finished_all", 0, true, false, 0},
        HeldCase{"caller_held_overflowing_record", 0, true, true, kOverflow | kInvalid},
        HeldCase{"worker_held", 1, false, false, 0},
        HeldCase{"worker_held_overflowing_record", 1, false, true, kOverflow | kInvalid}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.what); });

// Two threads computing spectra at once: one has the workers, the other
// does its share alone, each in its own workspace; both get the
// reference's bits.
TEST_F(FastSpect, ConcurrentCallersEachGetTheReferenceResult) {
  force_spect_threads(2);
  SpectInput inputs[2];
  SpectOutput references[2];
  for (int c = 0; c < 2; ++c) {
    std::mt19937_64 random(50 + c);
    inputs[c].acc = random_record(random, 900, 0.01);
    inputs[c].periods = random_periods(random, 60, 0.01, 3.0);
    inputs[c].damping = {0.05, 0.02};
    references[c] = run_spect(SPECT_REFERENCE, inputs[c]);
  }
  SpectOutput results[2][20];
  std::thread other([&] {
    for (SpectOutput& out : results[1]) out = run_spect(SPECT_FAST, inputs[1]);
  });
  for (SpectOutput& out : results[0]) out = run_spect(SPECT_FAST, inputs[0]);
  other.join();
  for (int c = 0; c < 2; ++c) {
    for (const SpectOutput& out : results[c]) {
      SCOPED_TRACE(c);
      expect_identical(references[c], out, inputs[c].leading_dimension);
    }
  }
}

// ------------------------------------------------ memory refused to threads

// Stands for the system refusing memory: refuses the room for the run, or
// the storage of one kind from a given index on, or everything, counting
// what it is asked.
struct StorageRefusal {
  std::atomic<bool> every{false};
  std::atomic<SpectStorage> kind{SpectStorage::kWorkspace};
  std::atomic<int> from_index{0};
  std::atomic<int> asked{0};
  std::atomic<int> refused{0};
};
StorageRefusal storage_refusal;

bool refuse_storage(SpectStorage what, int index) {
  storage_refusal.asked.fetch_add(1);
  const bool refused =
      storage_refusal.every.load() ||
      (what == storage_refusal.kind.load() &&
       (what == SpectStorage::kRoomForTheRun || index >= storage_refusal.from_index.load()));
  if (refused) {
    storage_refusal.refused.fetch_add(1);
    return false;
  }
  return true;
}

// The threads that took part in the shared calls.
std::atomic<bool> took_part[WorkerPool::kMaxThreads];

void note_thread(int thread, bool (*)(const void*), const void*) { took_part[thread].store(true); }

struct RefusalCase {
  const char* what;
  bool every;
  SpectStorage kind;
  int from_above_equipped;  // refused from index (threads equipped before) + this
  int threads_gained;       // threads equipped beyond those before
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class FastSpectStorageRefused : public FastSpect,
                                public ::testing::WithParamInterface<RefusalCase> {
 protected:
  void TearDown() override {
    set_spect_storage_hook(nullptr);
    set_spect_share_hook(nullptr);
    FastSpect::TearDown();
  }
};

// Sixteen threads asked for, and memory refused on the way: the call goes
// on with the threads equipped before the refusal (alone when none was),
// never hands work to a thread without its storage, gives the reference's
// results and flags, and later calls ask for nothing more.
TEST_P(FastSpectStorageRefused, TheCallGoesOnWithTheThreadsEquippedBeforeTheRefusal) {
  const RefusalCase& c = GetParam();
  std::mt19937_64 random(70);
  SpectInput in;
  in.acc = random_record(random, 1500, 0.01);
  // Two samples near the largest double: overflow and invalid flags that
  // the workers must hand back.
  in.acc[700] = 1.7e308;
  in.acc[701] = -1.7e308;
  in.periods = random_periods(random, 80, 0.02, 4.0);
  in.damping = {0.05, 0.02};
  const SpectOutput reference = run_spect(SPECT_REFERENCE, in);
  ASSERT_EQ(reference.flags & (kOverflow | kInvalid), kOverflow | kInvalid);

  const int before = spect_threads_equipped();
  ASSERT_LE(before + 2, WorkerPool::kMaxThreads) << "earlier tests equipped too many threads";
  storage_refusal.every.store(c.every);
  storage_refusal.kind.store(c.kind);
  storage_refusal.from_index.store(before + c.from_above_equipped);
  storage_refusal.asked.store(0);
  storage_refusal.refused.store(0);
  for (std::atomic<bool>& t : took_part) t.store(false);
  set_spect_storage_hook(refuse_storage);
  set_spect_share_hook(note_thread);
  force_spect_threads(WorkerPool::kMaxThreads);

  expect_identical(reference, run_spect(SPECT_FAST, in), in.leading_dimension);
  EXPECT_GT(storage_refusal.refused.load(), 0) << "nothing was refused";
  const int equipped = before + c.threads_gained;
  EXPECT_EQ(spect_threads_equipped(), equipped);

  const int asked = storage_refusal.asked.load();
  for (int again = 0; again < 3; ++again) {
    SCOPED_TRACE("call " + std::to_string(again + 2));
    expect_identical(reference, run_spect(SPECT_FAST, in), in.leading_dimension);
  }
  EXPECT_EQ(storage_refusal.asked.load(), asked) << "later calls asked for memory again";
  EXPECT_EQ(spect_threads_equipped(), equipped);

  // Only a shared call notes its threads. Which of the equipped threads
  // take slices is the scheduler's: a caller descheduled right after it
  // opens the job may leave every slice to the workers.
  bool any_took_part = false;
  for (int t = 0; t < equipped; ++t) any_took_part = any_took_part || took_part[t].load();
  EXPECT_EQ(any_took_part, equipped > 1);
  for (int t = equipped; t < WorkerPool::kMaxThreads; ++t) {
    EXPECT_FALSE(took_part[t].load()) << "thread " << t << " has no storage";
  }
}

INSTANTIATE_TEST_SUITE_P(
    RefusedStorage, FastSpectStorageRefused,
    ::testing::Values(
        RefusalCase{"room_for_the_run", false, SpectStorage::kRoomForTheRun, 0, 0},
        RefusalCase{"every_allocation", true, SpectStorage::kWorkspace, 0, 0},
        // The workspace of the second thread beyond those equipped.
        RefusalCase{"a_workspace", false, SpectStorage::kWorkspace, 1, 1},
        // The lane results of the next thread: nothing more is equipped.
        RefusalCase{"lane_results_of_the_next_thread", false, SpectStorage::kLaneResults, 0, 0},
        RefusalCase{"lane_results_of_the_thread_after", false, SpectStorage::kLaneResults, 1, 1}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.what); });

// ------------------------------------------------------------ allocation

TEST_F(FastSpect, AllocatesNothingOnceWarm) {
  std::mt19937_64 random(41);
  SpectInput in;
  in.acc = random_record(random, 2001, 0.01);
  in.periods = random_periods(random, 100, 0.02, 4.0);
  in.damping = {0.05, 0.02, 1.0};
  std::vector<double> sv(MAX_DAMP_VALS * MAX_SPECT_PTS), tm(sv.size());
  double pfa = 0.0, pfa_period = 0.0;
  for (const int threads : {1, 2}) {
    force_spect_threads(threads);
    const auto call = [&] {
      SPECT_FAST(MAX_DAMP_VALS, sv, tm, pfa, pfa_period, in.acc, 2001, 0.01, in.periods, 100,
                 in.damping, 3);
    };
    call();
    const long before = allocation_count.load();
    call();
    call();
    EXPECT_EQ(allocation_count.load() - before, 0) << threads << " thread(s)";
  }
}

}  // namespace
}  // namespace synthoseis
