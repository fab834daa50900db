// Resampling a record to another step, by linear interpolation between its
// samples.
#include "kit/files/records/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace synthoseis::kit::records;

Record record_of(std::vector<std::vector<double>> components, double dt) {
  Record record;
  record.time_step = dt;
  record.unit = AccelerationUnit::cm_per_s2;
  record.provenance.file = "motion.AT2";
  for (std::size_t k = 0; k < components.size(); ++k) {
    Component component;
    component.name = std::string("C").append(std::to_string(k + 1));
    component.samples = std::move(components[k]);
    record.components.push_back(std::move(component));
  }
  return record;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// A piecewise-linear motion is the same motion at any step: a ramp and a
// triangle read at a third of the step lie on their lines.
TEST(ResampleRecord, APiecewiseLinearMotionKeepsItsLines) {
  const Record ramp = record_of({{0, 1, 2, 3}, {0, 2, 0, -2}}, 0.03);
  std::string refusal;
  const Record finer = resample_record(ramp, 0.01, refusal);
  ASSERT_EQ(refusal, "");
  ASSERT_EQ(finer.components.size(), 2u);
  ASSERT_EQ(finer.components[0].samples.size(), 10u);  // 0 to 0.09 s: the last sample kept
  for (std::size_t k = 0; k < 10; ++k) {
    EXPECT_NEAR(finer.components[0].samples[k], k / 3.0, 1e-15) << k;
    const double t = k / 3.0;
    EXPECT_NEAR(finer.components[1].samples[k], t <= 1 ? 2 * t : 2 - 2 * (t - 1), 1e-14) << k;
  }
  EXPECT_EQ(finer.components[0].samples.back(), 3.0);
  EXPECT_EQ(finer.time_step, 0.01);
  EXPECT_EQ(finer.unit, AccelerationUnit::cm_per_s2);
  EXPECT_EQ(finer.components[1].name, "C2");
  EXPECT_EQ(finer.provenance.notes.back(), "resampled from 0.03 s to 0.01 s by linear interpolation");
}

// The same step gives the same samples, and a coarser step that is a whole
// multiple takes every n-th sample, bit for bit.
TEST(ResampleRecord, OldSamplesAreKeptExactly) {
  std::vector<double> values;
  for (int i = 0; i < 4001; ++i) values.push_back(std::sin(0.37 * i) * 1e-3 + 1e-17 * i);
  const Record record = record_of({values}, 0.005);
  std::string refusal;
  EXPECT_TRUE(same_bits(resample_record(record, 0.005, refusal).samples(), values));
  const Record coarser = resample_record(record, 0.01, refusal);
  ASSERT_EQ(coarser.samples().size(), 2001u);
  for (std::size_t k = 0; k < 2001; ++k) ASSERT_EQ(coarser.samples()[k], values[2 * k]) << k;
  // A step that does not divide the record: the last new sample at or
  // before the last old one.
  const Record odd = resample_record(record, 0.007, refusal);
  EXPECT_EQ(odd.samples().size(), 2858u);  // 20 s / 0.007 s = 2857.1
}

TEST(ResampleRecord, TheStepMustBeAPositiveFiniteNumber) {
  const Record record = record_of({{1, 2, 3}}, 0.01);
  const std::vector<std::pair<double, const char*>> cases = {
      {0.0, "0"}, {-0.01, "-0.01"}, {std::nan(""), "nan"}, {INFINITY, "inf"}};
  for (const auto& [dt, shown] : cases) {
    std::string refusal;
    const Record out = resample_record(record, dt, refusal);
    EXPECT_EQ(refusal, "motion.AT2: the resampling step " + std::string(shown) +
                           " is not a positive finite time step in seconds");
    EXPECT_TRUE(out.components.empty());
  }
}

}  // namespace
