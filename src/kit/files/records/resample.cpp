#include "kit/files/records/resample.h"

#include <cmath>

#include "kit/files/records/record_text.h"

namespace synthoseis::kit::records {

namespace {

// A part in 10^9 of a step: how close a new time must come to an old
// sample, or to the end of the record, to count as on it.
constexpr double kOnSample = 1e-9;

}  // namespace

Record resample_record(const Record& record, double dt, std::string& refusal) {
  refusal.clear();
  if (!(dt > 0) || !std::isfinite(dt)) {
    refusal = record.provenance.file + ": the resampling step " + detail::number_text(dt) +
              " is not a positive finite time step in seconds";
    return {};
  }
  Record resampled;
  resampled.time_step = dt;
  resampled.start_time = record.start_time;
  resampled.unit = record.unit;
  resampled.provenance = record.provenance;
  resampled.provenance.notes.push_back("resampled from " + detail::number_text(record.time_step) + " s to " +
                                       detail::number_text(dt) + " s by linear interpolation");
  const std::size_t n = record.samples_per_component();
  const double old_step = record.time_step;
  // The new samples: every k with k * dt within the last old sample's time.
  const double span = static_cast<double>(n > 0 ? n - 1 : 0) * old_step;
  const double last = std::floor(span / dt + kOnSample);
  const std::size_t count = n == 0 ? 0 : static_cast<std::size_t>(last) + 1;
  for (const Component& component : record.components) {
    Component out;
    out.name = component.name;
    out.samples.reserve(count);
    const std::vector<double>& x = component.samples;
    for (std::size_t k = 0; k < count; ++k) {
      // Where the new time falls among the old samples, in old steps.
      double position = static_cast<double>(k) * dt / old_step;
      const double nearest = std::round(position);
      if (std::fabs(position - nearest) <= kOnSample) position = nearest;
      std::size_t i = static_cast<std::size_t>(std::floor(position));
      if (i >= n - 1) {
        out.samples.push_back(x[n - 1]);
        continue;
      }
      const double fraction = position - static_cast<double>(i);
      const double rise = x[i + 1] - x[i];
      // Two samples of opposite signs near the largest double: their
      // difference overflows, their weighted sum does not.
      out.samples.push_back(fraction == 0       ? x[i]
                            : std::isfinite(rise) ? x[i] + fraction * rise
                                                  : (1 - fraction) * x[i] + fraction * x[i + 1]);
    }
    resampled.components.push_back(std::move(out));
  }
  return resampled;
}

}  // namespace synthoseis::kit::records
