// The floating-point exception flags of the calling thread, carried from
// one thread to another. Work done on a helper thread raises its flags on
// that thread; the run's own thread takes them over, in the order the run
// would have raised them itself, so that the note written at a stop names
// exactly what a run on one thread names.
#pragma once

namespace synthoseis {

// Flags in the layout of the SSE control and status register: invalid
// 0x01, denormal operand 0x02, division by zero 0x04, overflow 0x08,
// underflow 0x10, precision 0x20. Those the x87 unit raised are folded in
// at the same places (the note reads the union of both).
struct FloatFlags {
  unsigned bits = 0;
};

// The flags raised on the calling thread so far, which are then lowered.
FloatFlags take_float_flags();

// Raises `flags` on the calling thread, beside those already raised.
void raise_float_flags(FloatFlags flags);

// Work whose flags are kept apart: while one lives, the calling thread's
// flags start lowered; flags() gives what was raised since, and the end of
// its life lowers those and raises again what was raised before it.
class SeparateFlags {
 public:
  SeparateFlags() : before_(take_float_flags()) {}
  ~SeparateFlags() {
    take_float_flags();
    raise_float_flags(before_);
  }
  SeparateFlags(const SeparateFlags&) = delete;
  SeparateFlags& operator=(const SeparateFlags&) = delete;

  // What the work has raised so far (and goes on being raised).
  FloatFlags flags() const;

 private:
  FloatFlags before_;
};

}  // namespace synthoseis
