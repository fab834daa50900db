// The floating-point environment of a run. The program's numbers are those
// of the environment a fresh process starts with: rounding to nearest,
// every exception masked, no flush-to-zero and no denormals-are-zero, and
// no exception flag raised (the note before a stop names the flags the run
// raised). A run in a process that computed before, or whose host changed
// the environment (a Python library built with fast-math start-up code
// turns on flush-to-zero), is run inside this guard.
#pragma once

#include <cfenv>

namespace synthoseis {

// Sets the fresh process's environment while alive, flags lowered; the
// caller's environment, flags included, is back when it ends.
class FreshFloatingPoint {
 public:
  FreshFloatingPoint();
  ~FreshFloatingPoint();
  FreshFloatingPoint(const FreshFloatingPoint&) = delete;
  FreshFloatingPoint& operator=(const FreshFloatingPoint&) = delete;

 private:
  std::fenv_t saved_;
  unsigned saved_control_;  // the SSE control and status register
};

}  // namespace synthoseis
