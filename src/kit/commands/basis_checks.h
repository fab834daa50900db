// Cross-checks of a deck's basis that a report does not show: a target PGA
// away from the target's own zero-period value (the classic ag for ag*S),
// and target values and PGA written in different units (targets in g with
// a PGA in m/s2). The zero-period value is the one of the design basis a
// `target`-written deck records, or else the target's first segment
// carried straight on to T = 0 when that segment rises.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/run/library_calls.h"
#include "kit/target/target_deck.h"

namespace synthoseis::kit {

struct BasisInputs {
  double pga_target = 0;
  double gravity = 0;                                // in the deck's acceleration unit
  std::string length_unit;                           // "m"; "" when the deck's unit is blank
  std::span<const double> target_periods, target_sa; // the working target, pseudo-accelerations
  std::optional<RecordedBasis> basis;                // the deck's recorded design basis
  std::string record_problem;                        // why a record in the deck cannot be read
};

// The warnings, one line each. A PGA written in g against targets in the
// deck's unit gets none here: the explainer's own check on the PGA names it.
std::vector<std::string> basis_warnings(const BasisInputs& inputs);

// The same for a deck and what the program made of it.
std::vector<std::string> basis_warnings(std::string_view deck_text, const PreparedDeck& prepared);

}  // namespace synthoseis::kit
