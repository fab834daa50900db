#include "kit/files/export.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/constants.h"
#include "kit/files/provenance.h"
#include "kit/files/quoting.h"
#include "kit/files/spectra.h"
#include "kit/files/units.h"
#include "kit/run/sha256.h"
#include "kit/run/text_fields.h"
#include "kit/target/target_deck.h"

namespace synthoseis::kit {

namespace {

// Seven significant digits in exponent form ("-1.249930E-02") right-
// justified in the 15 columns of an AT2 field. Written by the standard
// conversion rather than printf: a record has hundreds of thousands.
void append_at2_field(std::string& out, double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, exported_value(value), std::chars_format::scientific, 6);
  const auto length = static_cast<std::size_t>(result.ptr - text);
  if (length < 15) out.append(15 - length, ' ');
  for (char* c = text; c != result.ptr; ++c) out.push_back(*c == 'e' ? 'E' : *c);
}

// The shortest text that reads back as exactly the value: full precision
// from an in-process run, the report's own digits from a report.
void append_exact(std::string& out, double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

// Time of sample i (0-based) at the deck's exact step, as the program
// computes it.
void append_time(std::string& out, std::size_t i, double dt) { append_exact(out, static_cast<double>(i) * dt); }

std::string at2_file(const FinishedRun& run, bool& fits) {
  const std::string title = trimmed(run.deck.deck.TITLE);
  std::string event = title;
  for (char& c : event) {
    if (c == ',') c = ' ';
  }
  // Line 2 is "event, date, station, component": an artificial motion has
  // no recording date, so that field says so rather than carry a fake one.
  // Line 1 is free text: the title and where the numbers came from.
  const std::string made = " (" + run.made_by + ", deck SHA-256 " + run.deck_sha256 + ", " +
                           (run.full_precision() ? "full precision" : "from the report's printed digits") +
                           (run.scale_factor != 1 ? ", scaled by " + exact_text(run.scale_factor) : std::string()) + ")";
  std::string out;
  if (run.record) {
    // A recorded motion keeps the record's own line 2, which AT2 readers
    // take its event, date, station and component from; line 1 says what
    // was done to it. The reader of the record refused line breaks and
    // controls in those fields, and counts a station's commas as its own.
    const RecordOrigin& o = run.record->origin;
    const std::string name = o.name.empty() ? std::filesystem::path(o.file).filename().string() : o.name;
    out = name + (run.record->matched ? ", matched to " : ", as recorded, against ") + title + made + "\n";
    std::string event_name = o.event.empty() ? std::filesystem::path(o.file).stem().string() : o.event;
    for (char& c : event_name) {
      if (c == ',') c = ' ';
    }
    // A field the record did not state stays empty.
    out += event_name + ", " + o.date + ", " + o.station + ", " + o.component + "\n";
  } else {
    out = title + made + "\n";
    out += event + ", artificial (no date), SYNTHOSEIS, " + motion_component(run) + "\n";
  }
  out += "ACCELERATION TIME SERIES IN UNITS OF G\n";
  out += at2_count_line(run.samples(), run.time_step(), fits) + "\n";
  out.reserve(out.size() + run.samples() * 16);
  const double g = run.gravity();
  for (std::size_t i = 0; i < run.samples(); ++i) {
    append_at2_field(out, run.acceleration[i] / g);
    if (i % 5 == 4 || i + 1 == run.samples()) out += "\n";
  }
  return out;
}

std::string opensees_tcl(const FinishedRun& run, const std::string& unit, const std::string& values_name) {
  TclSeries series;
  series.label = motion_component(run);
  series.values_file = values_name;
  series.dt = run.time_step();
  series.factor = run.gravity();
  std::string out = "# " + tcl_comment_text(provenance_line(run, "OpenSees time series of the final motion").substr(2)) + "\n";
  out += "# " + tcl_comment_text(trimmed(run.deck.deck.TITLE)) + ": " + std::to_string(run.samples()) +
         " samples of ground acceleration in g; -factor turns them into " +
         (unit.empty() ? std::string("the deck's acceleration unit") : tcl_comment_text(unit) + "/s2") + "\n";
  return out + opensees_series_lines({series}, 1);
}

std::string two_column_file(const FinishedRun& run, const std::string& unit) {
  std::string out = provenance_line(run, "time [s] and ground acceleration " + unit_label(unit, "/s2")) + "\n";
  out.reserve(out.size() + run.samples() * 40);
  for (std::size_t i = 0; i < run.samples(); ++i) {
    append_time(out, i, run.time_step());
    out += ' ';
    append_exact(out, run.acceleration[i]);
    out += '\n';
  }
  return out;
}

// The header row first, so that every CSV reader takes it for the column
// names; where the numbers come from is in the export's provenance record.
std::string csv_file(const FinishedRun& run, const std::string& unit) {
  std::string out = "time [s],acceleration " + unit_label(unit, "/s2") + ",velocity " + unit_label(unit, "/s") +
         ",displacement " + unit_label(unit, "") + "\n";
  out.reserve(out.size() + run.samples() * 72);
  for (std::size_t i = 0; i < run.samples(); ++i) {
    append_time(out, i, run.time_step());
    out += ',';
    append_exact(out, run.acceleration[i]);
    out += ',';
    append_exact(out, run.velocity[i]);
    out += ',';
    append_exact(out, run.displacement[i]);
    out += '\n';
  }
  return out;
}

// What the record's file said of a recorded motion, and what was done to it.
nlohmann::ordered_json record_origin_json(const FinishedRun& run) {
  const RecordOrigin& o = run.record->origin;
  return {{"file", utf8_text(o.file)},           {"format", o.format},
          {"name", utf8_text(o.name)},           {"event", utf8_text(o.event)},
          {"date", utf8_text(o.date)},           {"station", utf8_text(o.station)},
          {"component", utf8_text(o.component)}, {"unit", o.unit},
          {"conversion", o.conversion},          {"matched", run.record->matched},
          {"seed_scale_factor", run.record->scale_factor}};
}

std::string json_file(const FinishedRun& run, const std::string& unit) {
  nlohmann::ordered_json event;
  event["title"] = utf8_text(trimmed(run.deck.deck.TITLE));
  event["made_by"] = utf8_text(run.made_by);
  event["deck"] = {{"file", utf8_text(run.deck_name)}, {"sha256", run.deck_sha256}};
  event["source"] = source_name(run.source);
  event["precision"] = run.full_precision() ? "full" : "the report's printed digits";
  event["time_step"] = run.time_step();
  event["samples"] = run.samples();
  event["units"] = {{"time", "s"},
                    {"acceleration", unit.empty() ? "" : unit + "/s2"},
                    {"velocity", unit.empty() ? "" : unit + "/s"},
                    {"displacement", unit}};
  event["gravity"] = run.gravity();
  event["scale_factor"] = run.scale_factor;
  if (run.record) event["record"] = record_origin_json(run);
  event["component"] = motion_component(run);
  // The three series are written straight into the text, each value in the
  // shortest form that reads back exactly: a JSON tree of 300,000 numbers
  // would cost more memory than the whole report.
  std::string text = event.dump(1);
  text.pop_back();  // the closing brace, after a line end
  text.pop_back();
  text.reserve(text.size() + run.samples() * 72);
  auto series = [&](const char* name, const std::vector<double>& values) {
    text.append(",\n \"").append(name).append("\": [");
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) text += ',';
      append_exact(text, values[i]);
    }
    text += ']';
  };
  series("acceleration", run.acceleration);
  series("velocity", run.velocity);
  series("displacement", run.displacement);
  return text + "\n}\n";
}

}  // namespace

