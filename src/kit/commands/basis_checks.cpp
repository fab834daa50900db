#include "kit/commands/basis_checks.h"

#include <cmath>
#include <cstdio>

#include "kit/files/export.h"

namespace synthoseis::kit {

namespace {

// A PGA more than 2 % away from the zero-period value is a wrong basis.
constexpr double kZeroPeriodTolerance = 0.02;

std::string shown(double value, int digits = 4) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

// "13.0 % below", "4.2 % above".
std::string departure(double value, double reference) {
  const double percent = 100.0 * (value / reference - 1.0);
  char text[64];
  std::snprintf(text, sizeof text, "%.1f %% %s", std::fabs(percent), percent < 0 ? "below" : "above");
  return text;
}

}  // namespace

std::vector<std::string> basis_warnings(const BasisInputs& in) {
  std::vector<std::string> warnings;
  if (!in.record_problem.empty()) {
    warnings.push_back("the design basis on " + in.record_problem + "; PGA_TARGET is checked against the target points instead");
  }
  const double pga = in.pga_target;
  const std::size_t n = std::min(in.target_periods.size(), in.target_sa.size());
  if (!(pga > 0) || !std::isfinite(pga) || n < 2) return warnings;
  const double T1 = in.target_periods[0], S1 = in.target_sa[0], T2 = in.target_periods[1], S2 = in.target_sa[1];
  if (!std::isfinite(S1) || !std::isfinite(S2) || !(S1 > 0) || !(T2 > T1)) return warnings;
  const std::string acc = (in.length_unit.empty() ? std::string("length unit") : in.length_unit) + "/s2";

  // Targets in g, PGA in the deck's unit: every spectrum reaches the PGA
  // somewhere, so a PGA above the whole target, with PGA/g near the
  // target's start, is the target written in g.
  std::size_t largest = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (in.target_sa[i] > in.target_sa[largest]) largest = i;
  }
  const double top = in.target_sa[largest];
  if (in.gravity > 1 && pga > top && pga / in.gravity > 0.25 * S1 && pga / in.gravity < 4 * S1) {
    warnings.push_back("the target values look written in g while PGA_TARGET = " + shown(pga, 7) + " " + acc +
                       " is in " + acc + ": the largest, " + shown(top) + " at " + shown(in.target_periods[largest]) +
                       " s, lies below the PGA; in " + acc + " the target values would be " + shown(in.gravity, 7) +
                       " times larger (the largest " + shown(top * in.gravity, 7) + ", the shortest-period one " +
                       shown(S1 * in.gravity, 7) + " instead of " + shown(S1) + ")");
    return warnings;
  }

  // The zero-period value the PGA should equal, and the band it may lie
  // in: exact for a recorded basis, else between the rising first segment
  // carried on to T = 0 and the shortest-period value.
  double meant = 0, low = 0, high = 0;
  std::string source;
  if (in.basis) {
    meant = low = high = in.basis->zero_period;
    source = in.basis->zero_period_symbol + " = " + shown(meant, 7) + " " + acc +
             ", the zero-period value of the deck's design basis (" + in.basis->description + ", deck line " +
             std::to_string(in.basis->line) + ")";
  } else {
    const double extrapolated = S1 - T1 * (S2 - S1) / (T2 - T1);
    if (!(S2 > S1) || !(extrapolated > 0)) return warnings;
    meant = low = extrapolated;
    high = S1;
    source = "the target's zero-period value, " + shown(meant, 7) + " " + acc + " (its first segment, from " +
             shown(S1) + " at " + shown(T1) + " s, carried on to T = 0)";
  }
  if (!(meant > 0)) return warnings;
  // A PGA written in g against targets in the deck's unit is the
  // explainer's PGA check's to name.
  if (in.gravity > 1 && pga * in.gravity > 0.5 * low && pga * in.gravity < 2 * high) return warnings;
  if (pga < low * (1 - kZeroPeriodTolerance) || pga > high * (1 + kZeroPeriodTolerance)) {
    warnings.push_back("PGA_TARGET = " + shown(pga, 7) + " " + acc + " lies " + departure(pga, meant) +
                       " " + source + "; it is probably meant to be " + shown(meant, 7) +
                       (in.basis ? std::string()
                                 : std::string(" (a design code's zero-period value: ag*S in EN 1998-1, 0.4*SDS in "
                                               "ASCE/SEI 7-16)")));
  }
  return warnings;
}

std::vector<std::string> basis_warnings(std::string_view deck_text, const PreparedDeck& prepared) {
  BasisInputs in;
  in.pga_target = prepared.deck.PGA_TARGET;
  in.gravity = prepared.deck.GRAV_ACCEL;
  in.length_unit = export_unit(prepared.deck).length;
  in.target_periods = prepared.target_periods;
  in.target_sa = prepared.target_sa;
  in.basis = recorded_basis(deck_text, &in.record_problem);
  return basis_warnings(in);
}

}  // namespace synthoseis::kit
