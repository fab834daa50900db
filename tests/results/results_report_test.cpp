// The primary damping table's row layout against the field ends a reader
// splits it at: every field between its ends, even where the difference
// fills its field and runs into the computed value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/layout.h"
#include "results/results_report.h"
#include "support/report_capture.h"

namespace synthoseis {
namespace {

TEST(PrimaryTableRow, EachFieldEndsWhereTheReaderCutsIt) {
  const LayoutTemplate row(PRIMARY_TABLE_ROW);
  const std::vector<std::vector<double>> rows = {
      {0.05, 20.0, 0.79577e-10, 0.024583, 9999.99, 0.00019562, 3.0892, 2.295},  // a difference of asterisks
      {0.05908, 16.93, 0.47347e-03, 0.029591, 6149.8, 0.00027823, 3.1471, 2.295},
      {1.92721, 0.52, 0.68310, 0.75985, 11.2, 0.23307, 2.4773, 4.365}};
  for (const auto& values : rows) {
    std::vector<FormatValue> items = {std::int32_t{7}};
    for (double value : values) items.emplace_back(value);
    std::string line;
    {
      testing_support::CapturedReport report;
      WRITE_LINE(row, items);
      line = report.text().substr(0, report.text().size() - 1);  // without its line end
    }
    SCOPED_TRACE(line);
    ASSERT_EQ(line.size(), static_cast<std::size_t>(PRIMARY_TABLE_FIELD_ENDS[8]));
    std::size_t start = 0;
    for (std::size_t k = 0; k < 9; ++k) {
      const auto end = static_cast<std::size_t>(PRIMARY_TABLE_FIELD_ENDS[k]);
      const std::string field = line.substr(start, end - start);
      start = end;
      if (k == 0) {
        EXPECT_EQ(field, "   7");
      } else if (k == 5 && values[4] > 9999) {
        EXPECT_EQ(field, "******");
      } else {
        const double expected = values[k - 1];
        EXPECT_NEAR(std::strtod(field.c_str(), nullptr), expected, 1e-4 * std::fabs(expected) + 1e-3) << k;
      }
    }
  }
}

}  // namespace
}  // namespace synthoseis
