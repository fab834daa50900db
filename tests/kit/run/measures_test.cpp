// The measure table against everything that names a run's measures:
// run.json writes and reads them by the table's keys, in its order; a
// suite's records.csv and the check's JSON name them by the same keys; the
// run's page shows every one with its title and unit; a uniform factor
// scales each as the table says. (Python's measures: tests/python.)
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kit/files/page.h"
#include "kit/files/units.h"
#include "kit/kit_runs.h"
#include "kit/run/in_process.h"
#include "kit/run/measures.h"
#include "kit/run/run_json.h"
#include "kit/suite/check_files.h"

namespace {

using namespace kit_test;
namespace sk = synthoseis::kit;

// The run is made once, at the first call, and kept for the life of the program. Later calls hand
// out the same object, so a test may read it but has to copy whatever it wants to change.
const sk::FinishedRun& small_run() {
  static const sk::FinishedRun run = sk::run_in_process("site.deck", SmallDeck().text());
  return run;
}

TEST(MeasureTable, KeysAreOneSchemeWithTheirFormerOnesApart) {
  std::vector<std::string> keys;
  for (const sk::Measure& measure : sk::measure_table()) {
    // Addresses are compared, not contents: a lookup has to land on this very row of the table.
    // Two rows sharing a former key would fail the next line for one of them, since a lookup gives
    // a single row.
    EXPECT_EQ(sk::find_measure(measure.key), &measure);
    EXPECT_EQ(sk::find_measure(measure.former_key), &measure);
    for (const std::string& key : keys) EXPECT_NE(key, measure.key);
    keys.emplace_back(measure.key);
  }
  EXPECT_EQ(sk::find_measure("PGA")->former_key, "pga");
  EXPECT_EQ(sk::find_measure("no such measure"), nullptr);
}

TEST(MeasureTable, RunJsonWritesEveryMeasureByItsKeyInTheTablesOrder) {
  const sk::FinishedRun& run = small_run();
  // The ordered variant keeps keys as the file has them; plain nlohmann::json sorts them, which
  // would hide the order under test.
  const auto json = nlohmann::ordered_json::parse(sk::run_json(run, {}));
  const auto& measures = json.at("measures");
  // Stops the test on a mismatch, because the loop below advances its iterator once per table row
  // and must not pass the end.
  ASSERT_EQ(measures.size(), sk::measure_table().size());
  auto written = measures.begin();
  for (const sk::Measure& measure : sk::measure_table()) {
    EXPECT_EQ(written.key(), measure.key);
    EXPECT_EQ(written.value().get<double>(), run.measures.*measure.value) << measure.key;
    ++written;
  }
}

TEST(MeasureTable, RecordsAndTheCheckNameTheRecordsMeasuresByTheirKeys) {
  sk::SuiteCheck check;
  check.rule.numbers = *sk::find_rule("mean");
  check.unit = "cm";
  check.damping = {0.05};
  sk::RecordRow row;
  row.set = "member-0000";
  row.measures = small_run().measures;
  check.records = {row};
  const std::string csv = sk::records_csv(check);
  const std::string header = csv.substr(0, csv.find('\n'));
  const auto json = nlohmann::json::parse(sk::check_json(check));
  std::size_t at = 0;
  for (const sk::Measure& measure : sk::measure_table()) {
    const std::string column = std::string(measure.key) + " " + sk::unit_label("cm", measure.unit);
    // The commas on both sides make this match a whole column name, so a recorded measure must be
    // neither the first nor the last column.
    const std::size_t found = header.find("," + column + ",");
    EXPECT_EQ(found != std::string::npos, measure.in_records) << column << " in " << header;
    if (found != std::string::npos) {
      EXPECT_GT(found, at) << "in the table's order";
      at = found;
    }
    EXPECT_EQ(json.at("records")[0].contains(std::string(measure.key)), measure.in_records) << measure.key;
  }
}

TEST(MeasureTable, ThePageShowsEveryMeasureWithItsTitleAndUnit) {
  const std::string page = sk::report_page(small_run());
  // One search position per page table: the first starts at the top of the page, the second where
  // the first table closes. Each moves past the row it found, so titles must follow the table's
  // order within their own page table.
  std::size_t at[2] = {0, page.find("</table><table>")};
  for (const sk::Measure& measure : sk::measure_table()) {
    const std::string row = "<tr><th>" + std::string(measure.title) + "</th><td>";
    std::size_t& from = at[measure.page_table];
    const std::size_t found = page.find(row, from);
    ASSERT_NE(found, std::string::npos) << measure.key;
    EXPECT_NE(page.find("</td><td>" + sk::unit_label("m", measure.unit) + "</td></tr>", found), std::string::npos);
    from = found + row.size();
  }
}

TEST(MeasureTable, AUniformFactorScalesEachAsTheTableSays) {
  const sk::RunMeasures m = small_run().measures;
  const sk::RunMeasures scaled = sk::scaled_measures(m, 2.0);
  for (const sk::Measure& measure : sk::measure_table()) {
    // Doubling is exact in binary floating point, so equality needs no tolerance: 1.5 becomes 3.0
    // if linear, 6.0 if squared, and stays 1.5 if unscaled.
    const double before = m.*measure.value, after = scaled.*measure.value;
    switch (measure.scaling) {
      case sk::MeasureScaling::linear: EXPECT_EQ(after, before * 2.0) << measure.key; break;
      case sk::MeasureScaling::squared: EXPECT_EQ(after, before * 4.0) << measure.key; break;
      case sk::MeasureScaling::none: EXPECT_EQ(after, before) << measure.key; break;
    }
  }
}

}  // namespace
