// Field editing against tables produced by an independent Fortran run-time
// library (tools/format_fixtures/), corrected where the report's rules differ.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/number_edit.h"

namespace synthoseis {
namespace {

// Compares the field-editing functions with tables of expected fields, character by character.
// read_table parses a table into FixtureRow records. The two tests turn each record's value text
// into a number, edit it as the row's descriptor says and compare the result with the stored
// field. The table's line number travels with each record so that a mismatch can be traced back to
// its row.
struct FixtureRow {
  int line = 0;
  std::string descriptor;
  std::string value;
  std::string field;
};

std::vector<FixtureRow> read_table(const std::string& name) {
  const std::string path = std::string(SYNTHOSEIS_TEST_DATA_DIR) + "/report/data/" + name;
  std::ifstream in(path);
  std::vector<FixtureRow> rows;
  // The empty result makes the callers' ASSERT_GT stop, so a table that cannot be opened never
  // passes as "no mismatches".
  if (!in) {
    ADD_FAILURE() << "cannot open " << path;
    return rows;
  }
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    if (text.empty() || text[0] == '#') continue;
    const auto first_blank = text.find(' ');
    const auto second_blank = text.find(' ', first_blank + 1);
    const auto open_bar = text.find('|', second_blank);
    // Checking once after all three searches is enough: a failed find yields npos, and the
    // searches that follow from it also end in npos.
    if (first_blank == std::string::npos || second_blank == std::string::npos ||
        open_bar == std::string::npos || text.back() != '|') {
      ADD_FAILURE() << name << ":" << line << ": malformed row";
      continue;
    }
    // The bars keep the field's blanks: "I4 12 |  12|" gives descriptor "I4", value "12" and the
    // four-column field "  12".
    rows.push_back({line, text.substr(0, first_blank),
                    text.substr(first_blank + 1, second_blank - first_blank - 1),
                    text.substr(open_bar + 1, text.size() - open_bar - 2)});
  }
  return rows;
}

std::string edit_real(const std::string& descriptor, double value) {
  std::string out;
  // Must come before the switch: "FREE" has no width or dot, and its first letter would select
  // edit_fixed.
  if (descriptor == "FREE") {
    edit_free_real(out, value);
    return out;
  }
  // For "F10.5" the dot is at index 3, so the width is 10 and the digits are 5.
  const auto dot = descriptor.find('.');
  const int width = std::stoi(descriptor.substr(1, dot - 1));
  const int digits = std::stoi(descriptor.substr(dot + 1));
  switch (descriptor[0]) {
    case 'F': edit_fixed(out, value, width, digits); break;
    case 'E': edit_exponent(out, value, width, digits); break;
    case 'G': edit_general(out, value, width, digits); break;
    default: ADD_FAILURE() << "unknown descriptor " << descriptor;
  }
  return out;
}

TEST(FixtureTables, RealFieldsMatchReference) {
  const auto rows = read_table("real_fields.txt");
  ASSERT_GT(rows.size(), 0u);
  int failures = 0;
  for (const FixtureRow& row : rows) {
    // The table holds the double's bit pattern in hexadecimal, so no decimal conversion can alter
    // the value under test.
    const double value = std::bit_cast<double>(std::stoull(row.value, nullptr, 16));
    const std::string field = edit_real(row.descriptor, value);
    // The counter rises only on a mismatch; the first 50 are printed, and the final check covers
    // the rest.
    if (field != row.field && ++failures <= 50) {
      ADD_FAILURE() << "line " << row.line << ": " << row.descriptor << " of " << row.value
                    << " (" << value << "): got |" << field << "| expected |" << row.field << "|";
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(FixtureTables, IntegerFieldsMatchReference) {
  const auto rows = read_table("integer_fields.txt");
  ASSERT_GT(rows.size(), 0u);
  int failures = 0;
  for (const FixtureRow& row : rows) {
    const auto value = static_cast<std::int32_t>(std::stol(row.value));
    std::string field;
    if (row.descriptor == "FREEI") {
      edit_free_integer(field, value);
    } else {
      edit_integer(field, value, std::stoi(row.descriptor.substr(1)));
    }
    if (field != row.field && ++failures <= 50) {
      ADD_FAILURE() << "line " << row.line << ": " << row.descriptor << " of " << row.value
                    << ": got |" << field << "| expected |" << row.field << "|";
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace synthoseis
