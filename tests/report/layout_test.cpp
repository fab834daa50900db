// Layout templates applied to values: line model, tabbing, repeat groups,
// reversion, open lines, and the report's shared line shapes.
#include "report/layout.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "report/free_format.h"
#include "report/report_stream.h"
#include "report/value_text.h"
#include "support/report_capture.h"

namespace synthoseis {
namespace {

// Collects what is written while it lives.
class CapturedReport : public ::testing::Test {
 protected:
  const std::string& text() const { return report_.text(); }

 private:
  // Lives as long as the test's fixture object, so each test starts with an empty report.
  testing_support::CapturedReport report_;
};

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out.append(piece);
  return out;
}

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The unit labels are padded with blanks beyond the 16 columns between the tab stops T44, T60 and
// T76, so each later label overwrites the end of the one before it.
const std::string kUnitDisp = "[m]                 ";
const std::string kUnitVel = "[m/s]               ";
const std::string kUnitAcc = "[m/s2]              ";

struct TemplateCase {
  // Becomes part of the test's name through the generator at the end of the suite, so it must be
  // unique and hold only characters that a googletest name allows.
  const char* name;
  const char* layout;
  // May hold fewer values than the template has data descriptors, or more: output then stops at
  // the first descriptor without a value, or the template is used again on a new line.
  std::vector<FormatValue> values;
  // The whole expected output, with a newline for every line ended, including the last.
  std::string lines;
};

class TemplateOutput : public ::testing::TestWithParam<TemplateCase> {};

// Writes one line through a template built from the case and compares everything captured, so
// missing or surplus blanks and newlines also fail.
TEST_P(TemplateOutput, WritesExactLines) {
  const TemplateCase& c = GetParam();
  const testing_support::CapturedReport report;
  WRITE_LINE(LayoutTemplate(c.layout), std::span<const FormatValue>(c.values));
  EXPECT_EQ(report.text(), c.lines);
}

// Reversion starts a new line at the last outer group, with its repeat count. With 'HEAD', 2(1X,
// I2), 2(' /', I1) and the values 1 to 7, the first line takes 1 to 4, the second repeats only the
// ' /' group for 5 and 6, and the third writes " /7 /" and stops at the I1 that has no value left.
// Without an inner group the whole template restarts. Skips and tabs only move the position:
// blanks appear when later text is written beyond them, so "(I3, 5X)" ends right after the number,
// while a tab to the left replaces characters already written.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TemplateOutput,
    ::testing::Values(
        TemplateCase{"ClosingLine", "(/, 80('*'))", {}, "\n" + repeat("*", 80) + "\n"},
        TemplateCase{"MotionSeparatorEndsWithBlank", "(/, 1X,40('= '), /)", {},
                     "\n " + repeat("= ", 40) + "\n\n"},
        TemplateCase{"SummarySeparator", "(/, 1X,80('='), /)", {},
                     "\n " + repeat("=", 80) + "\n\n"},
        TemplateCase{"SectionTitle", "(/, T6, 'TIME HISTORY PARAMETERS:')", {},
                     "\n" + blanks(5) + "TIME HISTORY PARAMETERS:\n"},
        TemplateCase{"ResultBanner",
                     "(/, 80('#'), //, T27, 'OVERALL BEST GROUND MOTION', //, 80('#'), /)",
                     {},
                     "\n" + repeat("#", 80) + "\n\n" + blanks(26) +
                         "OVERALL BEST GROUND MOTION\n\n" + repeat("#", 80) + "\n\n"},
        TemplateCase{"PrimaryDampingHeadingWithOneValue",
                     "(/, T8,'STANDARDIZED RESPONSE SPECTRUM FOR PRIMARY DAMPING =', F6.3, ':',/)",
                     {0.05},
                     "\n" + blanks(7) +
                         "STANDARDIZED RESPONSE SPECTRUM FOR PRIMARY DAMPING = 0.050:\n\n"},
        TemplateCase{"UnitLabelsOverwriteEachOther",
                     "(T6, '#',T11,'PERIOD',T25,'FREQUENCY',T40,'DISPL.SPECT.',T58,'VEL.SPECT.',"
                     "T73,'ACCEL.SPECT.',/,        T13,'[s]', T27, '[Hz]', T44, A, T60, A, T76,A)",
                     {kUnitDisp, kUnitVel, kUnitAcc},
                     blanks(5) + "#" + blanks(4) + "PERIOD" + blanks(8) + "FREQUENCY" + blanks(6) +
                         "DISPL.SPECT." + blanks(6) + "VEL.SPECT." + blanks(5) + "ACCEL.SPECT.\n" +
                         blanks(12) + "[s]" + blanks(11) + "[Hz]" + blanks(13) +
                         kUnitDisp.substr(0, 16) + kUnitVel.substr(0, 16) + kUnitAcc + "\n"},
        TemplateCase{"PhaseBanner",
                     "(/,80('*'),/,T5,'PHASE 1: GENERATION OF SEISMIC MOTIONS WITH FREQUENCY DOMAIN "
                     "OPTIMIZATION',/,80('*'))",
                     {},
                     "\n" + repeat("*", 80) + "\n" + blanks(4) +
                         "PHASE 1: GENERATION OF SEISMIC MOTIONS WITH FREQUENCY DOMAIN OPTIMIZATION\n" +
                         repeat("*", 80) + "\n"},
        TemplateCase{"StateSeparator", "(/, 80('-'),/)", {}, "\n" + repeat("-", 80) + "\n\n"},
        TemplateCase{"TableSeparator", "(/, 1X,40('- '))", {}, "\n " + repeat("- ", 40) + "\n"},
        TemplateCase{"DensifiedNote",
                     "(/, T6, 'NOTE: THE USER-SUPPLIED SPECTRUM HAS BEEN DENSIFIED', /,           "
                     "T12,'FOR A PRECISE FIT TO ITS PIECEWISE-LINEAR SEGMENTS.', /)",
                     {},
                     "\n" + blanks(5) + "NOTE: THE USER-SUPPLIED SPECTRUM HAS BEEN DENSIFIED\n" +
                         blanks(11) + "FOR A PRECISE FIT TO ITS PIECEWISE-LINEAR SEGMENTS.\n\n"},
        TemplateCase{"TargetTableRow",
                     "(T3, I4, T8,F10.5, T22, F11.3, T37, G15.6, T54, G15.6, T71, G15.6)",
                     {12, 0.25, 4.0, 0.0123456, 123.456, 999999.7},
                     std::string("  ") + "  12" + " " + "   0.25000" + "    " + "      4.000" +
                         "    " + "   0.123456E-01" + "  " + "    123.456    " + "  " +
                         "   0.100000E+07" + "\n"},
        TemplateCase{"TrailingSkipEmitsNothing", "(I3, 5X)", {7}, "  7\n"},
        TemplateCase{"SkipBeforeWrittenTextBlanks", "('A', 3X, 'B')", {}, "A   B\n"},
        TemplateCase{"TabRightWithoutWritingEmitsNothing", "('AB', T20)", {}, "AB\n"},
        TemplateCase{"TabLeftReplaces", "('ABCDEF', T3, 'xy')", {}, "ABxyEF\n"},
        TemplateCase{"ValuesUsedUpStopAtNextDataDescriptor", "('X=', I3, ' Y=', I3, ' END')",
                     {5}, "X=  5 Y=\n"},
        TemplateCase{"NoValuesStopsAtFirstDataDescriptor", "(T11, A45, 1X, A, 1X, A)", {},
                     "\n"},
        TemplateCase{"ReversionRestartsOnNewLine", "(I3, 1X, F5.2)", {1, 0.5, 2, 1.25, 3},
                     "  1  0.50\n  2  1.25\n  3\n"},
        TemplateCase{"ReversionToLastOuterGroup", "('HEAD', 2(1X, I2), 2(' /', I1))",
                     {1, 2, 3, 4, 5, 6, 7},
                     "HEAD  1  2 /3 /4\n /5 /6\n /7 /\n"},
        TemplateCase{"RepeatedGroupOfSkipsAndValues",
                     "(I4, F10.5, F9.2, 2(1X,G12.5), F6.1, 2(2X,G12.5), 1X, F8.3)",
                     {1, 0.02, 50.0, 0.1, 0.2, -1.0e9, 1.0, 2.0, 3.5},
                     std::string("   1") + "   0.02000" + "    50.00" + " " + " 0.10000    " +
                         " " + " 0.20000    " + "******" + "  " + "  1.0000    " + "  " +
                         "  2.0000    " + " " + "   3.500" + "\n"},
        TemplateCase{"BlanksInsideDescriptorsIgnored", "( I 1 1 , F 1 1 . 4 , 1 X, 'a b' )",
                     {3, 1.5}, "          3     1.5000 a b\n"},
        TemplateCase{"DoubledApostropheInLiteral", "('IT''S')", {}, "IT'S\n"},
        TemplateCase{"EmptyTemplateWritesEmptyLine", "()", {}, "\n"},
        TemplateCase{"SlashesWithoutCommas", "('A'//'B'/,'C')", {}, "A\n\nB\nC\n"},
        TemplateCase{"TextFieldShorterLongerExact", "(A5, '|', A5, '|', A5, '|', A)",
                     {"abc", "abcde", "abcdefg", "rest  "}, "  abc|abcde|abcde|rest  \n"}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) { return std::string(info.param.name); });

