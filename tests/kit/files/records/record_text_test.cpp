// The shared pieces of the record readers: decimal numbers read exactly,
// the decimal step of a time column, fixed-column fields and units.
#include "kit/files/records/record_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/files/records/units.h"

namespace {

using namespace synthoseis::kit::records;
using namespace synthoseis::kit::records::detail;

// Runs the read and folds a RecordRefusal into "line: message", so one string comparison checks
// both the reported line and the wording. A read that throws nothing gives the empty string; an
// exception of another type is not caught here and fails the test that called it.
std::string refusal_of(const std::function<void()>& read) {
  try {
    read();
  } catch (const RecordRefusal& refusal) {
    return std::to_string(refusal.line) + ": " + refusal.message;
  }
  return "";
}

// Each number is the double nearest its decimal value: the compiler's
// reading of the same literal.
TEST(RecordText, NumbersReadCorrectlyRounded) {
  // The last two rows straddle a tie: 9007199254740993 is 2^53 + 1, halfway between two doubles,
  // and goes to the even one, 9007199254740992. The extra digit ten places after the point tips it
  // up to 9007199254740994, so a reader that drops late digits fails here.
  const std::vector<std::pair<const char*, double>> cases = {
      {"-.8090828E-04", -.8090828E-04},
      {".0050", .0050},
      {"0.005", 0.005},
      {"8.6900441E-08", 8.6900441E-08},
      {"+2.5e-02", 2.5e-02},
      {"7", 7},
      {"5.", 5.},
      {"1.0D-03", 1.0e-03},  // a Fortran double-precision exponent
      {"0.1700000E+39", 0.1700000E+39},
      {"-0.012499292187807862", -0.012499292187807862},
      {"4.9e-324", 4.9e-324},  // the least subnormal
      {"1.7976931348623157e308", 1.7976931348623157e308},
      // 2^-1074 * 1.5, a halfway case between two subnormals, and a
      // decimal one digit beyond halfway between two doubles.
      {"7.4109846876186982e-324", 7.4109846876186982e-324},
      {"9007199254740993", 9007199254740993.0},
      {"9007199254740993.0000000001", 9007199254740994.0},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    const double read = read_number(text, 1);
    // Exact equality is deliberate: EXPECT_DOUBLE_EQ accepts values a few units in the last place
    // apart, which would hide a misrounding.
    EXPECT_EQ(read, value);
  }
  // Too small for a double: zero, with its sign.
  EXPECT_EQ(read_number("1e-400", 1), 0.0);
  // Negative zero compares equal to zero, so EXPECT_EQ could not show that the sign survived;
  // signbit can.
  EXPECT_TRUE(std::signbit(read_number("-1e-400", 1)));
  EXPECT_TRUE(std::signbit(read_number("-0", 1)));
}

TEST(RecordText, WhatIsNotAFiniteNumberIsRefusedAtItsLine) {
  // The refusals have three wordings: spellings of NaN and infinity, well-formed decimals too
  // large for a double, and text that is no decimal number. The range is judged on the value:
  // -0.00001e+314 is -1e309, past the limit of about 1.8e308. Bytes that cannot be printed are
  // shown as one question mark each.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"NaN", "7: \"NaN\" is not a finite number"},
      {"-nan", "7: \"-nan\" is not a finite number"},
      {"inf", "7: \"inf\" is not a finite number"},
      {"Infinity", "7: \"Infinity\" is not a finite number"},
      {"1.#INF", "7: \"1.#INF\" is not a finite number"},
      {"1e400", "7: \"1e400\" is beyond the range of a double"},
      {"-0.00001e+314", "7: \"-0.00001e+314\" is beyond the range of a double"},
      {"1.2.3", "7: \"1.2.3\" is not a number"},
      {".", "7: \".\" is not a number"},
      {"1e", "7: \"1e\" is not a number"},
      {"0x10", "7: \"0x10\" is not a number"},
      {"1,5", "7: \"1,5\" is not a number"},
      {"", "7: \"\" is not a number"},
      {"\x01\xff", "7: \"??\" is not a number"},
  };
  for (const auto& [text, refusal] : cases) {
    EXPECT_EQ(refusal_of([&] { read_number(text, 7); }), refusal);
  }
  // The label passed in leads the message, and a count that is accepted gives no refusal. Only
  // acceptance is checked here, not the value read.
  EXPECT_EQ(refusal_of([] { read_count("7814", 4, "NPTS="); }), "");
  EXPECT_EQ(refusal_of([] { read_count("-7814", 4, "NPTS="); }), "4: NPTS= \"-7814\" is not a whole number");
  EXPECT_EQ(refusal_of([] { read_count("7814.0", 4, "NPTS="); }), "4: NPTS= \"7814.0\" is not a whole number");
  // Twenty nines exceed the largest 64-bit integer, about 1.8e19; the overflow is refused in the
  // same words as a malformed count.
  EXPECT_EQ(refusal_of([] { read_count("99999999999999999999", 4, "NPTS="); }),
            "4: NPTS= \"99999999999999999999\" is not a whole number");
}

// The difference of two decimal texts, worked in decimal: the double
// nearest the true difference, which the difference of the two doubles is
// not.
TEST(RecordText, DecimalDifferenceIsRoundedOnce) {
  EXPECT_EQ(decimal_difference("10.02", "10.00"), 0.02);
  EXPECT_NE(10.02 - 10.00, 0.02);
  // The exponents differ, so the digits must be brought to a common scale first: 1000.1 - 1000 =
  // 0.1.
  EXPECT_EQ(decimal_difference("1.0001e3", "1000"), 0.1);
  EXPECT_EQ(decimal_difference("2.500000e-02", "0.000000e+00"), 0.025);
  EXPECT_EQ(decimal_difference("-0.98", "-1.00"), 0.02);
  EXPECT_EQ(decimal_difference("0.01", "-0.01"), 0.02);
  EXPECT_EQ(decimal_difference("-0.03", "-0.01"), -0.02);
  // Texts too long for 128-bit digits: the difference of the doubles.
  EXPECT_EQ(decimal_difference("1e300", "1e-300"), 1e300);
}

