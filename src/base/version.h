// The version of the programs, the same for synthoseis and synthoseis-kit:
// the project version, with the source tree's description when it was
// built from a git checkout. Every file the companion writes carries it, so
// that a result can be traced to the program that made it.
#pragma once

#include <string_view>

namespace synthoseis {

std::string_view program_version();

}  // namespace synthoseis