TEST_F(CapturedReport, TimeHistoryRowsByReversion) {
  static const LayoutTemplate row("(I10, 1X, F10.4, 1X, G15.6, 1X, G15.6, 1X, G15.6)");
  // Ten values for a template that takes five, so the second row comes from reversion. The zeros
  // need their decimal point, since an F field rejects an integer value.
  const std::vector<FormatValue> values = {1, 0.0, 0.0, -0.0, 1.5e-3, 2, 0.01, 123.456, 999999.4,
                                           -7.0e10};
  // In six digits 999999.4 rounds to 999999 and keeps the plain form with four blanks in the
  // exponent's place; 1.5e-3 and -7.0e10 lie outside that range and take an exponent.
  WRITE_LINE(row, values);
  // Each row: I10, then four fields of 10 and 15 columns, one blank apart.
  EXPECT_EQ(text(), std::string("         1") + " " + "    0.0000" + " " + "    0.00000    " + " " +
                        "   -0.00000    " + " " + "   0.150000E-02" + "\n" + "         2" + " " +
                        "    0.0100" + " " + "    123.456    " + " " + "    999999.    " + " " +
                        "  -0.700000E+11" + "\n");
}

TEST_F(CapturedReport, DampingRatioLineFromNonAdvancingWrites) {
  // The last argument false leaves the line open, so the next write goes on where this one
  // stopped.
  WRITE_LINE("(11(' '))", {}, false);
  const double ratios[] = {0.05, 0.02};
  for (int i = 0; i < 2; ++i) {
    WRITE_LINE("('DAMP', I1, '=', F4.2, 1X)", {i + 1, ratios[i]}, false);
  }
  // An open line stays out of the captured text until something ends it.
  EXPECT_EQ(text(), "");
  // With no items this only ends the open line. The blank after the last ratio survives, although
  // a trailing 1X in an advancing write would leave nothing, because the non-advancing write had
  // already moved the position past it.
  WRITE_FREE();
  EXPECT_EQ(text(), blanks(11) + "DAMP1=0.05 DAMP2=0.02 \n");
}

