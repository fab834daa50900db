// The thread count of the response spectrum: the environment setting, the
// affinity mask and the control groups' CPU limits.
#include "spectrum/fast/spect_threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace synthoseis {
namespace {

// Only plain digits from end to end count, so a sign, a blank on either side, a fraction or an
// exponent gives no setting at all. "016" gives 16, not the 14 of an octal reading, and a number
// too large for an int is dropped instead of being cut to fit.
TEST(ThreadSetting, OnlyAPositiveWholeNumberIsASetting) {
  struct Case {
    const char* text;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {nullptr, std::nullopt}, {"", std::nullopt},     {"1", 1},
      {"2", 2},                {"016", 16},            {"40", 40},
      {"0", std::nullopt},     {"00", std::nullopt},   {"-1", std::nullopt},
      {"+2", std::nullopt},    {" 2", std::nullopt},   {"2 ", std::nullopt},
      {"2x", std::nullopt},    {"1.5", std::nullopt},  {"two", std::nullopt},
      {"1e3", std::nullopt},   {"0x10", std::nullopt}, {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    // getenv returns null for an unset variable; the null row stands for that case and gets a
    // readable name here.
    SCOPED_TRACE(c.text == nullptr ? "(absent)" : c.text);
    EXPECT_EQ(parse_thread_setting(c.text), c.expected);
  }
}

// 150000 over 100000 is one and a half CPUs and gives 2. A zero quota, a zero period or a missing
// period means no limit, so nothing is divided by zero.
TEST(CgroupCpuLimit, QuotaOverPeriodRoundedUp) {
  struct Case {
    const char* cpu_max;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"max 100000\n", std::nullopt},
      {"100000 100000\n", 1},
      {"150000 100000\n", 2},
      {"200000 100000\n", 2},
      {"50000 100000\n", 1},   // half a CPU still runs one thread
      {"1000 1000000\n", 1},
      {"400000 100000", 4},    // no line end
      {"0 100000\n", std::nullopt},
      {"100000 0\n", std::nullopt},
      {"100000\n", std::nullopt},
      {"", std::nullopt},
      {"abc 100000\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cpu_max);
    EXPECT_EQ(cgroup2_cpu_limit(c.cpu_max), c.expected);
  }
}

// Here the two numbers come as separate texts, and a quota of -1 means unlimited. 250000 over
// 100000 is 2.5 and gives 3, the same rounding as for the single-line form.
TEST(CgroupCpuLimit, Version1QuotaAndPeriodFiles) {
  struct Case {
    const char* quota;
    const char* period;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"-1\n", "100000\n", std::nullopt},
      {"100000\n", "100000\n", 1},
      {"250000\n", "100000\n", 3},
      {"20000\n", "100000\n", 1},
      {"100000\n", "", std::nullopt},
      {"x\n", "100000\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.quota) + "/" + c.period);
    EXPECT_EQ(cgroup1_cpu_limit(c.quota, c.period), c.expected);
  }
}

// Without a setting the smallest of mask, limit and the maximum of 16 wins, but at least 1: a mask
// of 64 gives 16, a mask of 0 gives 1. A setting skips mask and limit, yet not the maximum, so 100
// becomes 16.
TEST(ThreadCount, SettingElseAffinityWithinTheLimit) {
  struct Case {
    std::optional<int> setting;
    int affinity;
    std::optional<int> limit;
    int expected;
  };
  const Case cases[] = {
      {std::nullopt, 2, std::nullopt, 2},
      {std::nullopt, 8, 2, 2},    // the quota binds
      {std::nullopt, 2, 8, 2},    // the mask binds
      {std::nullopt, 64, std::nullopt, 16},
      {std::nullopt, 0, std::nullopt, 1},
      {1, 8, std::nullopt, 1},    // one thread: no workers
      {3, 2, 1, 3},               // asked for: taken as it is
      {100, 2, std::nullopt, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.setting.value_or(-1) << " " << c.affinity << " "
                                      << c.limit.value_or(-1));
    EXPECT_EQ(choose_thread_count(c.setting, c.affinity, c.limit, 16), c.expected);
  }
}

// The shape of a call from its samples and periods: the work of every
// oscillator in vector sub-steps, and the longest oscillator's sub-steps.
TEST(SpectCallShape, WorkOnTheVectorsAndTheLongestOscillator) {
  // DT 0.01 s: a period of 0.05 s takes 2 sub-steps a step and a free tail
  // of 10 steps; one of 0.5 s 1 sub-step and 100 steps (about two periods).
  const std::vector<double> periods{0.05, 0.5};
  const SpectCallShape shape = spect_call_shape(1000, 0.01, periods, 8);
  EXPECT_DOUBLE_EQ(shape.longest, (1000.0 + 10.0) * 2.0);
  EXPECT_DOUBLE_EQ(shape.cost, ((1000.0 + 10.0) * 2.0 + (1000.0 + 100.0) * 1.0) / 8.0);
  EXPECT_DOUBLE_EQ(spect_call_shape(1000, 0.01, periods, 2).cost, shape.cost * 4.0);
}

// The threads of one call: alone below the smallest shared call, one more
// per part of the work a helper must get, and no more than the longest
// oscillator leaves work for; never more than allowed. The shapes of the
// decks measured (example, long record, largest record) are among them.
TEST(SpectCallThreads, WhatACallPaysFor) {
  struct Case {
    const char* what;
    SpectCallShape shape;
    int allowed;
    int expected;
  };
  const Case cases[] = {
      {"below the smallest shared call", {16000.0, 100.0}, 16, 1},
      {"one helper's part", {16384.0, 100.0}, 16, 3},
      {"each helper a good part", {40000.0, 1.0}, 16, 5},
      {"the example deck", {42983.0, 10025.0}, 16, 2},
      {"the long record", {251657.0, 24030.0}, 16, 4},
      {"the largest record", {1269105.0, 108001.0}, 16, 5},
      {"as many as allowed", {1269105.0, 108001.0}, 3, 3},
      {"one thread allowed", {1269105.0, 108001.0}, 1, 1},
      {"work that is not a number", {std::numeric_limits<double>::quiet_NaN(), 1.0}, 16, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(spect_call_threads(c.shape, c.allowed), c.expected);
  }
}

// The decks measured: the example's spectra pay for two threads (its
// longest oscillators set their length), the long record's for four, the
// largest record's for five.
TEST(SpectCallThreads, TheDecksMeasured) {
  std::vector<double> example(100), long_record(200);
  const double range = std::log(4.0 / 0.02);
  for (std::size_t j = 0; j < 200; ++j) {
    if (j < 100) example[j] = 0.02 * std::exp(range * static_cast<double>(j) / 99.0);
    long_record[j] = 0.02 * std::exp(range * static_cast<double>(j) / 199.0);
  }
  const SpectCallShape shapes[] = {spect_call_shape(2001, 0.01, example, 8),
                                   spect_call_shape(8001, 0.005, long_record, 8),
                                   spect_call_shape(100001, 0.001, example, 8)};
  const int per_call[] = {2, 4, 5};
  const int per_run[] = {4, 12, 15};
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(spect_call_threads(shapes[d], 16), per_call[d]);
    EXPECT_EQ(paying_run_threads(shapes[d], 16), per_run[d]);
  }
}

// A run's threads: two trials at a time, three where each spectrum keeps
// three threads busy; the third trial only with threads for all three.
TEST(RunThreads, TwoTrialsAtATimeOrThreeWhereTheyPay) {
  const SpectCallShape example{42983.0, 10025.0};
  const SpectCallShape long_record{251657.0, 24030.0};
  const SpectCallShape tiny{1000.0, 100.0};
  EXPECT_EQ(paying_run_threads(example, 16), 4);
  EXPECT_EQ(paying_run_threads(long_record, 16), 12);
  EXPECT_EQ(paying_run_threads(long_record, 8), 8);
  EXPECT_EQ(paying_run_threads(tiny, 16), 2);
  EXPECT_FALSE(trials_ahead_pay(example, 4));
  EXPECT_TRUE(trials_ahead_pay(example, 6));
  EXPECT_FALSE(trials_ahead_pay(long_record, 11));
  EXPECT_TRUE(trials_ahead_pay(long_record, 12));
  EXPECT_TRUE(trials_ahead_pay(tiny, 3));
}

// Processors free: those usable less the other runnable threads' share of
// the machine that falls on them, rounded, at least 1.
TEST(FreeProcessors, TheUsableOnesLessTheirShareOfTheOthers) {
  struct Case {
    int usable, online;
    double others;
    int expected;
  };
  const Case cases[] = {
      {15, 15, 0.0, 15}, {15, 15, 7.0, 8},  {15, 15, 15.0, 1}, {15, 15, 40.0, 1},
      {4, 15, 0.0, 4},   {4, 15, 7.0, 2},   {2, 15, 2.0, 2},   {1, 15, 0.0, 1},
      {8, 4, 2.0, 6},    {4, 15, -3.0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.usable << " usable of " << c.online << ", " << c.others
                                      << " others");
    EXPECT_EQ(free_processor_count(c.usable, c.online, c.others), c.expected);
  }
}

// The process's own choice follows its affinity mask and the variable.
class ProcessThreadCount : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sched_getaffinity(0, sizeof(saved_mask_), &saved_mask_), 0);
    // Copied into a string, because the later setenv and unsetenv calls may invalidate the pointer
    // from getenv.
    if (const char* value = std::getenv("SYNTHOSEIS_THREADS")) saved_setting_ = value;
  }
  // Mask and variable outlive a single test, so both go back for the tests that follow. A variable
  // that was absent is removed, not left empty.
  void TearDown() override {
    sched_setaffinity(0, sizeof(saved_mask_), &saved_mask_);
    if (saved_setting_) {
      setenv("SYNTHOSEIS_THREADS", saved_setting_->c_str(), 1);
    } else {
      unsetenv("SYNTHOSEIS_THREADS");
    }
  }
  void pin_to_one_processor() {
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the lowest processor of the saved mask. Processor 0 may not be allowed here, and
    // asking for it alone would then fail.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &saved_mask_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  }

  cpu_set_t saved_mask_;
  std::optional<std::string> saved_setting_;
};