std::string run_stem(const FinishedRun& run) {
  if (run.record) {
    return safe_stem(std::filesystem::path(run.record->origin.file).stem().string() +
                     (run.record->matched ? "-matched" : ""));
  }
  return safe_stem(std::filesystem::path(run.deck_name).stem().string());
}

const std::vector<std::string>& export_suffixes() {
  static const std::vector<std::string> suffixes = {".AT2",         ".acc.txt",     ".tcl",  ".time-acc.txt",
                                                    ".csv",         ".spectra.csv", ".json", kProvenanceSuffix};
  return suffixes;
}

std::string motion_component(const FinishedRun& run) {
  if (!run.component.empty()) return run.component;
  if (const auto basis = recorded_basis(run.deck_text)) {
    for (const auto& [name, value] : basis->parameters) {
      if (name == "vertical") return "V";
    }
  }
  return "H";
}

std::string opensees_values(const FinishedRun& run) {
  std::string out;
  out.reserve(run.samples() * 24);
  const double g = run.gravity();
  for (double value : run.acceleration) {
    append_exact(out, value / g);
    out += "\n";
  }
  return out;
}

std::string opensees_series_lines(const std::vector<TclSeries>& series, long long first_tag) {
  std::string out;
  for (std::size_t i = 0; i < series.size(); ++i) {
    // The values file beside this one, wherever OpenSees runs: the path
    // is made from the folder of the file being sourced when it is read.
    out += "timeSeries Path " + std::to_string(first_tag + static_cast<long long>(i)) + " -dt " +
           exact_text(series[i].dt) + " -filePath [file normalize [file join [file dirname [info script]] " +
           tcl_word(series[i].values_file) + "]] -factor " + exact_text(series[i].factor) + "\n";
  }
  return out;
}

