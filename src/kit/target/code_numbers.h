// Numbers of the design codes that other parts of the companion judge by
// (a suite's acceptance rules), taken from their one home in codes/ with
// their clauses.
#pragma once

#include "codes/en1998_1.h"

namespace synthoseis::kit {

// EN 1998-1: the least duration of the stationary part of an artificial
// accelerogram [s], with its clause.
inline constexpr codes::StandardNumber kEc8LeastStationaryDuration = codes::kEc8MinStationaryDuration;

}  // namespace synthoseis::kit
