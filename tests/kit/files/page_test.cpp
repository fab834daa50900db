// The report page: decimation that keeps every peak, and a page that is
// the same bytes every time and fetches nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/files/page.h"
#include "kit/kit_runs.h"

namespace {

using namespace kit_test;
using synthoseis::kit::min_max_columns;

struct DecimationCase {
  const char* name;
  // The peak is an index and must be below samples, because the test writes to it unchecked.
  std::size_t samples, columns, peak;  // index of the planted peak
  // Must be larger in size than 7, the most the sine below can reach, to be the extreme of a
  // record with several samples.
  double peak_value;
};

void PrintTo(const DecimationCase& c, std::ostream* os) { *os << c.name; }

class Decimation : public ::testing::TestWithParam<DecimationCase> {};

TEST_P(Decimation, KeepsThePeakAndTheExtremesOfEveryColumn) {
  const DecimationCase& c = GetParam();
  std::vector<double> values(c.samples);
  // The factor runs from 1 to 7 and starts again, so neighbouring samples differ in size and the
  // extremes do not fall at regular places.
  for (std::size_t i = 0; i < c.samples; ++i) values[i] = std::sin(0.37 * static_cast<double>(i)) * (1 + i % 7);
  values[c.peak] = c.peak_value;
  const auto kept = min_max_columns(values, c.columns);
  // The result holds sample indices, which must rise strictly: the curve is drawn in time order,
  // and a sample that is both lowest and highest of its column appears once.
  EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
  EXPECT_TRUE(std::adjacent_find(kept.begin(), kept.end()) == kept.end());
  // Two samples per column at most. With 740 columns the bound is 1480 in each case here, also for
  // the 1000 samples that may all be kept.
  EXPECT_LE(kept.size(), std::max(c.samples <= 2 * c.columns ? c.samples : 0, 2 * c.columns));
  EXPECT_TRUE(std::find(kept.begin(), kept.end(), c.peak) != kept.end()) << "the peak sample is dropped";
  // These are the extremes of the whole record. Among equal values minmax_element points to the
  // first lowest and the last highest.
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  EXPECT_TRUE(std::find(kept.begin(), kept.end(), static_cast<std::size_t>(low - values.begin())) != kept.end());
  EXPECT_TRUE(std::find(kept.begin(), kept.end(), static_cast<std::size_t>(high - values.begin())) != kept.end());
}

// 100000 is the last index of 100001 samples. With 7400 samples in 740 columns each column has 10,
// so 7390 opens the last one. A single sample leaves far more columns than data.
INSTANTIATE_TEST_SUITE_P(
    Cases, Decimation,
    ::testing::Values(DecimationCase{"largest_record_positive_peak", 100001, 740, 54321, 99.0},
                      DecimationCase{"largest_record_negative_peak_last_sample", 100001, 740, 100000, -99.0},
                      DecimationCase{"peak_on_a_column_boundary", 7400, 740, 7390, 50.0},
                      DecimationCase{"few_samples_all_kept", 1000, 740, 3, 20.0},
                      DecimationCase{"one_sample", 1, 740, 0, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Page, SameBytesEveryTimeAndNothingFetched) {
  Scratch scratch("page");
  const fs::path example = fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "decks" / "example-design-spectrum";
  // Ends after "-o " so that each run can add its own output name.
  const std::string arguments = "page '" + (example / "input.deck").string() + "' '" + (example / "report.txt").string() + "' -o ";
  ASSERT_EQ(kit(arguments + "'" + (scratch / "a.html").string() + "'", scratch).status, 0);
  ASSERT_EQ(kit(arguments + "'" + (scratch / "b.html").string() + "'", scratch).status, 0);
  const std::string page = read_file(scratch / "a.html");
  // The two runs differ in their output name, so writing that name into the page would break the
  // equality.
  EXPECT_EQ(page, read_file(scratch / "b.html"));
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_EQ(page.find("url("), std::string::npos);
  EXPECT_EQ(page.find("@import"), std::string::npos);
  // The only address is the SVG namespace, which is a name, not a request.
  std::size_t addresses = 0;
  for (std::size_t at = page.find("http"); at != std::string::npos; at = page.find("http", at + 1)) {
    // 26 is the length of the namespace text, so the whole of it is compared at each place where
    // "http" occurs.
    EXPECT_EQ(page.compare(at, 26, "http://www.w3.org/2000/svg"), 0) << page.substr(at, 60);
    ++addresses;
  }
  EXPECT_EQ(addresses, 4u);  // one per figure
  for (const char* figure : {"id=\"spectra\"", "id=\"ratio\"", "id=\"histories\"", "id=\"husid\""}) {
    EXPECT_NE(page.find(figure), std::string::npos) << figure;
  }
  // Ties the page to the example's own data: peak value, unit and time must all come through.
  EXPECT_NE(page.find("peak 3.000 [m/s2] at 4.29 s"), std::string::npos);
}

}  // namespace
