// Where a file's numbers come from, as every text file the companion
// writes says it on its first line: what it holds, the program that wrote
// it, the deck and its SHA-256, the component, a scale factor, and the source of its
// numbers (an in-process run at full precision, or a report's printed
// digits).
#pragma once

#include <string>

#include "kit/run/finished_run.h"

namespace synthoseis::kit {

// The first line of the text files, as a comment ("# " + ...).
std::string provenance_line(const FinishedRun& run, const std::string& holds);

}  // namespace synthoseis::kit
