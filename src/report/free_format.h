// Free-format lines: warnings, error lines before a stop and empty lines.
// A line begins with one blank; items are separated by one blank except two
// consecutive texts, which are written back to back; integers take 11
// columns and reals 25.
#pragma once

#include <initializer_list>
#include <span>

#include "report/layout.h"

namespace synthoseis {

using FreeItem = FormatValue;

void WRITE_FREE(std::span<const FreeItem> items);
void WRITE_FREE(std::initializer_list<FreeItem> items = {});

}  // namespace synthoseis
