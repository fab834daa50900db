/*
 * Computes the measures and response spectra of recorded components and writes both as CSV tables.
 * record_components flattens the records into one list, from which record_measures and
 * record_spectra work. Accelerations stay in the record's own unit, while velocities and lengths
 * are converted to its length unit. The CSV writers match results to components by position, so
 * they must be given the same list, in the same order, as the calculation.
 */
#include "kit/files/record_tables.h"

#include <filesystem>

#include "kit/files/quoting.h"
#include "kit/files/spectra.h"
#include "kit/run/library_calls.h"
#include "kit/run/measures.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

namespace {

using records::AccelerationUnit;

// The unit of a column for a component: its acceleration unit, or the
// length it is per second squared of, per second or alone.
std::string unit_of(AccelerationUnit unit, MeasureUnit kind) {
  // There is no default case, so a compiler can warn when MeasureUnit gains a value; seconds
  // leaves the switch for the return below.
  switch (kind) {
    case MeasureUnit::acceleration: return records::unit_name(unit);
    case MeasureUnit::velocity: return std::string(records::length_of(unit)) + "/s";
    case MeasureUnit::length: return records::length_of(unit);
    case MeasureUnit::seconds: break;
  }
  return "s";
}

// A measure of the record's samples in its own unit given in the column's
// unit: velocities and lengths of a record in g become m/s and m.
double in_column_unit(double value, AccelerationUnit unit, MeasureUnit kind) {
  // The samples' unit times seconds is not yet a velocity unit for g: 0.05 g s times 9.80665 gives
  // about 0.49 m/s.
  if (kind == MeasureUnit::velocity || kind == MeasureUnit::length) {
    return value * records::length_per_second_squared(unit);
  }
  return value;
}

// Fields are written as they come, so text that may hold a comma or quote has to pass through
// csv_field first. An empty list writes nothing, not even a line end.
void append_row(std::string& out, const std::vector<std::string>& fields) {
  for (std::size_t k = 0; k < fields.size(); ++k) {
    out += fields[k];
    out += k + 1 < fields.size() ? ',' : '\n';
  }
}

// Takes damping as a fraction: 0.05 gives 5% and 0.025 gives 2.5%.
std::string percent(double damping) { return formatted("%g", damping * 100.0) + "%"; }

}  // namespace

// Pads the shorter vector in place and returns the note about it, or "" when the lengths already
// agree. With 2990 and 3000 samples at 0.01 s, the first gains 10 zeros and the note says 0.1 s.
std::string same_length(const std::string& first_name, std::vector<double>& first, const std::string& second_name,
                        std::vector<double>& second, double dt) {
  if (first.size() == second.size()) return "";
  const bool first_shorter = first.size() < second.size();
  std::vector<double>& shorter = first_shorter ? first : second;
  const std::size_t extra = (first_shorter ? second : first).size() - shorter.size();
  shorter.resize(shorter.size() + extra, 0.0);
  return (first_shorter ? first_name : second_name) + " ends " + std::to_string(extra) + " sample" +
         (extra == 1 ? "" : "s") + " (" + formatted("%g", static_cast<double>(extra) * dt) + " s) before " +
         (first_shorter ? second_name : first_name) + ": the pair takes the ground at rest after its end";
}

std::vector<RecordComponent> record_components(const std::vector<records::Record>& records) {
  std::vector<RecordComponent> components;
  for (const records::Record& record : records) {
    const std::string file = std::filesystem::path(record.provenance.file).filename().string();
    for (const records::Component& one : record.components) {
      RecordComponent component;
      component.file = file;
      component.component = one.name;
      // The component name is added only where the file name alone would not tell the columns
      // apart.
      component.label = record.components.size() > 1 ? file + ":" + one.name : file;
      component.samples = one.samples;
      component.time_step = record.time_step;
      component.unit = record.unit;
      components.push_back(std::move(component));
    }
  }
  return components;
}

