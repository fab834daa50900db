/*
 * Holds a constant table that ties each measure's names, unit and scaling rule to its field in
 * RunMeasures through a member pointer. Lookup and scaling both walk that table, so neither names
 * a field itself. The span and pointers handed out refer to static storage and stay valid for the
 * whole program.
 */
#include "kit/run/measures.h"

namespace synthoseis::kit {

namespace {

using enum MeasureUnit;
using enum MeasureScaling;
using M = RunMeasures;

// Keys must be distinct, as the search returns the first match. Titles need not be: an "at time"
// row relies on the row of its peak standing just before it.
constexpr Measure kMeasures[] = {
    {"PGA", "pga", "Peak ground acceleration (final)", acceleration, linear, &M::pga, true, true, 0},
    {"PGA time", "pga_time", "at time", seconds, none, &M::pga_time, true, false, 0},
    {"PGA before scaling", "pga_before_scaling", "Peak ground acceleration (before scaling)", acceleration, linear,
     &M::pga_before_scaling, false, false, 0},
    {"PGA before scaling time", "pga_before_scaling_time", "at time", seconds, none, &M::pga_before_scaling_time,
     false, false, 0},
    {"PGV", "pgv", "Peak ground velocity", velocity, linear, &M::pgv, true, true, 0},
    {"PGD", "pgd", "Peak ground displacement", length, linear, &M::pgd, true, true, 0},
    {"PFA", "pfa", "Peak floor acceleration (PFA)", acceleration, linear, &M::pfa, true, false, 0},
    {"PFA period", "pfa_period", "at period", seconds, none, &M::pfa_period, true, false, 0},
    {"Arias", "arias", "Arias intensity (IA)", velocity, squared, &M::arias, true, true, 1},
    {"ID+", "id_plus", "Destructive potential (ID+)", velocity, squared, &M::id_plus, true, false, 1},
    {"ID-", "id_minus", "Destructive potential (ID-)", velocity, squared, &M::id_minus, true, false, 1},
    {"CAV", "cav", "Cumulative absolute velocity (CAV)", velocity, linear, &M::cav, true, true, 1},
    // The Housner intensity integrates the pseudo-velocity: a length.
    {"Housner", "housner", "Housner intensity (HI)", length, linear, &M::housner, true, false, 1},
    {"D5-95", "d5_95", "Significant duration D5-95", seconds, none, &M::d5_95, true, true, 1},
    {"D5-75", "d5_75", "Significant duration D5-75", seconds, none, &M::d5_75, true, true, 1},
};

}  // namespace

std::span<const Measure> measure_table() { return kMeasures; }

const Measure* find_measure(std::string_view key) {
  for (const Measure& measure : kMeasures) {
    if (measure.key == key || measure.former_key == key) return &measure;
  }
  return nullptr;
}

RunMeasures scaled_measures(const RunMeasures& measures, double factor) {
  RunMeasures scaled = measures;
  for (const Measure& measure : kMeasures) {
    // The member pointer picks the field in the copy, so the caller's measures stay as they were.
    // With a factor of 2, a PGA of 0.3 becomes 0.6, an Arias intensity of 1.5 becomes 6 and a
    // duration of 8 s stays 8 s.
    double& value = scaled.*measure.value;
    if (measure.scaling == MeasureScaling::linear) value *= factor;
    if (measure.scaling == MeasureScaling::squared) value *= factor * factor;
  }
  return scaled;
}

}  // namespace synthoseis::kit
