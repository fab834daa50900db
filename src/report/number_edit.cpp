#include "report/number_edit.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <string_view>

namespace synthoseis {

namespace {

// Widest field and most digits a descriptor may ask for; the scratch
// buffers below are sized from these.
constexpr int kMaxFieldWidth = 255;

// Room for the integer digits of the largest double (309), the point,
// kMaxFieldWidth decimals and the terminator.
constexpr int kFixedBufferSize = 320 + kMaxFieldWidth;

// Exact powers of ten up to 10^22, the largest one a double holds exactly:
// a magnitude at or above 10^w has more than w integer digits.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

void check_field(int width, int digits) {
  if (width < 1 || width > kMaxFieldWidth || digits < 0 || digits > kMaxFieldWidth) {
    throw std::logic_error("field width or digit count out of range: w=" +
                           std::to_string(width) + " d=" + std::to_string(digits));
  }
}

void append_stars(std::string& out, int width) { out.append(static_cast<std::size_t>(width), '*'); }

void append_right_justified(std::string& out, std::string_view text, int width) {
  if (static_cast<int>(text.size()) > width) {
    append_stars(out, width);
    return;
  }
  out.append(static_cast<std::size_t>(width) - text.size(), ' ');
  out.append(text);
}

// NaN and the infinities: "Infinity" in fields of 8 columns or more, "Inf"
// below; negative infinity needs one more column for its sign.
void edit_non_finite(std::string& out, double value, int width) {
  if (std::isnan(value)) {
    append_right_justified(out, "NaN", width);
    return;
  }
  std::string_view word = width >= 8 ? std::string_view("Infinity") : std::string_view("Inf");
  if (!std::signbit(value)) {
    append_right_justified(out, word, width);
    return;
  }
  if (static_cast<int>(word.size()) + 1 > width) {
    append_stars(out, width);
    return;
  }
  out.append(static_cast<std::size_t>(width) - word.size() - 1, ' ');
  out.push_back('-');
  out.append(word);
}

// The fixed-form text of a value whose integer digits and decimals are
// already rounded. An integer part "0" is written only when the field has a
// column to spare for it.
void append_fixed_text(std::string& out, bool negative, std::string_view integer_digits,
                       std::string_view decimals, int width) {
  const bool integer_is_zero = integer_digits == "0";
  const int needed = (negative ? 1 : 0) + (integer_is_zero ? 0 : static_cast<int>(integer_digits.size())) +
                     1 + static_cast<int>(decimals.size());
  if (needed > width) {
    append_stars(out, width);
    return;
  }
  const bool leading_zero = integer_is_zero && needed < width;
  const int total = needed + (leading_zero ? 1 : 0);
  out.append(static_cast<std::size_t>(width - total), ' ');
  if (negative) out.push_back('-');
  if (!integer_is_zero || leading_zero) out.append(integer_digits);
  out.push_back('.');
  out.append(decimals);
}

// A positive finite value rounded to `count` significant decimal digits
// (to nearest, ties to even, on the exact binary value): the digits and the
// exponent of the form 0.d1d2... x 10^exponent.
struct SignificantDigits {
  char digits[kMaxFieldWidth + 1];
  int count = 0;
  int exponent = 0;
  std::string_view view() const { return {digits, static_cast<std::size_t>(count)}; }
};

void round_significant(double magnitude, int count, SignificantDigits& result) {
  result.count = count;
  if (magnitude == 0.0) {
    for (int i = 0; i < count; ++i) result.digits[i] = '0';
    result.exponent = 0;
    return;
  }
  // to_chars with a precision converts like printf's %e from the exact
  // binary value, so rounding is correct to the last digit, ties to even.
  char buffer[kMaxFieldWidth + 16];
  const auto printed =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, count - 1);
  if (printed.ec != std::errc()) throw std::logic_error("digit count out of range");
  const int length = static_cast<int>(printed.ptr - buffer);
  // d[.ddd]e±XX[X]
  int k = 0;
  result.digits[k++] = buffer[0];
  int i = 1;
  if (buffer[i] == '.') {
    ++i;
    while (buffer[i] != 'e') result.digits[k++] = buffer[i++];
  }
  ++i;  // 'e'
  int power = 0;
  std::from_chars(buffer + i + 1, buffer + length, power);
  if (buffer[i] == '-') power = -power;
  result.exponent = power + 1;
}

// Ew.d text from rounded digits: [-][0].ddddE±xx, or [-][0].dddd±xxx for
// exponents of three digits.
void append_exponent_text(std::string& out, bool negative, const SignificantDigits& rounded,
                          int width) {
  const int exponent = rounded.exponent;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude > 999) {
    append_stars(out, width);
    return;
  }
  char exponent_text[4];
  int exponent_length = 0;
  if (magnitude <= 99) {
    exponent_text[0] = 'E';
    exponent_text[1] = exponent < 0 ? '-' : '+';
    exponent_text[2] = static_cast<char>('0' + magnitude / 10);
    exponent_text[3] = static_cast<char>('0' + magnitude % 10);
  } else {
    exponent_text[0] = exponent < 0 ? '-' : '+';
    exponent_text[1] = static_cast<char>('0' + magnitude / 100);
    exponent_text[2] = static_cast<char>('0' + magnitude / 10 % 10);
    exponent_text[3] = static_cast<char>('0' + magnitude % 10);
  }
  exponent_length = 4;
  const int needed = (negative ? 1 : 0) + 1 + rounded.count + exponent_length;
  if (needed > width) {
    append_stars(out, width);
    return;
  }
  const bool leading_zero = needed < width;
  out.append(static_cast<std::size_t>(width - needed - (leading_zero ? 1 : 0)), ' ');
  if (negative) out.push_back('-');
  if (leading_zero) out.push_back('0');
  out.push_back('.');
  out.append(rounded.view());
  out.append(exponent_text, static_cast<std::size_t>(exponent_length));
}

