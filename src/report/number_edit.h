// Editing of single values into fixed-width fields (the I, F, E and G
// descriptors of the layout templates, and the free-format integer and
// real). Each routine appends exactly the field's characters to `out`.
#pragma once

#include <cstdint>
#include <string>

namespace synthoseis {

void edit_integer(std::string& out, std::int32_t value, int width);            // Iw
void edit_fixed(std::string& out, double value, int width, int decimals);      // Fw.d
void edit_exponent(std::string& out, double value, int width, int digits);     // Ew.d
void edit_general(std::string& out, double value, int width, int digits);      // Gw.d

// Free-format fields: the integer in 11 columns, the real in 25.
void edit_free_integer(std::string& out, std::int32_t value);
void edit_free_real(std::string& out, double value);

}  // namespace synthoseis
