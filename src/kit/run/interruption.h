// A request, from another thread, to stop a long computation of the
// companion early: Python's Ctrl-C while a run, a match or a spectrum of
// many periods computes. The thread doing the work opens a scope with the
// interruption it obeys; the run's report stream checks it at every flush
// point (after each motion, sweep and section) and the spectra between
// groups of periods, so that the work ends within one of them. Nothing is
// checked where no scope is open: the command line runs as before.
#pragma once

#include <atomic>
#include <stdexcept>

namespace synthoseis::kit {

class Interruption {
 public:
  void request() { requested_.store(true, std::memory_order_relaxed); }
  bool requested() const { return requested_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> requested_{false};
};

// What the work raises when it sees the request; the caller that opened
// the scope turns it into its own way of saying so (KeyboardInterrupt).
class Interrupted : public std::runtime_error {
 public:
  Interrupted() : std::runtime_error("interrupted") {}
};

// While alive, the calling thread's work obeys `interruption`.
class InterruptionScope {
 public:
  explicit InterruptionScope(const Interruption& interruption);
  InterruptionScope(const InterruptionScope&) = delete;
  InterruptionScope& operator=(const InterruptionScope&) = delete;
  ~InterruptionScope();

 private:
  const Interruption* previous_;
};

// True when the calling thread's work is in a scope.
bool interruption_watched();

// Raises Interrupted when the calling thread's scope has been asked to
// stop; nothing otherwise.
void check_interruption();

}  // namespace synthoseis::kit
