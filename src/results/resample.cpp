/*
 * Brings a computed spectrum to the fixed number of rows of the output table. The period axis is
 * laid out first, then one of three paths fills the ordinates: block means when there are more
 * computed periods than rows, log-log interpolation when there are fewer, and a plain copy when
 * the counts agree. Target, spectrum and times of maximum take the same path, so a table row stays
 * consistent across them.
 */
#include "results/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "base/capacities.h"
#include "spectrum/log_interp.h"
#include "spectrum/spectrum_warnings.h"

namespace synthoseis {

namespace {

// Capacity of the interpolated-row scratch: one table.
constexpr std::size_t kTableCapacity = N_TABLE_PTS;

// A negative count becomes 0 instead of wrapping to a huge unsigned size, so the loops over it
// simply do not run.
std::size_t count_of(std::int32_t n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// Nearest integer, halves away from zero, of a block boundary; the boundaries
// stay within a few hundred.
std::int64_t nearest(double value) { return std::llround(value); }

// Row `row` (0-based) of a spectrum array in SV_SPECT's layout, as a positive
// series for the log-log interpolation.
void positive_row(std::span<const double> spectrum, std::size_t stride, std::size_t row,
                  std::size_t n, std::span<double> out) {
  for (std::size_t j = 0; j < n; ++j) {
    const double value = spectrum[j * stride + row];
    // Zero and negative ordinates have no logarithm, hence the floor.
    out[j] = value <= SMALLEST_LOG_ORDINATE ? SMALLEST_LOG_ORDINATE : value;
  }
}

}  // namespace

// The tables share the layout of the computed arrays: damping d of row i sits at i * stride + d.
// The leading dimension must therefore be at least N_DAMP_RATIOS, or neighbouring rows overwrite
// each other.
void RESAMPLE_SPECTRUM_TABLE(double T_TARGET_MIN, double T_TARGET_MAX, std::int32_t N_PERIODS_SPECT,
                             std::span<const double> PERIODS_SPECT, std::int32_t leading_dimension,
                             std::span<const double> SV_SPECT, std::span<const double> TIME_MAX_SPECT,
                             std::span<const double> SV_TARGET_SPECT, std::int32_t N_DAMP_RATIOS,
                             std::int32_t N_TABLE_PTS, std::span<double> PERIOD_TABLE,
                             std::span<double> SV_TABLE, std::span<double> TIME_MAX_TABLE,
                             std::span<double> SV_TARGET_TABLE, RunWarnings& warnings) {
  // Must come before the interpolation, which reads these periods. The block means keep them too:
  // only ordinates are averaged, not periods.
  LOGSPACE(T_TARGET_MIN, T_TARGET_MAX, PERIOD_TABLE, N_TABLE_PTS);

  const std::size_t np = count_of(N_PERIODS_SPECT);
  const std::size_t rows = count_of(N_TABLE_PTS);
  const std::size_t ndamp = count_of(N_DAMP_RATIOS);
  const std::size_t stride = count_of(leading_dimension);

  if (N_PERIODS_SPECT > N_TABLE_PTS) {
    // More computed periods than rows: each row is the mean of a block of
    // consecutive computed periods; the blocks cover every period once.
    const double r = static_cast<double>(N_PERIODS_SPECT) / static_cast<double>(N_TABLE_PTS);
    for (std::size_t i = 1; i <= rows; ++i) {
      // Each block starts one past the rounded end of the previous one, so none overlap. With 10
      // periods and 4 rows, r is 2.5 and the blocks are 1-3, 4-5, 6-8 and 9-10.
      const std::int64_t i1 = nearest(static_cast<double>(i - 1) * r) + 1;
      const std::int64_t i2 = std::min<std::int64_t>(nearest(static_cast<double>(i) * r),
                                                     N_PERIODS_SPECT);
      // Keeps the divisor at 1 or more: an empty block would give 0, not a division by zero.
      const std::int64_t count = std::max<std::int64_t>(i2 - i1 + 1, 1);
      const auto block_mean = [&](std::span<const double> series, std::size_t step,
                                  std::size_t row) {
        double sum = 0.0;
        for (std::int64_t j = i1; j <= i2; ++j) {
          sum += series[static_cast<std::size_t>(j - 1) * step + row];
        }
        return sum / static_cast<double>(count);
      };
      SV_TARGET_TABLE[i - 1] = block_mean(SV_TARGET_SPECT, 1, 0);
      for (std::size_t d = 0; d < ndamp; ++d) {
        SV_TABLE[(i - 1) * stride + d] = block_mean(SV_SPECT, stride, d);
        TIME_MAX_TABLE[(i - 1) * stride + d] = block_mean(TIME_MAX_SPECT, stride, d);
      }
    }
  } else if (N_PERIODS_SPECT < N_TABLE_PTS) {
    // Fewer computed periods than rows: log-log interpolation at the table
    // periods, which span exactly the computed range.
    if (np > static_cast<std::size_t>(MAX_SPECT_PTS) || rows > kTableCapacity) {
      // Checked before the fixed-size arrays below are filled, since a longer series would run
      // past their end.
      throw std::length_error("RESAMPLE_SPECTRUM_TABLE: series longer than its scratch");
    }
    std::array<double, MAX_SPECT_PTS> positive;
    std::array<double, kTableCapacity> interpolated;
    // The spans expose just the part in use; the rest of each array stays uninitialised.
    const std::span<double> positive_span(positive.data(), np);
    const std::span<double> interpolated_span(interpolated.data(), rows);

    positive_row(SV_TARGET_SPECT, 1, 0, np, positive_span);
    INTERPOLATE_LOG_LOG_REPORTED(N_PERIODS_SPECT, N_TABLE_PTS, PERIODS_SPECT, positive_span,
                                 PERIOD_TABLE, SV_TARGET_TABLE, warnings);
    // Both scratch rows are reused for each damping ratio and quantity, so a result has to be
    // copied out before the next interpolation overwrites it.
    for (std::size_t d = 0; d < ndamp; ++d) {
      positive_row(SV_SPECT, stride, d, np, positive_span);
      INTERPOLATE_LOG_LOG_REPORTED(N_PERIODS_SPECT, N_TABLE_PTS, PERIODS_SPECT, positive_span,
                                   PERIOD_TABLE, interpolated_span, warnings);
      // The interpolation writes a contiguous row, while the table holds one damping ratio's
      // values a stride apart.
      for (std::size_t i = 0; i < rows; ++i) SV_TABLE[i * stride + d] = interpolated[i];

      positive_row(TIME_MAX_SPECT, stride, d, np, positive_span);
      INTERPOLATE_LOG_LOG_REPORTED(N_PERIODS_SPECT, N_TABLE_PTS, PERIODS_SPECT, positive_span,
                                   PERIOD_TABLE, interpolated_span, warnings);
      for (std::size_t i = 0; i < rows; ++i) TIME_MAX_TABLE[i * stride + d] = interpolated[i];
    }
  } else {
    // Replaces the log-spaced periods set above with the computed ones, so each copied ordinate
    // stands beside its own period.
    std::copy_n(PERIODS_SPECT.begin(), np, PERIOD_TABLE.begin());
    std::copy_n(SV_TARGET_SPECT.begin(), np, SV_TARGET_TABLE.begin());
    for (std::size_t j = 0; j < np; ++j) {
      for (std::size_t d = 0; d < ndamp; ++d) {
        SV_TABLE[j * stride + d] = SV_SPECT[j * stride + d];
        TIME_MAX_TABLE[j * stride + d] = TIME_MAX_SPECT[j * stride + d];
      }
    }
  }
}

}  // namespace synthoseis
