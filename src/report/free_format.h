// Free-format lines: warnings, error lines before a stop and empty lines.
// A line begins with one blank; items are separated by one blank except two
// consecutive texts, which are written back to back; integers take 11
// columns and reals 25.
#pragma once

#include <initializer_list>
#include <span>
#include <string>

#include "report/layout.h"

namespace synthoseis {

using FreeItem = FormatValue;

void WRITE_FREE(std::span<const FreeItem> items);
void WRITE_FREE(std::initializer_list<FreeItem> items = {});

// The text a free-format write of the items puts on a line of its own,
// leading blank included.
std::string FREE_LINE_TEXT(std::span<const FreeItem> items);

}  // namespace synthoseis
