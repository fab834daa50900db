// Waiting in a test for something other threads do: yields until `done`
// says so, for ten seconds at most; false when it never did.
#pragma once

#include <chrono>
#include <thread>

namespace synthoseis::testing_support {

template <typename Done>
bool wait_until(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace synthoseis::testing_support
