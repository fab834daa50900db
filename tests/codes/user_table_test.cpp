// A user table of the target spectrum: its CSV reading, its checks, and
// its zero-period value.
#include "codes/user_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace synthoseis::codes {
namespace {

// Follows a two-column table from text to spectrum. read_table_csv turns the text into rows, each
// with its line in the text, or gives a reason; table_spectrum checks the rows, settles the value
// at T = 0 and builds a spectrum, which spectral_value then reads between and beyond the rows. The
// two halves are tested apart: the spectrum tests make their rows in code, so a fault in the CSV
// reading cannot upset them. The line kept with each row lets a refusal by table_spectrum still
// point into the text.
TEST(UserTableCsv, ReadsHeaderCommentsAndEverySeparator) {
  const TableText table = read_table_csv(
      "# site 12, 5 % damped\r\nperiod [s],Sa [g]\r\n\r\n0.05, 0.4\r\n0.2;0.72\r\n0.6\t0.72\r\n  1.0   0.43  \r\n");
  ASSERT_EQ(table.reason, "");
  EXPECT_EQ(table.rows.periods, (std::vector<double>{0.05, 0.2, 0.6, 1.0}));
  EXPECT_EQ(table.rows.values, (std::vector<double>{0.4, 0.72, 0.72, 0.43}));
  EXPECT_EQ(table.rows.lines, (std::vector<int>{4, 5, 6, 7}));
}

// A line of words passes as a header only ahead of the first row: "period,value" alone leaves a
// table without rows, but after a row it is a bad number. An empty field between two commas still
// counts, so "0.1,,0.4" has three fields.
TEST(UserTableCsv, NamesTheLineOfABadRow) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"0.1,0.4\n0.2,abc\n", "line 2: \"abc\" is not a number"},
      {"0.1,0.4\nperiod,value\n", "line 2: \"period\" is not a number"},
      {"0.1,0.4,0.9\n", "line 1: 3 fields; a row holds two"},
      {"0.1,,0.4\n", "line 1: 3 fields"},
      {"0.1\n", "line 1: 1 fields"},
      {"period,value\n", "no rows of period and value"},
      {"", "no rows of period and value"},
  };
  for (const Case& c : cases) {
    const TableText table = read_table_csv(c.text);
    EXPECT_NE(table.reason.find(c.reason), std::string::npos) << c.text << " gave: " << table.reason;
  }
}

TableRows rows(std::vector<double> periods, std::vector<double> values) {
  TableRows r;
  for (std::size_t i = 0; i < periods.size(); ++i) r.lines.push_back(static_cast<int>(i) + 2);
  r.periods = std::move(periods);
  r.values = std::move(values);
  return r;
}

// The named parameter separates faults of the rows ("csv") from a zero-period value that cannot be
// found ("pga"). Equal periods are refused like falling ones. A row at T = 0 does not count
// towards the two rows needed: {0, 0.3} is too short, while {0.5, 1.0} passes that check and fails
// only because its falling first segment gives no value at T = 0.
TEST(UserTable, RefusesDecreasingPeriodsAndValuesNotAboveZero) {
  struct Case {
    TableRows table;
    TableKind kind;
    const char* parameter;
    const char* reason;
  } cases[] = {
      {rows({0.1, 0.3, 0.2}, {0.4, 0.7, 0.7}), TableKind::pseudo_acceleration, "csv",
       "line 4: period 0.2 s is not above the previous one, 0.3 s"},
      {rows({0.1, 0.3, 0.3}, {0.4, 0.7, 0.7}), TableKind::pseudo_acceleration, "csv", "line 4: period 0.3 s"},
      {rows({0.1, 0.3, 0.6}, {0.4, -0.7, 0.7}), TableKind::pseudo_acceleration, "csv", "line 3: value -0.7 is not above 0"},
      {rows({0.1, 0.3, 0.6}, {0.4, 0.0, 0.7}), TableKind::pseudo_acceleration, "csv", "line 3: value 0 is not above 0"},
      {rows({-0.1, 0.3}, {0.4, 0.7}), TableKind::pseudo_acceleration, "csv", "line 2: period -0.1 s is negative"},
      {rows({0.0, 0.3, 0.6}, {0.1, 0.3, 0.4}), TableKind::pseudo_velocity, "csv", "pseudo-velocity table has no value at T = 0"},
      {rows({0.0, 0.3}, {0.3, 0.7}), TableKind::pseudo_acceleration, "csv", "at least two rows"},
      {rows({0.5, 1.0}, {0.7, 0.35}), TableKind::pseudo_acceleration, "pga", "does not rise from its first row"},
  };
  for (const Case& c : cases) {
    const CodeResult made = table_spectrum(c.table, c.kind, 0.05, std::nullopt);
    EXPECT_EQ(made.parameter, c.parameter) << made.reason;
    EXPECT_NE(made.reason.find(c.reason), std::string::npos) << made.reason;
  }
}

