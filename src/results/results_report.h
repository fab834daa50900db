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