// Fixed form from d rounded significant digits with exponent e (0 <= e <= d):
// e integer digits and d - e decimals.
void append_fixed_from_significant(std::string& out, bool negative, const SignificantDigits& rounded,
                                   int width) {
  const std::string_view digits = rounded.view();
  const auto e = static_cast<std::size_t>(rounded.exponent);
  append_fixed_text(out, negative, e == 0 ? std::string_view("0") : digits.substr(0, e),
                    digits.substr(e), width);
}

}  // namespace

void edit_integer(std::string& out, std::int32_t value, int width) {
  check_field(width, 0);
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  append_right_justified(out, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)),
                         width);
}

void edit_fixed(std::string& out, double value, int width, int decimals) {
  check_field(width, decimals);
  if (!std::isfinite(value)) {
    edit_non_finite(out, value, width);
    return;
  }
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  if (decimals + 1 + (negative ? 1 : 0) > width ||
      (width <= 22 && magnitude >= kPowersOfTen[width])) {
    append_stars(out, width);
    return;
  }
  char buffer[kFixedBufferSize];
  const auto printed =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, decimals);
  if (printed.ec != std::errc()) {
    append_stars(out, width);
    return;
  }
  const int length = static_cast<int>(printed.ptr - buffer);
  const int integer_length = decimals > 0 ? length - decimals - 1 : length;
  append_fixed_text(out, negative,
                    std::string_view(buffer, static_cast<std::size_t>(integer_length)),
                    std::string_view(buffer + integer_length + (decimals > 0 ? 1 : 0),
                                     static_cast<std::size_t>(decimals)),
                    width);
}

void edit_exponent(std::string& out, double value, int width, int digits) {
  check_field(width, digits);
  if (digits < 1) throw std::logic_error("exponent form needs at least one digit");
  if (!std::isfinite(value)) {
    edit_non_finite(out, value, width);
    return;
  }
  SignificantDigits rounded;
  round_significant(std::fabs(value), digits, rounded);
  append_exponent_text(out, std::signbit(value), rounded, width);
}

void edit_general(std::string& out, double value, int width, int digits) {
  check_field(width, digits);
  if (digits < 1) throw std::logic_error("general form needs at least one digit");
  if (!std::isfinite(value)) {
    edit_non_finite(out, value, width);
    return;
  }
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  SignificantDigits rounded;
  round_significant(magnitude, digits, rounded);
  // Zero takes the fixed form with one integer digit; other values take it
  // when the exponent of the rounded value lies in 0..d.
  const bool fixed_form = magnitude == 0.0 || (rounded.exponent >= 0 && rounded.exponent <= digits);
  if (!fixed_form) {
    append_exponent_text(out, negative, rounded, width);
    return;
  }
  const int fixed_width = width - 4;
  if (fixed_width < 1) {
    append_stars(out, width);
    return;
  }
  if (magnitude == 0.0) {
    append_fixed_text(out, negative, "0", rounded.view().substr(1), fixed_width);
  } else {
    append_fixed_from_significant(out, negative, rounded, fixed_width);
  }
  out.append(4, ' ');
}

void edit_free_integer(std::string& out, std::int32_t value) { edit_integer(out, value, 11); }

void edit_free_real(std::string& out, double value) {
  constexpr int kWidth = 25;
  constexpr int kDigits = 17;
  constexpr int kFixedWidth = 20;
  if (!std::isfinite(value)) {
    edit_non_finite(out, value, kWidth);
    return;
  }
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  SignificantDigits rounded;
  round_significant(magnitude, kDigits, rounded);
  if (magnitude == 0.0) {
    append_fixed_text(out, negative, "0", rounded.view().substr(1), kFixedWidth);
    out.append(kWidth - kFixedWidth, ' ');
    return;
  }
  if (rounded.exponent >= 0 && rounded.exponent <= kDigits) {
    append_fixed_from_significant(out, negative, rounded, kFixedWidth);
    out.append(kWidth - kFixedWidth, ' ');
    return;
  }
  // d.dddddddddddddddd E±nnn: one digit before the point, so the printed
  // exponent is one less than that of the 0.ddd form.
  const int exponent = rounded.exponent - 1;
  const int exponent_magnitude = exponent < 0 ? -exponent : exponent;
  char text[32];
  int k = 0;
  if (negative) text[k++] = '-';
  text[k++] = rounded.digits[0];
  text[k++] = '.';
  for (int i = 1; i < kDigits; ++i) text[k++] = rounded.digits[i];
  text[k++] = 'E';
  text[k++] = exponent < 0 ? '-' : '+';
  text[k++] = static_cast<char>('0' + exponent_magnitude / 100);
  text[k++] = static_cast<char>('0' + exponent_magnitude / 10 % 10);
  text[k++] = static_cast<char>('0' + exponent_magnitude % 10);
  append_right_justified(out, std::string_view(text, static_cast<std::size_t>(k)), kWidth);
}

}  // namespace synthoseis