// The zero-period value: a row at T = 0, else the value given, else the
// rising first segment carried straight on to T = 0.
TEST(UserTable, ZeroPeriodValueFromRowGivenValueOrRisingFirstSegment) {
  const TableRows with_zero = rows({0.0, 0.2, 0.6, 1.0}, {0.2875, 0.71875, 0.71875, 0.43125});
  const CodeResult from_row = table_spectrum(with_zero, TableKind::pseudo_acceleration, 0.05, std::nullopt);
  ASSERT_TRUE(from_row.ok()) << from_row.reason;
  EXPECT_EQ(from_row.spectrum.zero_period, 0.2875);
  // A value given beside a row at T = 0 is refused, even one as close as 0.3 to 0.2875, so neither
  // silently wins.
  EXPECT_EQ(table_spectrum(with_zero, TableKind::pseudo_acceleration, 0.05, 0.3).parameter, "pga");

  // (0.05, 0.4) to (0.2, 0.7): the straight line meets T = 0 at 0.3.
  const TableRows rising = rows({0.05, 0.2, 0.6}, {0.4, 0.7, 0.7});
  const CodeResult extrapolated = table_spectrum(rising, TableKind::pseudo_acceleration, 0.05, std::nullopt);
  ASSERT_TRUE(extrapolated.ok());
  EXPECT_NEAR(extrapolated.spectrum.zero_period, 0.3, 1e-15);
  // 0.3 + 2 * 0.1 = 0.5; a log-log line between the same two rows would give about 0.53.
  EXPECT_NEAR(spectral_value(extrapolated.spectrum, 0.1), 0.5, 1e-15);  // on the straight piece, not in log-log

  const CodeResult given = table_spectrum(rising, TableKind::pseudo_acceleration, 0.05, 0.28);
  ASSERT_TRUE(given.ok());
  // The given value takes precedence over the 0.3 the first segment would lead to.
  EXPECT_EQ(given.spectrum.zero_period, 0.28);
  EXPECT_NEAR(spectral_value(given.spectrum, 0.025), 0.34, 1e-15);  // from (0, 0.28) to (0.05, 0.4)
}

TEST(UserTable, PseudoVelocitiesBecomePseudoAccelerations) {
  // 0.5 m/s at 1 s is 2*pi*0.5/1 = 3.14159... m/s2.
  const CodeResult made =
      table_spectrum(rows({0.5, 1.0, 2.0}, {0.2, 0.5, 0.5}), TableKind::pseudo_velocity, 0.05, 2.0);
  ASSERT_TRUE(made.ok()) << made.reason;
  EXPECT_NEAR(spectral_value(made.spectrum, 1.0), 3.141592653589793, 1e-14);
  // 2*pi*0.2/0.5. At T = 1 s the division by the period does not show; here it doubles the result.
  EXPECT_NEAR(spectral_value(made.spectrum, 0.5), 2.5132741228718345, 1e-14);
  // Beyond the last row the log-log line of the last segment: Sa ~ 1/T.
  EXPECT_NEAR(spectral_value(made.spectrum, 4.0), 3.141592653589793 / 4, 1e-14);
}

}  // namespace
}  // namespace synthoseis::codes
