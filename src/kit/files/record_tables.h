// The measures and response spectra of recorded motions as tables, with
// the program's own routines (through kit/run): each component of one to
// three records, and for two horizontals their pair spectra.
//
// Every value is in the record's own units: accelerations in its unit (g,
// cm/s2, ...), velocities and lengths in the length its unit is per second
// squared of (cm/s and cm for a record in cm/s2), and, for a record in g,
// in m/s and m with 1 g = 9.80665 m/s2, standard gravity, which is a
// definition (3rd CGPM, 1901). Nothing here reads a file.
#pragma once

#include <string>
#include <vector>

#include "kit/files/records/record.h"
#include "kit/run/motion_measures.h"

namespace synthoseis::kit {

// One component of a record as the tables name it: by its file's name
// (folders left out), followed by ":" and the component's name for a file
// of several ("accel_ts.bbp:NS").
struct RecordComponent {
  std::string label;
  std::string file, component;
  std::vector<double> samples;  // in the record's unit
  double time_step = 0;
  records::AccelerationUnit unit = records::AccelerationUnit::g;
};

// Every component of the records, in their order.
std::vector<RecordComponent> record_components(const std::vector<records::Record>& records);

// The measures of a component in its own units (above): the program's
// routines on its samples, with the Arias intensity's gravity 9.80665 m/s2
// in the record's unit, and the Housner intensity from the spectrum at
// default_measure_periods() for `damping`.
MotionMeasures record_measures(const RecordComponent& component, double damping);

// The table of measures: a header row, then one row per component (its
// label, samples, step, units, then every measure a record has, each in
// the unit its column names).
std::string record_measures_csv(const std::vector<RecordComponent>& components,
                                const std::vector<MotionMeasures>& measures);

// The spectra of one to three components at the periods and damping
// ratios: each component's pseudo-acceleration and pseudo-velocity and,
// for two or three components, the first two taken as the horizontals of
// a pair: their geometric mean, SRSS, RotD50 and RotD100.
struct RecordSpectra {
  std::vector<double> periods, damping;
  // [damping][component][period]
  std::vector<std::vector<std::vector<double>>> psa, psv;
  bool pair = false;
  // [damping][period], pseudo-accelerations in the horizontals' unit.
  std::vector<std::vector<double>> geometric_mean, srss, rotd50, rotd100;
  std::vector<std::string> warnings;  // what SPECT had to say, once
  std::vector<std::string> notes;     // what was done to pair the horizontals
};

// Two horizontals recorded together brought to one length: zeros after the
// shorter one's last sample, the ground at rest after its end, as the
// response spectrum takes the ground after a record's last sample. ""
// when they are of one length, else the note saying what was done.
std::string same_length(const std::string& first_name, std::vector<double>& first, const std::string& second_name,
                        std::vector<double>& second, double dt);

// "" and the spectra, or why they cannot be computed: more than three
// components; horizontals of different steps or units for a pair.
std::string record_spectra(const std::vector<RecordComponent>& components, const std::vector<double>& periods,
                           const std::vector<double>& damping, RecordSpectra& spectra);

// The spectra as a table: a header row (period, frequency, then for every
// damping ratio each component's PSA and PSV and the pair's GM, SRSS,
// RotD50 and RotD100), then one row per period, every value exact.
std::string record_spectra_csv(const std::vector<RecordComponent>& components, const RecordSpectra& spectra);

}  // namespace synthoseis::kit
