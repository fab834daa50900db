// The target points of a written deck: for a code spectrum, periods the
// program takes as given (never densified) and between which its log-log
// interpolation follows the spectrum; for a table, its own rows, checked
// against what the program accepts.
#pragma once

#include <string>
#include <vector>

#include "kit/target/target_values.h"

namespace synthoseis::kit::target {

// Periods from t_min to t_max: the corner periods, at least as many as the
// program takes as given (so that it does not densify them), equally
// spaced in the logarithm between corners, and more where the spectrum
// bends in log-log (its straight rise) until the interpolation follows it
// within a tenth of the 0.5 % promised.
std::vector<double> deck_periods(const codes::CodeSpectrum& spectrum, double t_min, double t_max);

// The table's rows above T = 0, checked against what the program accepts
// (`csv` names the file in refusals).
std::vector<double> table_periods(const Basis& basis, const std::string& csv);

}  // namespace synthoseis::kit::target