std::string provenance_record(const FinishedRun& run, const std::vector<OutputFile>& files,
                              const std::vector<std::string>& holds) {
  nlohmann::ordered_json record;
  record["format"] = kProvenanceFormat;
  record["title"] = utf8_text(trimmed(run.deck.deck.TITLE));
  record["made_by"] = run.made_by;
  record["deck"] = {{"file", utf8_text(run.deck_name)}, {"sha256", run.deck_sha256}};
  record["source"] = source_name(run.source);
  if (run.source == RunSource::report) record["report_file"] = utf8_text(run.report_name);
  record["precision"] = run.full_precision() ? "full" : "the report's printed digits";
  record["component"] = motion_component(run);
  if (run.record) record["record"] = record_origin_json(run);
  record["scale_factor"] = run.scale_factor;
  record["time_step"] = run.time_step();
  record["samples"] = run.samples();
  nlohmann::ordered_json listed = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < files.size(); ++i) {
    listed.push_back({{"file", utf8_text(files[i].path.filename().string())},
                      {"holds", i < holds.size() ? holds[i] : std::string()},
                      {"sha256", sha256_hex(files[i].content)}});
  }
  record["files"] = std::move(listed);
  return record.dump(1) + "\n";
}

std::string at2_count_line(std::size_t samples, double dt, bool& fits) {
  const std::string step = exact_text(dt);
  fits = step.size() <= 8;
  char count[32];
  std::snprintf(count, sizeof count, "%7zu", samples);
  return "NPTS=" + std::string(count) + ", DT=" + std::string(fits ? 8 - step.size() : 0, ' ') + step + " SEC,";
}

double exported_value(double value) { return std::fabs(value) < 1e-99 ? 0.0 : value; }

std::string safe_stem(const std::string& name) {
  std::string stem;
  for (char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    stem.push_back(plain ? c : '_');
  }
  return stem.empty() ? std::string("motion") : stem;
}

std::vector<OutputFile> export_files(const FinishedRun& run, const std::filesystem::path& folder,
                                     const std::string& stem, const std::vector<std::string>& formats,
                                     std::vector<std::string>& warnings, bool tcl_per_motion) {
  const ExportUnit unit = export_unit(run.deck.deck);
  if (!unit.warning.empty()) warnings.push_back(unit.warning);
  std::vector<OutputFile> files;
  std::vector<std::string> holds;
  auto wants = [&formats](const char* name) {
    for (const auto& format : formats) {
      if (format == name) return true;
    }
    return false;
  };
  // A header line ends at its line end: a name or title that would end it
  // early is refused for the files that carry it in one, each named (the
  // CSVs carry no comment line, the provenance record quotes as JSON).
  const std::string provenance = provenance_refusal(run);
  std::string title = header_line_refusal(trimmed(run.deck.deck.TITLE));
  if (!title.empty()) title = "the deck's title " + title;
  auto refused = [&](const char* name, const std::string& suffix, const std::string& reason) {
    if (!wants(name) || reason.empty()) return false;
    warnings.push_back((folder / (stem + suffix)).string() + " is not written: " + reason);
    return true;
  };
  const bool no_at2 = refused("at2", ".AT2", title);
  const bool no_two_column = refused("two-column", ".time-acc.txt", provenance);
  auto add = [&](const std::string& name, std::string content, std::string what) {
    files.push_back({folder / name, std::move(content)});
    holds.push_back(std::move(what));
  };
  const std::string acc = unit_label(unit.length, "/s2");
  if (wants("at2") && !no_at2) {
    bool fits = true;
    add(stem + ".AT2", at2_file(run, fits), "the final motion as a PEER AT2 record, ground acceleration in g");
    if (!fits) {
      warnings.push_back("the time step " + exact_text(run.time_step()) + " s needs more than the 8 columns that " +
                         "fixed-column AT2 readers take (columns 18-25 of line 4): " + (folder / (stem + ".AT2")).string() +
                         " carries it whole, and such readers will cut it short");
    }
  }
  if (wants("opensees")) {
    const std::string values_name = stem + ".acc.txt";
    add(values_name, opensees_values(run), "OpenSees Path values: ground acceleration in g, one per line");
    if (tcl_per_motion) {
      add(stem + ".tcl", opensees_tcl(run, unit.length, values_name),
          "OpenSees timeSeries Path 1 of " + values_name + ", -factor to " + acc);
    }
  }
  if (wants("two-column") && !no_two_column) {
    add(stem + ".time-acc.txt", two_column_file(run, unit.length), "time [s] and ground acceleration " + acc);
  }
  if (wants("csv")) {
    add(stem + ".csv", csv_file(run, unit.length), "CSV: time, acceleration, velocity and displacement of the final motion");
  }
  if (wants("spectra")) {
    const FineSpectra spectra = run_spectra(run);
    add(stem + ".spectra.csv", spectra_csv(run, spectra), "CSV: response spectra at " + spectra.grid);
  }
  if (wants("json")) add(stem + ".json", json_file(run, unit.length), "JSON: the final motion and its series");
  // Where every file's numbers come from, and its SHA-256: the CSVs carry
  // no comment line, so that readers take their first line for the names.
  if (!files.empty()) {
    const std::string record = provenance_record(run, files, holds);
    files.push_back({folder / (stem + kProvenanceSuffix), record});
  }
  return files;
}

}  // namespace synthoseis::kit
