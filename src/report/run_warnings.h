// The run's warnings as values. The function that writes a warning's lines
// in the report words the value too, from the same items, and keeps it
// with the warnings of the run: a program that runs the routines (the
// companion) has every warning without reading the report.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "report/free_format.h"

namespace synthoseis {

// One warning: its lines as the report gives them, without their leading
// and trailing blanks; the first begins "WARNING".
struct RunWarning {
  std::vector<std::string> lines;
};

// The warnings of a run, in the order the report gives them.
using RunWarnings = std::vector<RunWarning>;

// Writes the warning's lines as free-format lines, one list of items
// each, and keeps the warning in `kept`.
void WRITE_WARNING(std::initializer_list<std::initializer_list<FreeItem>> lines, RunWarnings& kept);

}  // namespace synthoseis
