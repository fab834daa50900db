/*
 * Evaluates a spectrum's chain of branches at a period, and holds the small helpers for number
 * text, refusals and parameter checks that spectrum builders call.
 */
#include "codes/code_spectrum.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace synthoseis::codes {

double spectral_value(const CodeSpectrum& spectrum, double period) {
  if (spectrum.branches.empty()) return 0;
  const Branch* branch = &spectrum.branches.back();
  for (const Branch& candidate : spectrum.branches) {
    // The strict comparison gives a period on a boundary to the branch that starts there; one at
    // or past the last `to` keeps the last branch, since longest_period is not consulted here.
    if (period < candidate.to) {
      branch = &candidate;
      break;
    }
  }
  if (branch->form == Branch::Form::straight) return branch->a + branch->b * period;
  // The code's own forms: a plateau, a/T and a/T^2, without a power.
  if (branch->b == 0) return branch->a;
  if (branch->b == -1) return branch->a / period;
  if (branch->b == -2) return branch->a / (period * period);
  return branch->a * std::pow(period, branch->b);
}

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

CodeResult refusal(std::string parameter, std::string reason) {
  CodeResult result;
  result.parameter = std::move(parameter);
  result.reason = std::move(reason);
  return result;
}

bool finite_positive(double value) { return std::isfinite(value) && value > 0; }

}  // namespace synthoseis::codes
