// The run driver: one batch run from the deck on standard input to the
// report on standard output.
#pragma once

#include <functional>
#include <istream>

namespace synthoseis {

struct DeckValues;
struct RunState;

// The storage capacities, tested in their fixed order after the target
// table: the first count above its bound stops the run.
void CHECK_CAPACITIES(const RunState& run);

// PERIODS_SPECT, the periods of every response spectrum of the run, with
// FREQ_SPECT, OMEGA_SPECT and the target pseudo-velocity SV_TARGET_SPECT on
// them (an extrapolation warning goes to the report).
void LAY_OUT_SPECTRUM_PERIODS(RunState& run);

// The threads the run uses: those SYNTHOSEIS_THREADS asks for, else as
// many as its spectra pay for (from the samples and periods of the deck)
// within the processors free now. Needs the spectrum periods.
int RUN_THREADS(const RunState& run);

// PRIMARY_DAMP_RATIO, the first of the deck's damping ratios, which every
// spectrum match of the run uses: the run stops when it is not above 0.
double PRIMARY_DAMPING(const DeckValues& deck);

// The run sequence, from reading the deck to the closing line, with the
// report going to the calling thread's report stream. A stop leaves it as
// RunStop and unreadable input as DeckReadError; the run state must be
// fresh (every number zero). It is its two halves, one after the other:
void RUN_SEQUENCE(std::istream& deck_input, RunState& run);

// The deck as the run takes it before its first synthesis: read, echoed,
// its target prepared and its spectrum periods laid out. `after_stage`,
// when given, is called after each of these stages (a program that keeps
// the report's sections apart takes them there).
void PREPARE_RUN(std::istream& deck_input, RunState& run, const std::function<void()>& after_stage = {});

// From the initial PSDF through both phases and the final motion's results
// to the closing line.
void SYNTHESIZE_AND_REPORT(RunState& run);

// A run whose first motion is given rather than synthesised (a recorded
// motion matched to the deck's target), after PREPARE_RUN. As
// SYNTHESIZE_AND_REPORT, with the sections of Phase 1 and of the overall
// best motion the caller's: when `adjust`, the initial PSDF and the
// synthesis grid, whose RMS period T_RMS is ADJUST_PGA's window; then
// `seed`, which puts the motion in ACC_BEST_PHASE1, sets the Phase 1
// result it stands for (MOTION_BEST, its fit, its peak before scaling) and
// writes its section; Phase 2 on it when `adjust`; the final motion's
// spectra and fit; `summary` in place of the overall best motion's
// section; the final motion's results and the closing line.
struct GivenMotion {
  std::function<void(RunState&)> seed;
  bool adjust = true;
  std::function<void(const RunState&)> summary;
};
void ADJUST_GIVEN_MOTION_AND_REPORT(RunState& run, const GivenMotion& motion);

// Runs the whole program and returns the process exit status.
int RUN_PROGRAM();

}  // namespace synthoseis