TEST_F(CapturedReport, DampingRatioLineWithoutRatiosIsElevenBlanks) {
  WRITE_LINE("(11(' '))", {}, false);
  WRITE_FREE();
  // The first call ends the open line of eleven blanks; with no line open, this second one writes
  // an empty line.
  WRITE_FREE();
  EXPECT_EQ(text(), blanks(11) + "\n\n");
}

TEST_F(CapturedReport, OpenLineContinuedByAdvancingWriteAndFreeItems) {
  WRITE_LINE("('AB', 2X)", {}, false);
  // The pending 2X of the open line turns into two blanks as soon as this text is written after
  // them.
  WRITE_LINE("('CD')");
  WRITE_LINE("('EF')", {}, false);
  // Free-format output also continues an open line; the blank between "EF" and "msg" belongs to
  // the free item.
  WRITE_FREE({"msg"});
  EXPECT_EQ(text(), "AB  CD\nEF msg\n");
}

TEST_F(CapturedReport, LabelledLineColumns) {
  const std::string label44 = "NUMBER OF POINTS IN SIGNAL .................";
  // The expected columns below depend on this length: 44 characters right-justified in the 45
  // columns from column 11 leave 11 blanks in front and end in column 55.
  ASSERT_EQ(label44.size(), 44u);
  WRITE_LABELLED(label44, INT_TO_TEXT(2001), "[#]");
  EXPECT_EQ(text(), blanks(11) + label44 + " " + "       2001" + " [#]\n");
}

