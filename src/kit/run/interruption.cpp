/*
 * Holds one watched interruption per thread. Each scope saves the previous one and restores it, so
 * nested scopes must close in reverse order.
 */
#include "kit/run/interruption.h"

namespace synthoseis::kit {

namespace {

thread_local const Interruption* watched = nullptr;

}  // namespace

InterruptionScope::InterruptionScope(const Interruption& interruption) : previous_(watched) { watched = &interruption; }

InterruptionScope::~InterruptionScope() { watched = previous_; }

bool interruption_watched() { return watched != nullptr; }

void check_interruption() {
  if (watched != nullptr && watched->requested()) throw Interrupted();
}

}  // namespace synthoseis::kit
