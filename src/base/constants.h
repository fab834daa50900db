// Constants shared by every formula of the program.
#pragma once

namespace synthoseis {

// 2*pi and pi as the doubles every formula of the program uses.
inline constexpr double TWO_PI = 6.283185307179586;
inline constexpr double PI = 3.141592653589793;

}  // namespace synthoseis
