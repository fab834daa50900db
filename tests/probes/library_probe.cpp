// A plain program that uses the numerical routines as a library, with no
// run, no deck and no report: it builds a motion, corrects its baseline,
// scales it to a peak, computes its response spectrum, its velocity and
// displacement, its intensity measures and Housner's intensity, and prints
// what it found, warnings included, in its own words on standard output.
// Linked without the driver; whatever a routine wrote into the report is
// flushed at the end and would show on standard output.
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/capacities.h"
#include "conditioning/baseline.h"
#include "conditioning/pga.h"
#include "report/report_stream.h"
#include "results/integrate.h"
#include "results/intensity.h"
#include "spectrum/log_interp.h"
#include "spectrum/response_spectrum.h"

using namespace synthoseis;

int main() {
  constexpr int n = 2001;
  constexpr double dt = 0.01;
  std::vector<double> acc(n);
  for (int i = 0; i < n; ++i) {
    const double t = i * dt;
    acc[i] = std::sin(2.0 * t) * std::exp(-0.2 * t) + 0.05;  // a decaying wave on an offset
  }

  CORRECT_BASELINE(n, acc, dt);
  std::vector<double> vel(n), disp(n);
  MotionPeaks peaks;
  INTEGRATE_MOTION(n, acc, vel, disp, dt, 9.81, peaks);
  std::printf("baseline: at rest at the end %s\n",
              std::fabs(vel[n - 1]) < 1.0e-12 && std::fabs(disp[n - 1]) < 1.0e-5 ? "yes" : "no");

  double pga_before = 0, t_pga_before = 0;
  const PgaWarning pga = ADJUST_PGA(n, acc, 2.0, pga_before, t_pga_before, dt, 0.5);
  double peak = 0;
  for (double a : acc) peak = std::fmax(peak, std::fabs(a));
  std::printf("pga: warning %s, peak %.1f\n",
              pga == PgaWarning::kNone ? "none" : "iteration limit", peak);

  // Periods 0.2 s to 2 s: Housner's band (0.1 s to 2.5 s) reaches beyond them.
  constexpr int n_periods = 40;
  std::vector<double> periods(n_periods);
  LOGSPACE(0.2, 2.0, periods, n_periods);
  const std::vector<double> damping{0.05};
  std::vector<double> sv(MAX_DAMP_VALS * MAX_SPECT_PTS), time_max(sv.size());
  double pfa = 0, pfa_period = 0;
  const SpectWarning spect = SPECT(MAX_DAMP_VALS, sv, time_max, pfa, pfa_period, acc, n, dt,
                                   periods, n_periods, damping, 1);
  const SpectWarning empty = SPECT(MAX_DAMP_VALS, sv, time_max, pfa, pfa_period, acc, 0, dt,
                                   periods, n_periods, damping, 1);
  std::printf("spectrum: warning %s, empty record warning %s\n",
              spect == SpectWarning::kNone ? "none" : "no samples",
              empty == SpectWarning::kNoSamples ? "no samples" : "none");

  SPECT(MAX_DAMP_VALS, sv, time_max, pfa, pfa_period, acc, n, dt, periods, n_periods, damping, 1);
  double hi = 0;
  const ExtrapolationWarning housner =
      HOUSNER_INTENSITY(n_periods, periods, MAX_DAMP_VALS, sv, 1, hi);
  std::printf("housner: extrapolated %s from %.3f s to %.3f s\n", housner.attempted ? "yes" : "no",
              housner.X_OUT_FIRST, housner.X_OUT_LAST);

  double arias = 0, d5_95 = 0, cav = 0;
  std::vector<double> husid(n);
  INTENSITY(n, acc, dt, 9.81, arias, d5_95, cav, husid);
  std::printf("intensity: arias %s, cav %s, husid ends at %s\n", arias > 0 ? "positive" : "zero",
              cav > 0 ? "positive" : "zero", husid[n - 1] > 0 ? "positive" : "zero");
  // Anything a routine had put into the report would come out here.
  FLUSH_REPORT();
  return 0;
}
