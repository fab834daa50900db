// The thread count of the response spectrum: the environment setting, the
// affinity mask and the control groups' CPU limits.
#include "spectrum/fast/spect_threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <optional>
#include <string>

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
