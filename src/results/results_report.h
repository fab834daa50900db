// The closing sections of the report: the overall best ground motion with
// its match metrics before and after the time-domain adjustment, its peak
// and intensity values, the normalized Husid plot, the response spectrum
// tables for every damping ratio and the full time history.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "results/integrate.h"
#include "synthesis/match_metrics.h"

namespace synthoseis {

// The labels of the labelled lines of these sections, their dot leaders
// included, as the writers below print them; a program reading a report
// back finds the values by them (label_words gives a label without its
// leader).
namespace result_labels {
inline constexpr std::string_view MOTION_BEST = "RESULTS FOR GENERATED GROUND MOTION NUMBER ..";
inline constexpr std::string_view ITERATION_BEST = "SELECTED FROM FREQUENCY-DOMAIN ITERATION ....";
inline constexpr std::string_view SEED_BEST = "USING INITIAL RANDOM SEED ...................";
inline constexpr std::string_view PGA_FINAL = "PEAK GROUND ACCELERATION (FINAL) ............";
inline constexpr std::string_view PGA_BEFORE_SCALE = "PEAK GROUND ACCELERATION (BEFORE SCALE) .....";
inline constexpr std::string_view AT_TIME = "AT TIME .....................................";
inline constexpr std::string_view PGV = "MAXIMUM GROUND VELOCITY .....................";
inline constexpr std::string_view PGD = "MAXIMUM GROUND DISPLACEMENT .................";
inline constexpr std::string_view PFA = "MAXIMUM PEAK FLOOR ACCELERATION (PFA) .......";
inline constexpr std::string_view PFA_PERIOD = "OCCURRING AT PERIOD .........................";
inline constexpr std::string_view ARIAS = "ARIAS INTENSITY (IA) ........................";
inline constexpr std::string_view ID_PLUS = "  DESTRUCTIVE POTENTIAL (ID+) ...............";
inline constexpr std::string_view ID_MINUS = "  DESTRUCTIVE POTENTIAL (ID-) ...............";
inline constexpr std::string_view CAV = "CUMULATIVE ABSOLUTE VELOCITY (CAV) ..........";
inline constexpr std::string_view HOUSNER = "HOUSNER INTENSITY (HI) ......................";
inline constexpr std::string_view D5_95 = "SIGNIFICANT DURATION (D5-95) ................";
inline constexpr std::string_view HISTORY_POINTS = "NUMBER OF POINTS IN TIME HISTORY ............";
inline constexpr std::string_view TIME_INCREMENT = "TIME INCREMENT ..............................";
}  // namespace result_labels

// A row of the primary damping table: #, period, frequency, target and
// computed pseudo-velocity, their difference in percent, spectral
// displacement and acceleration, time of the peak. The difference's F6.1
// field follows the computed value's with no blank between them, so a
// reader splits the row at its fields' ends (the columns after which
// each field ends), not at blanks.
inline constexpr std::string_view PRIMARY_TABLE_ROW =
    "(I4, F10.5, F9.2, 2(1X,G12.5), F6.1, 2(2X,G12.5), 1X, F8.3)";
inline constexpr int PRIMARY_TABLE_FIELD_ENDS[] = {4, 14, 23, 36, 49, 55, 69, 83, 92};

// A label's words, without its leading blanks and its dot leader.
constexpr std::string_view label_words(std::string_view label) {
  const std::size_t first = label.find_first_not_of(' ');
  label.remove_prefix(first == std::string_view::npos ? label.size() : first);
  const std::size_t leader = label.find(" ..");
  return leader == std::string_view::npos ? label : label.substr(0, leader);
}

// The 20-character unit labels built from the deck's unit of length.
struct UnitLabels {
  std::string_view UNIT_DISP, UNIT_VEL, UNIT_ACC, UNIT_ARIAS;
};

struct OverallBestSection {
  std::int32_t MOTION_BEST = 0, ITER_BEST_PHASE1 = 0, SEED_BEST = 0;
  MatchResult RESULT_AFTER_PHASE1;  // its DIFF_EQUIV is not used
  double EQUIV_AFTER_PHASE1 = 0;
  bool time_domain_adjustment_ran = false;  // MAX_STATES >= 1
  MatchResult RESULT_FINAL;
};

// The "OVERALL BEST GROUND MOTION" banner and metrics; flushes the report.
void WRITE_OVERALL_BEST(const OverallBestSection& section);

struct MeasuresBlock {
  MotionPeaks peaks;
  double PGA_BEFORE_PHASE1 = 0, T_PGA_BEFORE_PHASE1 = 0;
  double PFA_MAX = 0, PFA_PERIOD = 0;
  double ARIAS_I = 0, CAV = 0, HI = 0, D5_95 = 0;
};

// Peak values and intensity measures; flushes the report.
void WRITE_MEASURES(const MeasuresBlock& block, const UnitLabels& units);

// Heading, unit line and, when the Husid total exceeds 1e-12, one row per
// sample of the normalized series.
void WRITE_HUSID_PLOT(std::int32_t N, double DT, std::span<const double> HUSID);

// The primary damping table and one table per secondary damping ratio, from
// the resampled spectra (element (d, i) at [(i-1)*leading_dimension + d-1]).
void WRITE_SPECTRUM_TABLES(std::int32_t N_DAMP_RATIOS, std::span<const double> DAMP_RATIOS,
                           std::int32_t N_TABLE_PTS, std::span<const double> PERIOD_TABLE,
                           std::span<const double> SV_TARGET_TABLE, std::int32_t leading_dimension,
                           std::span<const double> SV_TABLE, std::span<const double> TIME_MAX_TABLE,
                           const UnitLabels& units);

// Point count, time step, duration and one row per sample of displacement,
// velocity and acceleration.
void WRITE_TIME_HISTORY(std::int32_t N, double DT_SIGNAL, double DURATION_SIGNAL,
                        std::span<const double> DISP, std::span<const double> VEL,
                        std::span<const double> ACC, const UnitLabels& units);

}  // namespace synthoseis
