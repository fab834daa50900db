// The exit statuses of synthoseis-kit's commands.
#pragma once

namespace synthoseis::kit {

inline constexpr int kExitDone = 0;      // done, or the check passed
inline constexpr int kExitWarnings = 1;  // a check failed, warnings were given, or the system
                                         // refused a write, memory or a process
inline constexpr int kExitUnusable = 2;  // unusable input: named on standard error

}  // namespace synthoseis::kit
