/*
 * Turns the warning values of the spectrum and interpolation routines into report lines, passing
 * them to WRITE_WARNING with the caller's RunWarnings; a value with nothing to report writes no
 * line.
 */
#include "spectrum/spectrum_warnings.h"


namespace synthoseis {

void WRITE_EXTRAPOLATION_WARNING(const ExtrapolationWarning& warning, RunWarnings& kept) {
  if (!warning.attempted) return;
  // N is each array's own last index, so it can differ between X_OUT(N) and X_IN(N).
  WRITE_WARNING({{"WARNING (INTERPOLATE_LOG_LOG): EXTRAPOLATION ATTEMPTED."},
                 {"X_OUT(1)=", warning.X_OUT_FIRST, " X_IN(1)=", warning.X_IN_FIRST},
                 {"X_OUT(N)=", warning.X_OUT_LAST, " X_IN(N)=", warning.X_IN_LAST}},
                kept);
}

void WRITE_SPECT_WARNING(SpectWarning warning, RunWarnings& kept) {
  // An enumerator added to SpectWarning stays silent until it gets its own branch here.
  if (warning == SpectWarning::kNoSamples) {
    WRITE_WARNING({{"WARNING (SPECT): NUM_ACCG_PTS_SPECT IS 0, NO SPECTRUM COMPUTED."}}, kept);
  }
}

void INTERPOLATE_LOG_LOG_REPORTED(std::int32_t NUM_POINTS_IN, std::int32_t NUM_POINTS_OUT,
                                  std::span<const double> X_IN, std::span<const double> Y_VALS,
                                  std::span<const double> X_OUT, std::span<double> Y_OUT,
                                  RunWarnings& kept) {
  // The check takes only the abscissas and counts, so it needs no interpolated values; its outcome
  // does not keep the interpolation from running.
  WRITE_EXTRAPOLATION_WARNING(CHECK_EXTRAPOLATION(NUM_POINTS_IN, NUM_POINTS_OUT, X_IN, X_OUT), kept);
  INTERPOLATE_LOG_LOG(NUM_POINTS_IN, NUM_POINTS_OUT, X_IN, Y_VALS, X_OUT, Y_OUT);
}

}  // namespace synthoseis
