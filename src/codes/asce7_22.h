// ASCE/SEI 7-22, the multi-period design and MCER response spectra: given
// as ordinates (in g) at the 22 periods from 0 to 10 s, as the USGS
// design-maps service gives them for a site, site class and risk category.
// The spectrum follows the points: a straight piece from the ordinate at
// T = 0 to the first period above it, then, between points, either straight
// lines in log-log (powers of the period, the default) or straight lines in
// the period; nothing beyond the last point. The MCER spectrum, when only
// the design spectrum is given, is 1.5 times it.
//
// The interpolation between the points is the practice of the standard's
// users, not confirmed against the standard's text; it is an option.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "codes/code_spectrum.h"

namespace synthoseis::codes {

// The periods [s] at which the multi-period spectra are given.
inline constexpr double kAsce722Periods[] = {0,   0.01, 0.02, 0.03, 0.05, 0.075, 0.1, 0.15, 0.2, 0.25, 0.3,
                                             0.4, 0.5,  0.75, 1,    1.5,  2,     3,   4,    5,   7.5,  10};
inline constexpr std::string_view kAsce722PeriodsClause =
    "ASCE/SEI 7-22 multi-period spectra, the 22 periods of the USGS design-maps service "
    "(clause not confirmed against the standard's text)";
// The MCER spectrum is 1.5 times the design spectrum (the design spectrum
// is 2/3 of the MCER, as in 7-16 11.4.5).
inline constexpr StandardNumber kAsce722MceFactor{
    1.5, "ASCE/SEI 7-22 design spectrum = 2/3 MCER (clause not confirmed against the standard's text)"};
// The spectra are 5 % damped.
inline constexpr StandardNumber kAsce722Damping{
    0.05, "ASCE/SEI 7-22 5 %-damped spectra (clause not confirmed against the standard's text)"};
inline constexpr std::string_view kAsce722InterpolationClause =
    "between the points of the multi-period spectrum (the users' practice; not confirmed against the standard's text)";
inline constexpr std::string_view kAsce722LongestPeriodClause =
    "ASCE/SEI 7-22 multi-period spectrum: its last period; nothing is carried beyond it";

// A spectrum given at points: periods [s] and ordinates [g].
struct SpectrumPoints {
  std::vector<double> periods, ordinates;
};

// Why points are not a multi-period spectrum: the array and the index at
// fault (no index: the array as a whole), or nothing.
struct PointsFault {
  std::string reason;
  std::string array;  // "periods" or "ordinates"
  std::optional<std::size_t> index;
  bool ok() const { return reason.empty(); }
};

// The points checked: as many periods as ordinates, at least two points,
// the first at T = 0, periods increasing, every number finite and every
// ordinate above 0.
PointsFault multi_period_points_fault(const SpectrumPoints& points);

enum class PointInterpolation { log_log, linear };

struct Asce722Parameters {
  SpectrumPoints design;               // the multi-period design spectrum
  std::optional<SpectrumPoints> mcer;  // the multi-period MCER spectrum, when given
  bool mce = false;                    // the MCER spectrum instead of the design spectrum
  PointInterpolation interpolation = PointInterpolation::log_log;
};

// Values in g. A refusal names "design-spectrum" or "mcer-spectrum".
CodeResult asce7_22_spectrum(const Asce722Parameters& parameters);

}  // namespace synthoseis::codes
