// Small decks and suite folders for the suite tests.
#pragma once

#include <string>

#include "kit/kit_runs.h"

namespace kit_test {

// The suites' deck: the small deck of 2 s.
struct SuiteDeck : SmallDeck {
  SuiteDeck() {
    title = "SUITE TEST DECK";
    duration = "2.0";
  }
};

// What `suite run` of the suites' deck ends with: its members warn that the
// Housner intensity (0.1 to 2.5 s) reaches beyond the deck's 2 s
// (INTERPOLATE_LOG_LOG), and a suite with warnings ends with status 1.
inline constexpr int kSuiteDeckRunStatus = 1;

inline fs::path member_folder(const fs::path& suite, int index) {
  char name[32];
  std::snprintf(name, sizeof name, "member-%04d", index);
  return suite / "members" / name;
}

}  // namespace kit_test