TEST(RecordText, FieldsOfFixedColumnsSplitBeforeASignThatTouchesAValue) {
  // The fields are views, so the text they were cut from must outlive them; the string literals
  // here do. Each call replaces the previous contents of the vector.
  std::vector<std::string_view> fields;
  column_number_fields(" 1.1365572E-02-5.7981615E-03 3.3413449E-03-.5", fields);
  EXPECT_EQ(fields, (std::vector<std::string_view>{"1.1365572E-02", "-5.7981615E-03", "3.3413449E-03", "-.5"}));
  // The exponent's sign stays with its number; two numbers that touch
  // without a sign stay one field, which is then no number.
  column_number_fields("1.0E-021.0E-02", fields);
  EXPECT_EQ(fields, (std::vector<std::string_view>{"1.0E-021.0E-02"}));
  EXPECT_FALSE(is_number(fields[0]));
  std::vector<std::string> unquoted;
  // Blanks around a field are trimmed, and a comma inside quotes does not split. The doubled
  // quotes become single ones, so that field's text does not occur as such in the input and its
  // view needs other storage: keep `unquoted` alive and unchanged while the fields are in use.
  comma_fields(" time [s] , \"acc, \"\"x\"\" [g]\" ,3", fields, unquoted);
  EXPECT_EQ(fields, (std::vector<std::string_view>{"time [s]", "acc, \"x\" [g]", "3"}));
  // Empty fields are kept, also after a trailing comma, so three commas give four fields and later
  // columns keep their positions.
  comma_fields("1,,2,", fields, unquoted);
  EXPECT_EQ(fields, (std::vector<std::string_view>{"1", "", "2", ""}));
}

TEST(RecordText, LabelsAndUnitGroups) {
  const Label bracket = read_label(" Acceleration [g] ");
  EXPECT_EQ(bracket.name, "Acceleration");
  EXPECT_EQ(bracket.unit, "g");
  const Label glued = read_label("N-S(cm/s/s)");
  EXPECT_EQ(glued.name, "N-S");
  EXPECT_EQ(glued.unit, "cm/s/s");
  EXPECT_FALSE(read_label("time").has_unit);
  // The groups come in text order, and the parenthesis that is never closed yields none.
  EXPECT_EQ(unit_groups("#Time [sec] \tAcceleration [g] (filtered"),
            (std::vector<std::string_view>{"sec", "g"}));
}

TEST(Units, SpellingsOfAccelerationVelocityAndLength) {
  // Case and inner blanks do not matter, and the square may be written as a repeated division, 2,
  // ^2, **2 or the UTF-8 superscript two.
  const std::vector<std::pair<const char*, AccelerationUnit>> accelerations = {
      {"G", AccelerationUnit::g},           {"g", AccelerationUnit::g},
      {"m/s2", AccelerationUnit::m_per_s2}, {"M/SEC/SEC", AccelerationUnit::m_per_s2},
      {"m/s**2", AccelerationUnit::m_per_s2}, {"m / s^2", AccelerationUnit::m_per_s2},
      {"cm/s/s", AccelerationUnit::cm_per_s2}, {"cm/sec2", AccelerationUnit::cm_per_s2},
      {"cm/s\xC2\xB2", AccelerationUnit::cm_per_s2}, {"Gal", AccelerationUnit::cm_per_s2},
      {"mm/s2", AccelerationUnit::mm_per_s2}, {"ft/s/s", AccelerationUnit::ft_per_s2},
      {"in/sec**2", AccelerationUnit::in_per_s2},
  };
  for (const auto& [text, unit] : accelerations) {
    SCOPED_TRACE(text);
    EXPECT_EQ(acceleration_unit(text), unit);
  }
  using Kind = UnitReading::Kind;
  // A missing unit (none) is kept apart from one that is not recognised (unknown). A known part is
  // not enough: "mg" is not read as a scaled g, nor "furlong/s2" as an acceleration for its "/s2".
  const std::vector<std::pair<const char*, Kind>> others = {
      {"cm/s", Kind::velocity}, {"M/SEC", Kind::velocity}, {"cm", Kind::length}, {"in", Kind::length},
      {"sec", Kind::time},      {"", Kind::none},          {"-", Kind::none},    {"furlong/s2", Kind::unknown},
      {"mg", Kind::unknown},    {"g/s", Kind::unknown},
  };
  for (const auto& [text, kind] : others) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_unit(text).kind, kind);
  }
  // The second argument is the value of one g in m/s2, so a record in g scales by whichever
  // gravity the caller chooses, 9.81 or 9.80665. The comparisons are exact, so each factor must be
  // the double nearest its decimal value.
  EXPECT_EQ(metres_per_second_squared(AccelerationUnit::g, 9.81), 9.81);
  EXPECT_EQ(metres_per_second_squared(AccelerationUnit::g, kStandardGravity), 9.80665);
  EXPECT_EQ(metres_per_second_squared(AccelerationUnit::cm_per_s2, kStandardGravity), 0.01);
  EXPECT_EQ(metres_per_second_squared(AccelerationUnit::ft_per_s2, kStandardGravity), 0.3048);
  EXPECT_EQ(metres_per_second_squared(AccelerationUnit::in_per_s2, kStandardGravity), 0.0254);
  EXPECT_STREQ(unit_name(AccelerationUnit::cm_per_s2), "cm/s2");
}

}  // namespace
