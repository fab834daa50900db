// What the code spectra's tests share: a spectral value against one worked
// by hand, to a relative tolerance (the branches are evaluated in another
// order than the hand formula, so the last bits may differ).
#pragma once

#include <gtest/gtest.h>

#include <cmath>

namespace synthoseis::codes {

inline ::testing::AssertionResult near_relative(double actual, double expected, double tolerance = 1e-12) {
  if (std::fabs(actual - expected) <= tolerance * std::fabs(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " differs from " << expected;
}

// A period and the value worked by hand there, with the branch it is on.
struct BranchValue {
  double period, value;
  const char* where;
};

}  // namespace synthoseis::codes
