// EN 1998-1:2004 (Eurocode 8), the elastic response spectra of 3.2.2: the
// horizontal spectrum of 3.2.2.2 (Types 1 and 2, ground types A to E) and
// the vertical spectrum of 3.2.2.3. The values of Tables 3.2 to 3.4 are the
// recommended ones; a National Annex may choose others, which the
// parameters below can carry in their place.
#pragma once

#include <optional>

#include "codes/code_spectrum.h"

namespace synthoseis::codes {

// Soil factor and corner periods of the horizontal spectrum, per ground type.
struct Ec8GroundRow {
  char ground;
  double S, TB, TC, TD;  // -, s, s, s
  std::string_view clause;
};

inline constexpr Ec8GroundRow kEc8Type1Grounds[] = {
    {'A', 1.0, 0.15, 0.4, 2.0, "EN 1998-1:2004 Table 3.2"},
    {'B', 1.2, 0.15, 0.5, 2.0, "EN 1998-1:2004 Table 3.2"},
    {'C', 1.15, 0.20, 0.6, 2.0, "EN 1998-1:2004 Table 3.2"},
    {'D', 1.35, 0.20, 0.8, 2.0, "EN 1998-1:2004 Table 3.2"},
    {'E', 1.4, 0.15, 0.5, 2.0, "EN 1998-1:2004 Table 3.2"},
};

inline constexpr Ec8GroundRow kEc8Type2Grounds[] = {
    {'A', 1.0, 0.05, 0.25, 1.2, "EN 1998-1:2004 Table 3.3"},
    {'B', 1.35, 0.05, 0.25, 1.2, "EN 1998-1:2004 Table 3.3"},
    {'C', 1.5, 0.10, 0.25, 1.2, "EN 1998-1:2004 Table 3.3"},
    {'D', 1.8, 0.10, 0.30, 1.2, "EN 1998-1:2004 Table 3.3"},
    {'E', 1.6, 0.05, 0.25, 1.2, "EN 1998-1:2004 Table 3.3"},
};

// The vertical spectrum: avg/ag and corner periods, per spectrum type.
struct Ec8VerticalRow {
  int type;
  double avg_ratio, TB, TC, TD;  // -, s, s, s
  std::string_view clause;
};

inline constexpr Ec8VerticalRow kEc8VerticalRows[] = {
    {1, 0.90, 0.05, 0.15, 1.0, "EN 1998-1:2004 Table 3.4"},
    {2, 0.45, 0.05, 0.15, 1.0, "EN 1998-1:2004 Table 3.4"},
};

// Plateau amplifications: 2.5 horizontal (3.3), 3.0 vertical (3.9).
inline constexpr StandardNumber kEc8HorizontalAmplification{2.5, "EN 1998-1:2004 3.2.2.2(1)P, (3.2)-(3.5)"};
inline constexpr StandardNumber kEc8VerticalAmplification{3.0, "EN 1998-1:2004 3.2.2.3(1)P, (3.8)-(3.11)"};
// Damping correction eta = sqrt(10 / (5 + xi)), xi in percent, at least 0.55.
inline constexpr StandardNumber kEc8EtaNumerator{10.0, "EN 1998-1:2004 3.2.2.2(3), (3.6)"};
inline constexpr StandardNumber kEc8EtaReferenceDamping{5.0, "EN 1998-1:2004 3.2.2.2(3), (3.6)"};
inline constexpr StandardNumber kEc8EtaLowerBound{0.55, "EN 1998-1:2004 3.2.2.2(3), (3.6)"};
// Least duration of the stationary part of artificial accelerograms when no
// site-specific data are available [s].
inline constexpr StandardNumber kEc8MinStationaryDuration{10.0, "EN 1998-1:2004 3.2.3.1.2(3)"};
// The spectra of 3.2.2 are given up to 4 s; longer periods are the
// displacement spectrum of the informative Annex A [s].
inline constexpr StandardNumber kEc8LongestPeriod{4.0, "EN 1998-1:2004 3.2.2.1 note, Annex A"};

// Importance classes of buildings and their importance factors gamma_I:
// 1.0 for class II by definition, the recommended values for the others
// (a National Annex may choose its own, given as a number instead).
struct Ec8ImportanceClass {
  std::string_view name;
  double gamma_I;
  std::string_view clause;
};

inline constexpr Ec8ImportanceClass kEc8ImportanceClasses[] = {
    {"I", 0.8, "EN 1998-1:2004 4.2.5(5)P, note: recommended value"},
    {"II", 1.0, "EN 1998-1:2004 4.2.5(5)P"},
    {"III", 1.2, "EN 1998-1:2004 4.2.5(5)P, note: recommended value"},
    {"IV", 1.4, "EN 1998-1:2004 4.2.5(5)P, note: recommended value"},
};

// The class of the name (I, II, III or IV); nullptr for none.
const Ec8ImportanceClass* ec8_importance_class(std::string_view name);

enum class Ec8Direction { horizontal, vertical };

struct Ec8Parameters {
  int type = 1;  // 1 or 2
  char ground = 'A';  // A to E (the vertical spectrum does not use it)
  Ec8Direction direction = Ec8Direction::horizontal;
  // The reference peak ground acceleration on type A ground, in any unit
  // (the spectrum comes out in the same unit), and the importance factor:
  // ag = importance * agR (3.2.1(3)).
  double agR = 0;
  double importance = 1.0;
  double damping = 0.05;  // viscous damping ratio, fraction of critical
  // National choices in place of the recommended values of Tables 3.2 to 3.4.
  std::optional<double> S, TB, TC, TD, avg_ratio;
};

// eta of (3.6) for a damping ratio given as a fraction of critical.
double ec8_damping_correction(double damping);

CodeResult ec8_spectrum(const Ec8Parameters& parameters);

}  // namespace synthoseis::codes