MotionMeasures record_measures(const RecordComponent& component, double damping) {
  // Standard gravity in the record's unit: 1 for g, 980.665 for cm/s2.
  const double gravity =
      component.unit == AccelerationUnit::g
          ? 1.0
          : records::kStandardGravity / records::metres_per_second_squared(component.unit, records::kStandardGravity);
  MotionMeasures measured =
      motion_measures(component.samples, component.time_step, gravity, default_measure_periods(), damping);
  for (const Measure& measure : measure_table()) {
    // A reference into the result through a pointer to member, so the conversion happens in place.
    // It covers the whole table, including measures the CSV leaves out, and must run only once,
    // since a second pass would scale velocities and lengths again.
    double& value = measured.measures.*measure.value;
    value = in_column_unit(value, component.unit, measure.unit);
  }
  return measured;
}

std::string record_measures_csv(const std::vector<RecordComponent>& components,
                                const std::vector<MotionMeasures>& measures) {
  std::string out;
  std::vector<std::string> header = {"record", "component", "samples", "time step [s]", "acceleration unit",
                                     "length unit"};
  for (const Measure& measure : measure_table()) {
    // The rows below skip the same measures; if the two tests differed, values would stand under
    // the wrong headings.
    if (!measure.of_any_record) continue;
    // Indexed by the numeric value of MeasureUnit, so the order here must follow the enum. The
    // texts name no actual unit because rows may differ in theirs; each row states its own in its
    // fifth and sixth fields.
    const char* kinds[] = {"[acceleration unit]", "[length unit/s]", "[length unit]", "[s]"};
    header.push_back(csv_field(std::string(measure.key) + " " + kinds[static_cast<int>(measure.unit)]));
  }
  append_row(out, header);
  for (std::size_t c = 0; c < components.size(); ++c) {
    const RecordComponent& component = components[c];
    std::vector<std::string> row = {csv_field(component.file), csv_field(component.component),
                                    std::to_string(component.samples.size()), exact_text(component.time_step),
                                    records::unit_name(component.unit), records::length_of(component.unit)};
    for (const Measure& measure : measure_table()) {
      // measures needs an entry for each component, at the same index.
      if (measure.of_any_record) row.push_back(exact_text(measures[c].measures.*measure.value));
    }
    append_row(out, row);
  }
  return out;
}

// Computes each component's own spectra first, then those of the first two as a horizontal pair.
// Notes, warnings and pair spectra are appended, so spectra should come in fresh, and after a
// refusal it may be partly filled.
std::string record_spectra(const std::vector<RecordComponent>& components, const std::vector<double>& periods,
                           const std::vector<double>& damping, RecordSpectra& spectra) {
  if (components.empty()) return "no record to compute spectra of";
  if (components.size() > 3) {
    return std::to_string(components.size()) +
           " components: give at most three, two horizontals and a vertical (choose a file's with --component)";
  }
  spectra.periods = periods;
  spectra.damping = damping;
  // One list per damping, to which each component appends its curve: psa[d][c][j] is damping d,
  // component c, period j, the order record_spectra_csv reads.
  spectra.psa.assign(damping.size(), {});
  spectra.psv.assign(damping.size(), {});
  for (const RecordComponent& component : components) {
    SpectrumResult result = response_spectrum(component.samples, component.time_step, periods, damping);
    if (!result.stop_message.empty()) return component.label + ": " + result.stop_message;
    // Only the first component that has warnings contributes them; those of later components are
    // dropped.
    if (spectra.warnings.empty()) {
      for (const RunWarning& warning : result.warnings) spectra.warnings.push_back(component.label + ": " + warning.lines.front());
    }
    const double to_length = records::length_per_second_squared(component.unit);
    for (std::size_t d = 0; d < damping.size(); ++d) {
      std::vector<double> psa(periods.size()), psv(periods.size());
      for (std::size_t j = 0; j < periods.size(); ++j) {
        psa[j] = pseudo_acceleration(result.rows[d].sv[j], periods[j]);
        // sv is in the record's unit times seconds, so it needs the length factor; the
        // pseudo-acceleration above keeps the record's unit and takes none.
        psv[j] = result.rows[d].sv[j] * to_length;
      }
      spectra.psa[d].push_back(std::move(psa));
      spectra.psv[d].push_back(std::move(psv));
    }
  }
  // A single component has no pair and ends here with pair unset. With three, only the first two
  // are combined, so the vertical has to come last.
  if (components.size() == 1) return "";
  const RecordComponent& h1 = components[0];
  const RecordComponent& h2 = components[1];
  const std::string pair = "the horizontals " + h1.label + " and " + h2.label;
  if (!(h1.time_step == h2.time_step)) {
    return pair + " have different time steps (" + exact_text(h1.time_step) + " and " + exact_text(h2.time_step) +
           " s): their pair spectra need one";
  }
  if (h1.unit != h2.unit) {
    return pair + " are in different units (" + records::unit_name(h1.unit) + " and " + records::unit_name(h2.unit) +
           "): their pair spectra need one";
  }
  // Copies, so the padding does not reach the caller's components. Their own spectra above came
  // from the samples without padding.
  std::vector<double> first = h1.samples, second = h2.samples;
  if (const std::string note = same_length(h1.label, first, h2.label, second, h1.time_step); !note.empty()) {
    spectra.notes.push_back(note);
  }
  // Set before the loop, so after a refusal below pair is true while the lists may be short of a
  // damping.
  spectra.pair = true;
  for (double ratio : damping) {
    PairSpectraResult result = pair_spectra_of(first, second, h1.time_step, periods, ratio);
    if (!result.problem.empty()) return pair + ": " + result.problem;
    // One curve is appended per damping, so these lists are indexed [d][j], without the component
    // index of psa and psv.
    spectra.geometric_mean.push_back(std::move(result.geometric_mean));
    spectra.srss.push_back(std::move(result.srss));
    spectra.rotd50.push_back(std::move(result.rotd50));
    spectra.rotd100.push_back(std::move(result.rotd100));
  }
  return "";
}

