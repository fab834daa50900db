// The measures of a run's final motion, described once: peak values,
// intensity measures and durations, each with its key, its title, its unit
// and how it scales when the motion is multiplied by a uniform factor.
// run.json (written and read), the Python module, a suite's records.csv and
// the check's JSON, the run's page and its scaling all iterate this table:
// a new measure is one row here and its value in RunMeasures.
#pragma once

#include <span>
#include <string_view>

namespace synthoseis::kit {

// Peak values and intensity measures of the final motion, in the deck's
// units (lengths in its unit, times in s, periods in s).
struct RunMeasures {
  double pga = 0, pga_time = 0;                        // final PGA and its time
  double pga_before_scaling = 0, pga_before_scaling_time = 0;  // Phase 1's motion before scaling
  double pgv = 0, pgd = 0;
  double pfa = 0, pfa_period = 0;                      // peak floor acceleration, primary damping
  double arias = 0, id_plus = 0, id_minus = 0;         // Arias intensity, destructive potentials
  double cav = 0, housner = 0;                         // CAV, Housner intensity
  double d5_95 = 0, d5_75 = 0;                         // significant durations [s]
};

// A measure's unit, in the deck's length unit: an acceleration (unit/s2),
// a velocity or a quantity in unit/s (the Arias intensity, the CAV), a
// length, or seconds (times, periods, durations).
enum class MeasureUnit { acceleration, velocity, length, seconds };

// What a uniform factor of the motion does to the measure: multiplies it
// (peaks, spectral values), multiplies it by its square (intensities of
// the squared acceleration), or leaves it (times and durations).
enum class MeasureScaling { linear, squared, none };

struct Measure {
  std::string_view key;         // "PGA time": run.json, Python, records.csv, the check's JSON
  std::string_view former_key;  // its key in run.json of format 1 ("pga_time")
  std::string_view title;       // the run page's summary row ("at time" after the PGA)
  MeasureUnit unit;
  MeasureScaling scaling;
  double RunMeasures::*value;
  bool of_any_record;  // false: a run's alone (Phase 1's motion before scaling)
  bool in_records;     // a column of a suite's table of records
  int page_table;      // the run page's summary table: 0 peaks, 1 intensities and durations
};

// In the order run.json, the page and Python give them.
std::span<const Measure> measure_table();

// The measure of the key (current or former); nullptr for none.
const Measure* find_measure(std::string_view key);

// The measures with every value multiplied as a uniform factor of the
// motion multiplies it.
RunMeasures scaled_measures(const RunMeasures& measures, double factor);

}  // namespace synthoseis::kit
