#include "base/version.h"

// SYNTHOSEIS_VERSION, written by the build (cmake/describe_version.cmake).
#include "base/version_string.h"

namespace synthoseis {

std::string_view program_version() { return SYNTHOSEIS_VERSION; }

}  // namespace synthoseis
