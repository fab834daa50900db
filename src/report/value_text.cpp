/*
 * Turns single numbers into 11-column texts and sends them, with a label and unit, to WRITE_LINE
 * as finished report lines.
 */
#include "report/value_text.h"

#include "report/layout.h"
#include "report/number_edit.h"

namespace synthoseis {

namespace {

constexpr int kValueTextWidth = 11;
constexpr int kFixedDecimals = kValueTextWidth - 7;

}  // namespace

std::string INT_TO_TEXT(std::int32_t value) {
  std::string text;
  edit_integer(text, value, kValueTextWidth);
  return text;
}

std::string REAL_TO_TEXT(double value) {
  std::string text;
  // An overflowing field comes back as asterisks, which is how the test below detects that the
  // value did not fit.
  edit_fixed(text, value, kValueTextWidth, kFixedDecimals);
  // Too large for four decimals in 11 columns: four significant digits in
  // exponent form always fit.
  if (text.find('*') != std::string::npos) {
    // The edit routines append, so the asterisks must go first or the text would grow to 22
    // characters.
    text.clear();
    edit_exponent(text, value, kValueTextWidth, kValueTextWidth - 7);
  }
  return text;
}

void WRITE_LABELLED(std::string_view label, std::string_view value_text, std::string_view unit) {
  static const LayoutTemplate labelled_line("(T11, A45, 1X, A, 1X, A)");
  WRITE_LINE(labelled_line, {label, value_text, unit});
}

void WRITE_LABELLED_OF(std::string_view label, std::string_view value_text,
                       std::int32_t of_value, std::string_view unit) {
  // Built on the first call and reused afterwards; I2 leaves of_value two columns.
  static const LayoutTemplate labelled_of_line("(T11, A45, 1X, A, ' OF', I2, 1X, A)");
  WRITE_LINE(labelled_of_line, {label, value_text, of_value, unit});
}

}  // namespace synthoseis
