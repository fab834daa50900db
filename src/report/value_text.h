// Value texts and labelled lines: most report lines state one value as
// "label ....... value [unit]", the value first turned into an 11-character
// text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace synthoseis {

// The integer right-justified in 11 columns.
std::string INT_TO_TEXT(std::int32_t value);

// The real in fixed form with four decimals when that fits in 11 columns,
// otherwise in exponent form with four significant digits.
std::string REAL_TO_TEXT(double value);

// "(T11, A45, 1X, A, 1X, A)": label, value text, unit text.
void WRITE_LABELLED(std::string_view label, std::string_view value_text,
                    std::string_view unit);

// "(T11, A45, 1X, A, ' OF', I2, 1X, A)": the Phase 2 sweep line, which
// states the sweep and the optimization state it belongs to.
void WRITE_LABELLED_OF(std::string_view label, std::string_view value_text,
                       std::int32_t of_value, std::string_view unit);

}  // namespace synthoseis