TEST_F(ProcessThreadCount, OneAllowedProcessorMeansOneThread) {
  // A value inherited from the shell would win over the mask.
  unsetenv("SYNTHOSEIS_THREADS");
  pin_to_one_processor();
  EXPECT_EQ(process_thread_count(16), 1);
}

// The run's own choice: the variable as it is, else what pays on one
// processor is one thread.
TEST_F(ProcessThreadCount, TheRunTakesTheSettingElseWhatPaysOnItsProcessors) {
  const SpectCallShape long_record{251657.0, 24030.0};
  pin_to_one_processor();
  unsetenv("SYNTHOSEIS_THREADS");
  EXPECT_EQ(run_thread_count(long_record, 16), 1);
  setenv("SYNTHOSEIS_THREADS", "6", 1);
  EXPECT_EQ(run_thread_count(long_record, 16), 6);
  setenv("SYNTHOSEIS_THREADS", "40", 1);
  EXPECT_EQ(run_thread_count(long_record, 16), 16);
  EXPECT_GE(other_runnable_threads(), 0.0);
}

TEST_F(ProcessThreadCount, TheVariableOverridesTheMaskAndInvalidValuesAreIgnored) {
  // With the mask at one processor, a 3 can only come from the variable, and a 1 shows that the
  // value was ignored.
  pin_to_one_processor();
  setenv("SYNTHOSEIS_THREADS", "3", 1);
  EXPECT_EQ(process_thread_count(16), 3);
  setenv("SYNTHOSEIS_THREADS", "0", 1);
  EXPECT_EQ(process_thread_count(16), 1);
  setenv("SYNTHOSEIS_THREADS", "lots", 1);
  EXPECT_EQ(process_thread_count(16), 1);
}

}  // namespace
}  // namespace synthoseis