// A label of 45 characters fills its field exactly; one of 46 loses its last character, so the
// value and unit after it keep their columns.
TEST_F(CapturedReport, LabelWidthsUnderA45) {
  const std::string label45 = "RESULTS FOR SWEEP OF STATE ..................";
  const std::string label46 = "ENTERING OPTIMIZATION STATE ..................";
  ASSERT_EQ(label45.size(), 45u);
  ASSERT_EQ(label46.size(), 46u);
  WRITE_LABELLED(label45, REAL_TO_TEXT(9.81), kUnitAcc);
  WRITE_LABELLED(label46, INT_TO_TEXT(3), "[#]");
  EXPECT_EQ(text(), blanks(10) + label45 + "      9.8100 " + kUnitAcc + "\n" + blanks(10) +
                        label46.substr(0, 45) + "           3 [#]\n");
}

TEST_F(CapturedReport, LabelledLineWithStateNumber) {
  WRITE_LABELLED_OF("RESULTS FOR SWEEP OF STATE ..................", INT_TO_TEXT(3), 2, "[#]");
  const std::string line = text();
  // substr throws if its start lies beyond the end, so the length is asserted first. Position 56
  // is where the value starts: 10 blanks, 45 label columns and one blank precede it.
  ASSERT_GE(line.size(), 57u);
  EXPECT_EQ(line.substr(56), "          3 OF 2 [#]\n");
}

// A free-format line begins with a blank. Neighbouring text items join without a gap ("AB", "CD"
// gives "ABCD"), while a number is set off by one blank from what precedes it. An integer then
// fills eleven columns, so 1 after "ABCD" shows as eleven blanks and the digit. A text item after
// a number gets a separating blank besides any blank of its own.
TEST_F(CapturedReport, FreeFormatWarningLines) {
  WRITE_FREE({"ERROR: Period cannot be zero."});
  WRITE_FREE({"         N_FREQ_PTS_ACTUAL = ", 250});
  WRITE_FREE({"X_OUT(1)=", 0.01, " X_IN(1)=", 0.02});
  WRITE_FREE({"AB", "CD", 1, 2});
  WRITE_FREE();
  EXPECT_EQ(text(),
            " ERROR: Period cannot be zero.\n"
            "          N_FREQ_PTS_ACTUAL =          250\n"
            " X_OUT(1)= " "  1.0000000000000000E-002" "  X_IN(1)= " "  2.0000000000000000E-002\n"
            " ABCD           1           2\n"
            "\n");
}

// Templates can be built at run time: the result of one edit, padded with blanks to 80 columns, is
// parsed as the next template. This works because blanks after the closing parenthesis are
// accepted.
TEST(EditToText, FirstLineInEightyColumns) {
  const std::string built = EDIT_TO_TEXT("('(I',I2,')')", 11);
  EXPECT_EQ(built, "(I11)" + blanks(75));
  const std::string value = EDIT_TO_TEXT(LayoutTemplate(built), 42);
  EXPECT_EQ(value, blanks(9) + "42" + blanks(69));
  const std::vector<FormatValue> width_and_digits = {11, 4};
  const std::string fixed = EDIT_TO_TEXT("('(F',I2,'.',I2,')')", width_and_digits);
  // I2 writes the 4 as " 4", which leaves a blank inside the descriptor; the parser ignores it, so
  // the template works as F11.4.
  EXPECT_EQ(fixed.substr(0, 9), "(F11. 4) ");
  EXPECT_EQ(EDIT_TO_TEXT(LayoutTemplate(fixed), 9.81).substr(0, 11), "     9.8100");
  // Only the first line is returned: the slash ends it empty, and the 'B' on the second line is
  // dropped.
  EXPECT_EQ(EDIT_TO_TEXT("(/, 'B')", std::span<const FormatValue>()), blanks(80));
  EXPECT_EQ(EDIT_TO_TEXT("(100('x'))", std::span<const FormatValue>()), repeat("x", 80));
}

