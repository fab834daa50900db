/*
 * Measures an acceleration history in two steps: first its response spectrum, which gives the peak
 * floor acceleration and the Housner intensity, then the motion itself, which gives the other
 * peaks, intensities and durations. Size limits are checked before either step. A limit, a stop
 * message and a RunStop caught here all end up in `refusal`, so a caller must read that field
 * before the values.
 */
#include "kit/run/motion_measures.h"

#include <cstdint>

#include "base/capacities.h"
#include "base/stop.h"
#include "kit/run/library_calls.h"
#include "report/report_stream.h"
#include "results/final_measures.h"
#include "results/intensity.h"
#include "spectrum/spectrum_warnings.h"

namespace synthoseis::kit {

// 301 points leave 300 equal logarithmic steps over three decades, each period about 1.023 times
// the one before.
std::vector<double> default_measure_periods() { return log_spaced(0.01, 10.0, 301); }

MotionMeasures motion_measures(std::span<const double> acc, double dt, double gravity,
                               std::span<const double> periods, double damping) {
  MotionMeasures result;
  // The program measures a single sample as no motion at all (its peak 0):
  // such a record is refused, not measured.
  if (acc.size() < 2) {
    result.refusal = acc.empty() ? "the record has no samples"
                                 : "the record has one sample: it has no duration to measure over";
    return result;
  }
  if (acc.size() > static_cast<std::size_t>(MAX_ACC_PTS)) {
    result.refusal = "the record has " + std::to_string(acc.size()) + " samples; the program measures at most " +
                     std::to_string(MAX_ACC_PTS) + " (MAX_ACC_PTS)";
    return result;
  }
  if (periods.size() > static_cast<std::size_t>(MAX_SPECT_PTS)) {
    result.refusal = std::to_string(periods.size()) + " periods; the program's spectra have at most " +
                     std::to_string(MAX_SPECT_PTS) + " (MAX_SPECT_PTS)";
    return result;
  }
  const auto n = static_cast<std::int32_t>(acc.size());
  const auto n_periods = static_cast<std::int32_t>(periods.size());
  const double damping_ratios[] = {damping};

  // The spectrum and its Housner intensity first, as the run measures its
  // final motion.
  SpectrumResult spectrum = response_spectrum(acc, dt, periods, damping_ratios);
  // response_spectrum hands back a stop as text, so it is tested here and not left to the catch
  // below; rows[0] is read only once this test has passed.
  if (!spectrum.stop_message.empty()) {
    result.refusal = spectrum.stop_message;
    return result;
  }
  result.warnings = spectrum.warnings;
  RunMeasures& m = result.measures;
  m.pfa = spectrum.pfa_max;
  m.pfa_period = spectrum.pfa_period;

  // The warnings' report lines are thrown away: the values are kept.
  ReportStream unused;
  try {
    ReportRedirect redirect(unused);
    WRITE_EXTRAPOLATION_WARNING(HOUSNER_INTENSITY(n_periods, periods, 1, spectrum.rows[0].sv, 1, m.housner),
                                result.warnings);

    result.velocity.resize(acc.size());
    result.displacement.resize(acc.size());
    std::vector<double> husid(acc.size());
    const FinalMeasures measured =
        MEASURE_FINAL_MOTION(n, acc, dt, gravity, result.velocity, result.displacement, husid);
    const MotionPeaks& peaks = measured.peaks;
    m.arias = measured.ARIAS_I;
    m.d5_95 = measured.D5_95;
    m.cav = measured.CAV;
    m.pga = peaks.PGA_FINAL;
    m.pga_time = peaks.T_PGA_FINAL;
    m.pgv = peaks.PGV;
    m.pgd = peaks.PGD;
    m.id_plus = peaks.ID_PLUS;
    m.id_minus = peaks.ID_MINUS;

    // Normalised before D5-75 is taken, because d5_75 is given the normalised curve and not the
    // raw one; D5-95 comes from MEASURE_FINAL_MOTION itself.
    result.husid = normalised_husid(husid);
    m.d5_75 = d5_75(result.husid, dt);
  } catch (const RunStop& stop) {
    // A stop here leaves what was already stored, such as the peak floor acceleration, in the
    // result; only `refusal` tells that the measures are incomplete.
    result.refusal = stop.message();
  }
  return result;
}

}  // namespace synthoseis::kit