std::string record_spectra_csv(const std::vector<RecordComponent>& components, const RecordSpectra& spectra) {
  std::string out;
  std::vector<std::string> header = {"period [s]", "frequency [Hz]"};
  // Columns run by damping, then component, then the pair, and the rows below must nest alike. Two
  // components at two dampings give 2 + 2 * (2 * 2 + 4) = 18 columns.
  for (double ratio : spectra.damping) {
    const std::string z = percent(ratio);
    for (const RecordComponent& component : components) {
      header.push_back(csv_field("PSA " + component.label + " " + z + " [" +
                                 unit_of(component.unit, MeasureUnit::acceleration) + "]"));
      header.push_back(csv_field("PSV " + component.label + " " + z + " [" +
                                 unit_of(component.unit, MeasureUnit::velocity) + "]"));
    }
    if (spectra.pair) {
      // The first component's unit serves the pair, since record_spectra refuses horizontals in
      // different units.
      const std::string unit = " [" + unit_of(components[0].unit, MeasureUnit::acceleration) + "]";
      for (const char* name : {"GM", "SRSS", "RotD50", "RotD100"}) header.push_back(std::string(name) + " " + z + unit);
    }
  }
  append_row(out, header);
  for (std::size_t j = 0; j < spectra.periods.size(); ++j) {
    std::vector<std::string> row = {exact_text(spectra.periods[j]), exact_text(1.0 / spectra.periods[j])};
    for (std::size_t d = 0; d < spectra.damping.size(); ++d) {
      for (std::size_t c = 0; c < components.size(); ++c) {
        row.push_back(exact_text(spectra.psa[d][c][j]));
        row.push_back(exact_text(spectra.psv[d][c][j]));
      }
      if (spectra.pair) {
        // The order must match the names GM, SRSS, RotD50 and RotD100 in the header. Pointers keep
        // the loop from copying the four tables for every row.
        for (const auto* values : {&spectra.geometric_mean, &spectra.srss, &spectra.rotd50, &spectra.rotd100}) {
          row.push_back(exact_text((*values)[d][j]));
        }
      }
    }
    append_row(out, row);
  }
  return out;
}

}  // namespace synthoseis::kit
