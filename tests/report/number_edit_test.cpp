// Field editing of single values: the worked examples of the report's
// editing rules, then the independent reference tables.
#include "report/number_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace synthoseis {
namespace {

// Checks the editing of single values against fields written out by hand. Each RealCase names one
// of three edit forms, a width, a digit count and a value; edit() calls the function for that form
// and the parameterised test compares the whole field. Integer fields and the free-format fields
// have their own small tables in the tests at the end.
enum class Edit { kFixed, kExponent, kGeneral };

struct RealCase {
  Edit edit;
  int width;
  // Digits after the decimal point for kFixed and kExponent; for kGeneral the number of
  // significant digits.
  int digits;
  double value;
  // The full field, blanks included, so padding and justification are compared as well.
  const char* field;
};

// The editing functions append to the string they are given, so each case starts from an empty
// one.
std::string edit(const RealCase& c) {
  std::string out;
  switch (c.edit) {
    case Edit::kFixed: edit_fixed(out, c.value, c.width, c.digits); break;
    case Edit::kExponent: edit_exponent(out, c.value, c.width, c.digits); break;
    case Edit::kGeneral: edit_general(out, c.value, c.width, c.digits); break;
  }
  return out;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class WorkedExample : public ::testing::TestWithParam<RealCase> {};

TEST_P(WorkedExample, EditsToTheExpectedField) {
  const RealCase& c = GetParam();
  EXPECT_EQ(edit(c), c.field) << "value " << c.value << " w=" << c.width << " d=" << c.digits;
}

// Ties that are exact in binary go to the even digit: 0.125 gives 0.12 and 0.375 gives 0.38. A
// field one column short first drops the zero before the point ("-.05") and turns into asterisks
// only if that is not enough. A three-digit exponent takes the place of the letter E, as in
// "0.1000-119". The general form chooses after rounding to its digits: with six, 999999.7 becomes
// 1000000 and takes an exponent, while 0.0999999996 becomes 0.100000 and stays plain.
INSTANTIATE_TEST_SUITE_P(
    Fields, WorkedExample,
    ::testing::Values(
        RealCase{Edit::kFixed, 10, 5, 0.02, "   0.02000"},
        RealCase{Edit::kFixed, 4, 2, 0.05, "0.05"},
        RealCase{Edit::kFixed, 4, 2, 0.125, "0.12"},
        RealCase{Edit::kFixed, 4, 2, 0.375, "0.38"},
        RealCase{Edit::kFixed, 11, 4, 9.81, "     9.8100"},
        RealCase{Edit::kFixed, 11, 4, -0.00001, "    -0.0000"},
        RealCase{Edit::kFixed, 11, 4, 1234567.8, "***********"},
        RealCase{Edit::kFixed, 6, 1, -999.9, "-999.9"},
        RealCase{Edit::kFixed, 6, 1, -1000.0, "******"},
        RealCase{Edit::kFixed, 10, 5, -0.0, "  -0.00000"},
        RealCase{Edit::kFixed, 11, 4, -0.0, "    -0.0000"},
        RealCase{Edit::kFixed, 4, 2, -0.05, "-.05"},
        RealCase{Edit::kFixed, 3, 2, 0.05, ".05"},
        RealCase{Edit::kFixed, 11, 4, 2.5e-5, "     0.0000"},
        RealCase{Edit::kFixed, 11, 4, 7.5e-5, "     0.0001"},
        RealCase{Edit::kExponent, 11, 4, 1234567.8, " 0.1235E+07"},
        RealCase{Edit::kExponent, 11, 4, -1234567.8, "-0.1235E+07"},
        RealCase{Edit::kExponent, 11, 4, 1.0e-120, " 0.1000-119"},
        RealCase{Edit::kExponent, 11, 4, -2.5e150, "-0.2500+151"},
        RealCase{Edit::kExponent, 11, 4, 0.0, " 0.0000E+00"},
        RealCase{Edit::kExponent, 10, 4, -1234567.8, "-.1235E+07"},
        RealCase{Edit::kExponent, 9, 4, -1234567.8, "*********"},
        RealCase{Edit::kGeneral, 15, 6, 0.0123456, "   0.123456E-01"},
        RealCase{Edit::kGeneral, 15, 6, 123.456, "    123.456    "},
        RealCase{Edit::kGeneral, 15, 6, 999999.7, "   0.100000E+07"},
        RealCase{Edit::kGeneral, 15, 6, 999999.4, "    999999.    "},
        RealCase{Edit::kGeneral, 15, 6, 1000000.0, "   0.100000E+07"},
        RealCase{Edit::kGeneral, 15, 6, 0.1, "   0.100000    "},
        RealCase{Edit::kGeneral, 15, 6, 0.0999999996, "   0.100000    "},
        RealCase{Edit::kGeneral, 15, 6, 0.0, "    0.00000    "},
        RealCase{Edit::kGeneral, 12, 5, -123456.7, "-0.12346E+06"},
        RealCase{Edit::kGeneral, 12, 5, 1.0, "  1.0000    "},
        RealCase{Edit::kFixed, 11, 4, kNaN, "        NaN"},
        RealCase{Edit::kFixed, 11, 4, kInf, "   Infinity"},
        RealCase{Edit::kFixed, 11, 4, -kInf, "  -Infinity"},
        RealCase{Edit::kFixed, 8, 3, kInf, "Infinity"},
        RealCase{Edit::kFixed, 7, 3, kInf, "    Inf"},
        RealCase{Edit::kFixed, 6, 1, -kInf, "  -Inf"},
        RealCase{Edit::kFixed, 4, 2, -kInf, "-Inf"},
        RealCase{Edit::kFixed, 4, 2, kNaN, " NaN"},
        RealCase{Edit::kFixed, 2, 1, kNaN, "**"},
        RealCase{Edit::kFixed, 3, 1, kInf, "Inf"},
        RealCase{Edit::kFixed, 3, 1, -kInf, "***"},
        // "Infinity" is chosen from eight columns on; with its sign it needs nine.
        RealCase{Edit::kFixed, 8, 3, -kInf, "********"},
        RealCase{Edit::kFixed, 9, 3, -kInf, "-Infinity"},
        RealCase{Edit::kGeneral, 15, 6, -kInf, "      -Infinity"},
        RealCase{Edit::kExponent, 11, 4, kNaN, "        NaN"}));

// A number that does not fit is replaced by asterisks over the whole width, never cut. The sign
// counts as a column: -5 fails in width 1, where 7 fits.
TEST(IntegerField, RightJustifiedOrAsterisks) {
  struct Case {
    std::int32_t value;
    int width;
    const char* field;
  };
  const Case cases[] = {{12345, 4, "****"},        {2001, 11, "       2001"},
                        {-2147483648, 11, "-2147483648"}, {0, 11, "          0"},
                        {-5, 1, "*"},              {7, 1, "7"},
                        {-12, 3, "-12"}};
  for (const Case& c : cases) {
    std::string out;
    edit_integer(out, c.value, c.width);
    EXPECT_EQ(out, c.field) << c.value << " in " << c.width;
  }
}

// Free-format reals carry 17 significant digits in 25 columns. In the plain form five blanks stand
// where the exponent would be; 0.00001 uses those columns for "E-005". The last digits of 0.1 and
// 0.00001 show the stored binary value, not the decimal typed.
TEST(FreeFormat, RealAndIntegerFields) {
  struct Case {
    double value;
    const char* field;
  };
  const Case cases[] = {{1.0, "  1.0000000000000000     "},
                        {0.1, " 0.10000000000000001     "},
                        {0.00001, "  1.0000000000000001E-005"},
                        {0.0, "  0.0000000000000000     "}};
  for (const Case& c : cases) {
    std::string out;
    edit_free_real(out, c.value);
    EXPECT_EQ(out, c.field) << c.value;
  }
  std::string out;
  edit_free_integer(out, 250);
  EXPECT_EQ(out, "        250");
}

}  // namespace
}  // namespace synthoseis
