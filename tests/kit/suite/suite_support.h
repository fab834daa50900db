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

inline fs::path member_folder(const fs::path& suite, int index) {
  char name[32];
  std::snprintf(name, sizeof name, "member-%04d", index);
  return suite / "members" / name;
}

}  // namespace kit_test
