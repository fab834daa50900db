// When the workers did little of the last calls, the calls go alone for a
// while and then sharing is tried again.
#include "base/sharing_record.h"

#include <gtest/gtest.h>

#include <chrono>

namespace synthoseis {
namespace {

using Clock = SharingRecord::Clock;
using std::chrono::milliseconds;

struct WindowCase {
  const char* what;
  double worker_share;  // of every call in the window
  bool alone_after;
};

class SharingWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(SharingWindow, AWholeWindowDecidesAndOnlyAtItsEnd) {
  const WindowCase& c = GetParam();
  SharingRecord record;
  const Clock::time_point start{milliseconds(1000)};
  for (int call = 0; call < SharingRecord::kWindow; ++call) {
    ASSERT_TRUE(record.sharing_pays(start)) << "judged before the window was full, call " << call;
    record.add_job(1000.0, 1000.0 * c.worker_share, start);
  }
  EXPECT_EQ(record.sharing_pays(start), !c.alone_after);
  // Alone only for a while: sharing is tried again afterwards.
  EXPECT_TRUE(record.sharing_pays(start + SharingRecord::kAlone));
}

INSTANTIATE_TEST_SUITE_P(
    WorkerShares, SharingWindow,
    ::testing::Values(WindowCase{"workers_did_half", 0.5, false},
                      WindowCase{"workers_did_a_fair_part", 0.2, false},
                      WindowCase{"workers_came_too_late", 0.02, true},
                      WindowCase{"workers_did_nothing", 0.0, true}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.what); });

// The share is over the work, not over the calls: workers that did every
// small call but none of the large ones did too little.
TEST(SharingRecordWeights, LargeCallsCountByTheirCost) {
  SharingRecord record;
  const Clock::time_point now{milliseconds(1000)};
  for (int call = 0; call < SharingRecord::kWindow; ++call) {
    const bool large = call % 2 == 0;
    record.add_job(large ? 1.0e6 : 1.0e3, large ? 0.0 : 1.0e3, now);
  }
  EXPECT_FALSE(record.sharing_pays(now));

  // A new window starts from nothing: one that goes well brings sharing
  // back at once after the time alone.
  const Clock::time_point later = now + SharingRecord::kAlone;
  for (int call = 0; call < SharingRecord::kWindow; ++call) record.add_job(1.0e6, 5.0e5, later);
  EXPECT_TRUE(record.sharing_pays(later));
}

}  // namespace
}  // namespace synthoseis
