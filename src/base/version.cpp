#include "base/version.h"

namespace synthoseis {

std::string_view program_version() { return SYNTHOSEIS_VERSION; }

}  // namespace synthoseis