// The value is written with four decimals in eleven columns, and in exponent form if that does not
// fit. -99999.9999 fills the eleven columns exactly, while -100000.0 would need twelve and becomes
// "-0.1000E+06". The width is judged after rounding: 999999.99996 rounds to 1000000.0000 and
// therefore also takes an exponent. Small values stay fixed even when no digit is left, and keep
// their sign.
TEST(ValueText, FixedUnlessTooWide) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {9.81, "     9.8100"},       {123456.78912, "123456.7891"}, {-99999.9999, "-99999.9999"},
      {999999.9999, "999999.9999"}, {1000000.0, " 0.1000E+07"},  {-100000.0, "-0.1000E+06"},
      {-1234567.0, "-0.1235E+07"}, {0.00004, "     0.0000"},   {0.00005, "     0.0001"},
      {-0.00004, "    -0.0000"},   {1.5e-300, "     0.0000"},  {0.0, "     0.0000"},
      {-0.0, "    -0.0000"},       {-2.5e150, "-0.2500+151"},  {999999.99996, " 0.1000E+07"},
      {std::numeric_limits<double>::quiet_NaN(), "        NaN"},
      {std::numeric_limits<double>::infinity(), "   Infinity"},
      {-std::numeric_limits<double>::infinity(), "  -Infinity"}};
  for (const Case& c : cases) EXPECT_EQ(REAL_TO_TEXT(c.value), c.text) << c.value;
}

TEST(ValueText, IntegerInElevenColumns) {
  // Written as a subtraction because 2147483648 does not fit an int, so the plain literal would
  // have a wider type. The result, a sign and ten digits, fills the field exactly.
  EXPECT_EQ(INT_TO_TEXT(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(INT_TO_TEXT(0), "          0");
  EXPECT_EQ(INT_TO_TEXT(2147483647), " 2147483647");
}

TEST(TemplateErrors, MalformedTemplatesAreRejected) {
  // Covers unbalanced parentheses, missing, leading, trailing or doubled commas, zero or absent
  // counts and widths, an unclosed literal, an unknown letter and text after the end. The grammar
  // is narrower than Fortran's: "(2I5)" and "(X)" are rejected too, so a repeat count needs a
  // group and a skip needs its number.
  const char* bad[] = {"",          "I5",          "(I5",        "(I5))",     "(I5 X)",
                       "(,I5)",     "(I5,)",       "(I5,,I5)",   "(2I5)",     "(X)",
                       "(0X)",      "(T0)",        "(I0)",       "(F10)",     "(E11.0)",
                       "(G12.0)",   "('abc)",      "(Q5)",       "('a' 'b')", "(I5) junk",
                       "(3(I2)",    "(F4.2.1)"};
  for (const char* text : bad) {
    EXPECT_THROW(LayoutTemplate{text}, std::logic_error) << text;
  }
  EXPECT_NO_THROW(LayoutTemplate("  (I5)   "));
}

TEST_F(CapturedReport, ValueOfWrongKindIsAnError) {
  EXPECT_THROW(WRITE_LINE("(I5)", {"text"}), std::logic_error);
  EXPECT_THROW(WRITE_LINE("(F5.1)", {3}), std::logic_error);
  EXPECT_THROW(WRITE_LINE("(A)", {1.0}), std::logic_error);
  // A template without a data descriptor can never take the value, so it must fail rather than
  // revert for ever.
  EXPECT_THROW(WRITE_LINE("('no data')", {1}), std::logic_error);
  // The first value goes to I2; reversion then returns to the group 2('x'), which takes no value,
  // so the second could never be written.
  EXPECT_THROW(WRITE_LINE("(I2, 2('x'))", {1, 2}), std::logic_error);
}

}  // namespace
}  // namespace synthoseis
