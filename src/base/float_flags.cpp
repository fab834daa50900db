#include "base/float_flags.h"

#include <xmmintrin.h>

namespace synthoseis {

namespace {

constexpr unsigned kMxcsrFlags = 0x3Fu;

// The x87 status word's flags have the positions of the SSE ones.
unsigned x87_flags() {
  unsigned short status = 0;
  asm volatile("fnstsw %0" : "=m"(status));
  return status & kMxcsrFlags;
}

}  // namespace

FloatFlags take_float_flags() {
  const unsigned bits = (_mm_getcsr() & kMxcsrFlags) | x87_flags();
  if (bits != 0) {
    asm volatile("fnclex");
    _mm_setcsr(_mm_getcsr() & ~kMxcsrFlags);
  }
  return FloatFlags{bits};
}

void raise_float_flags(FloatFlags flags) {
  if (flags.bits != 0) _mm_setcsr(_mm_getcsr() | (flags.bits & kMxcsrFlags));
}

FloatFlags SeparateFlags::flags() const {
  return FloatFlags{(_mm_getcsr() & kMxcsrFlags) | x87_flags()};
}

}  // namespace synthoseis
