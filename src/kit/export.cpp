/*
 * Checks that a finished report belongs to a prepared deck, then renders its final motion and
 * spectra as the text of files for other programs. report_refusal comes first: it returns the
 * reason a pair cannot be used, and the writers rely on what it has checked, such as equal table
 * lengths and at least one spectrum. export_files then calls one writer per requested format and
 * returns paths with their contents, leaving the disk untouched. The writers take samples from the
 * report but the time step, gravity and length unit from the deck.
 */
#include "kit/export.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/capacities.h"
#include "base/constants.h"
#include "kit/text_fields.h"

namespace synthoseis::kit {

namespace {

// Seven significant digits in exponent form ("-1.249930E-02"), the
// printed precision of the report and one more. Written by the standard
// conversion rather than printf: a record has hundreds of thousands.
std::string value_text(double value) {
  // The longest finite result is 14 characters (sign, seven digits, point, E, sign, three exponent
  // digits), so 32 always suffices. to_chars adds no terminating null, which is why the end is
  // taken from result.ptr.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, exported_value(value), std::chars_format::scientific, 6);
  for (char* c = text; c != result.ptr; ++c) {
    if (*c == 'e') *c = 'E';
  }
  return std::string(text, result.ptr);
}

// The same right-justified in 15 columns, the field of an AT2 line.
std::string at2_field(double value) {
  const std::string text = value_text(value);
  // "-1.249930E-02" has 13 characters and gets two blanks in front. The test keeps the unsigned
  // subtraction from wrapping round if a text were ever longer than the field.
  return std::string(text.size() < 15 ? 15 - text.size() : 0, ' ') + text;
}

// Time of sample i (0-based) at the deck's exact step, as the report
// computes it, in ten significant digits.
std::string time_text(std::size_t i, double dt) {
  char text[32];
  // The time is the index times the step, not a running sum, so rounding errors do not build up
  // along a long record. Trailing zeros are dropped: sample 3 at a step of 0.005 reads 0.015.
  const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(i) * dt, std::chars_format::general, 10);
  return std::string(text, result.ptr);
}

// A unit "m" with suffix "/s2" gives "[m/s2]"; a blank unit gives "[-]" and drops the suffix.
std::string unit_text(const std::string& unit, const char* suffix) {
  return unit.empty() ? std::string("[-]") : "[" + unit + suffix + "]";
}

std::string at2_file(const DeckValues& deck, const Report& report) {
  std::string title = trimmed(deck.TITLE);
  std::string event = title;
  // Commas separate the fields of the second header line, so one inside the title would shift the
  // fields after it. The first line keeps the title as it is.
  for (char& c : event) {
    if (c == ',') c = ' ';
  }
  std::string out = title + "\n";
  out += event + ", 0000/00/00, SYNTHOSEIS, H\n";
  out += "ACCELERATION TIME SERIES IN UNITS OF G\n";
  // Sixteen characters a sample cover the 15-column field and its share of the line ends.
  out.reserve(out.size() + 64 + report.history.size() * 16);
  char npts[32];
  std::snprintf(npts, sizeof npts, "NPTS=%7zu, DT= ", report.history.size());
  out += npts +
         exact_text(deck.DT_SIGNAL) + " SEC,\n";
  for (std::size_t i = 0; i < report.history.size(); ++i) {
    // The report holds acceleration in the deck's unit; dividing by the deck's gravity gives the g
    // that the header announces.
    out += at2_field(report.history[i].acceleration / deck.GRAV_ACCEL);
    // Five values go on a line, and the second test closes a short last one: 12 samples give lines
    // of 5, 5 and 2. With 10 samples both tests hold at the last value, yet only one line end is
    // written.
    if (i % 5 == 4 || i + 1 == report.history.size()) out += "\n";
  }
  return out;
}

std::string opensees_values(const DeckValues& deck, const Report& report) {
  std::string out;
  out.reserve(report.history.size() * 15);
  for (const HistoryRow& row : report.history) {
    out += value_text(row.acceleration / deck.GRAV_ACCEL) + "\n";
  }
  return out;
}

// The -factor here is the same gravity that opensees_values divides by, so OpenSees gets back the
// deck's unit. Change one and the other must follow.
std::string opensees_tcl(const DeckValues& deck, const Report& report, const std::string& values_name) {
  const std::string unit = length_unit(deck);
  std::string out = "# " + trimmed(deck.TITLE) + ": " + std::to_string(report.history.size()) +
                    " samples of ground acceleration in g; -factor turns them into " +
                    (unit.empty() ? std::string("the deck's acceleration unit") : unit + "/s2") + "\n";
  out += "timeSeries Path 1 -dt " + exact_text(deck.DT_SIGNAL) + " -filePath " + values_name +
         " -factor " + exact_text(deck.GRAV_ACCEL) + "\n";
  return out;
}

// Acceleration stays in the deck's own unit here, not in g, and no header line says so.
std::string two_column_file(const DeckValues& deck, const Report& report) {
  std::string out;
  out.reserve(report.history.size() * 28);
  for (std::size_t i = 0; i < report.history.size(); ++i) {
    out.append(time_text(i, deck.DT_SIGNAL)).append(" ").append(value_text(report.history[i].acceleration)).append("\n");
  }
  return out;
}

std::string csv_file(const DeckValues& deck, const Report& report) {
  const std::string unit = length_unit(deck);
  std::string out = "time [s],acceleration " + unit_text(unit, "/s2") + ",velocity " + unit_text(unit, "/s") +
                    ",displacement " + unit_text(unit, "") + "\n";
  out.reserve(out.size() + report.history.size() * 56);
  for (std::size_t i = 0; i < report.history.size(); ++i) {
    const HistoryRow& row = report.history[i];
    out.append(time_text(i, deck.DT_SIGNAL)).append(",").append(value_text(row.acceleration)).append(",");
    out.append(value_text(row.velocity)).append(",").append(value_text(row.displacement)).append("\n");
  }
  return out;
}

// A ratio of 0.05 becomes "5%" and 0.025 becomes "2.5%"; %g hides the rounding noise of the
// multiplication.
std::string damping_name(double ratio) { return formatted("%g", ratio * 100.0) + "%"; }

std::string spectra_file(const DeckValues& deck, const Report& report) {
  const std::string unit = length_unit(deck);
  const std::string acc = unit_text(unit, "/s2"), vel = unit_text(unit, "/s");
  // The column order set here, the target pair and then a PSA and PSV pair per damping ratio, must
  // match the order in which the row loop below appends values.
  std::string out = "period [s],target PSA " + acc + ",target PSV " + vel;
  for (const SpectrumTable& table : report.spectra) {
    const std::string name = damping_name(table.damping);
    out += ",PSA " + name + " " + acc + ",PSV " + name + " " + vel;
  }
  out += "\n";
  // The table periods unrounded: the report prints them to 5 decimals.
  const std::vector<PrimarySpectrumRow>& rows = report.spectra.front().primary;
  // The grid has N_TABLE_PTS periods, the row count report_refusal demands of each table, so index
  // k means the same period in the grid and in every table.
  const std::vector<double> periods = log_spaced(deck.T_TARGET_MIN, deck.T_TARGET_MAX, N_TABLE_PTS);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const PrimarySpectrumRow& row = rows[k];
    // Periods below 0.001 s are raised to it, which also bounds omega at about 6283 rad/s.
    const double period = periods[k] < 0.001 ? 0.001 : periods[k];
    const double omega = TWO_PI / period;
    // The target PSA is derived from the target velocity as PSA = PSV * omega, with the unrounded
    // period.
    out += formatted("%.8g", period) + "," + value_text(row.target_sv * omega) + "," + value_text(row.target_sv);
    for (const SpectrumTable& table : report.spectra) {
      // The first table fills its primary rows and the later ones their secondary rows, as
      // report_refusal has checked, so the filled list is the one to read.
      if (!table.primary.empty()) {
        out += "," + value_text(table.primary[k].psa) + "," + value_text(table.primary[k].sv);
      } else {
        out += "," + value_text(table.secondary[k].psa) + "," + value_text(table.secondary[k].sv);
      }
    }
    out += "\n";
  }
  return out;
}

std::string json_file(const DeckValues& deck, const Report& report) {
  const std::string unit = length_unit(deck);
  nlohmann::ordered_json event;
  event["title"] = trimmed(deck.TITLE);
  event["time_step"] = deck.DT_SIGNAL;
  event["samples"] = report.history.size();
  event["units"] = {{"time", "s"},
                    {"acceleration", unit.empty() ? "" : unit + "/s2"},
                    {"velocity", unit.empty() ? "" : unit + "/s"},
                    {"displacement", unit}};
  event["gravity"] = deck.GRAV_ACCEL;
  // The three series are written straight into the text, each value in the
  // shortest form that reads back exactly: a JSON tree of 300,000 numbers
  // would cost more memory than the whole report.
  std::string text = event.dump(1);
  // Removing the brace and the line end leaves the object open after "gravity", so each series can
  // begin with a comma. The return statement puts both back.
  text.pop_back();  // the closing brace, after a line end
  text.pop_back();
  text.reserve(text.size() + report.history.size() * 48);
  // The member pointer lets one lambda write any column of the history. The name goes in
  // unescaped, so it must be plain text.
  auto series = [&](const char* name, double HistoryRow::*field) {
    text.append(",\n \"").append(name).append("\": [");
    for (std::size_t i = 0; i < report.history.size(); ++i) {
      if (i > 0) text.append(",");
      text.append(exact_text(exported_value(report.history[i].*field)));
    }
    text.append("]");
  };
  series("acceleration", &HistoryRow::acceleration);
  series("velocity", &HistoryRow::velocity);
  series("displacement", &HistoryRow::displacement);
  return text + "\n}\n";
}

}  // namespace

// Tiny negative values and negative zero also come out as plain 0. A NaN fails the comparison and
// passes through unchanged.
double exported_value(double value) { return std::fabs(value) < 1e-99 ? 0.0 : value; }

std::string exact_text(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Works byte by byte, so a two-byte UTF-8 letter becomes two underscores. Different names can
// share a stem: "a b" and "a_b" both give "a_b".
std::string safe_stem(const std::string& name) {
  std::string stem;
  for (char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    stem.push_back(plain ? c : '_');
  }
  return stem.empty() ? std::string("motion") : stem;
}

// Brackets are removed because unit_text adds its own: "[cm]" and "cm" both give "cm".
std::string length_unit(const DeckValues& deck) {
  std::string label = trimmed(deck.UNIT_DISP);
  if (label.size() >= 2 && label.front() == '[' && label.back() == ']') label = label.substr(1, label.size() - 2);
  return label;
}

std::string report_refusal(const PreparedDeck& prepared, const Report& report) {
  // This must come first, since the checks below read the deck's values.
  if (prepared.status != PreparedDeck::Status::ready) {
    return "the deck does not run: " + prepared.message;
  }
  const DeckValues& deck = prepared.deck;
  if (!report.complete) {
    if (!report.stop_line.empty()) return "the run stopped: " + report.stop_line;
    return "the report is incomplete (no closing line of asterisks): the run was interrupted or stopped";
  }
  if (!report.has_results) return "the report holds no final motion (the run generated none)";
  if (!report.first_non_finite.empty()) return "the report holds a value that is not a number (" + report.first_non_finite + ")";
  // The titles are compared untrimmed, blanks included; trimming is only for the message.
  if (report.title != deck.TITLE) {
    return "the report belongs to another deck: its title is \"" + trimmed(report.title) + "\", the deck's \"" +
           trimmed(deck.TITLE) + "\"";
  }
  if (report.history_points != deck.N_PTS_SIGNAL) {
    return "the report belongs to another deck: it has " + std::to_string(report.history_points) +
           " samples, the deck gives " + std::to_string(deck.N_PTS_SIGNAL);
  }
  // The count the report states was checked above; this counts the rows actually read, so a
  // cut-off table is caught too.
  if (static_cast<int>(report.history.size()) != deck.N_PTS_SIGNAL) {
    return "the report's time history has " + std::to_string(report.history.size()) + " rows of " +
           std::to_string(deck.N_PTS_SIGNAL) + " samples";
  }
  // The tolerance is half a unit in the fourth decimal plus a hair for rounding: a deck step of
  // 0.00125 matches a report step of 0.0012 or 0.0013. Writing it as a negated <= also refuses a
  // NaN step.
  if (!(std::fabs(report.history_time_step - deck.DT_SIGNAL) <= 0.00005000001)) {
    return "the report belongs to another deck: its time step is " + report.history_time_step_text +
           " s, the deck's " + exact_text(deck.DT_SIGNAL) + " s";
  }
  // The test for an empty list matters even when the counts agree at zero, because spectra_file
  // takes the first table without looking.
  if (static_cast<int>(report.spectra.size()) != deck.N_DAMP_RATIOS || report.spectra.empty()) {
    return "the report belongs to another deck: it has " + std::to_string(report.spectra.size()) +
           " damping ratios, the deck " + std::to_string(deck.N_DAMP_RATIOS);
  }
  for (std::size_t d = 0; d < report.spectra.size(); ++d) {
    // The deck's ratio is put in the form "%6.3f" and compared as text, so 0.05 must appear as "
    // 0.050". Ratios that differ only beyond the third decimal count as equal.
    const std::string expected = formatted("%6.3f", deck.DAMP_RATIOS[d]);
    if (report.spectra[d].damping_text != expected) {
      return "the report belongs to another deck: damping ratio " + std::to_string(d + 1) + " is " +
             trimmed(report.spectra[d].damping_text) + " in the report, " + trimmed(expected) + " in the deck";
    }
    const std::size_t rows = d == 0 ? report.spectra[d].primary.size() : report.spectra[d].secondary.size();
    // Besides the row count, the first table must have primary rows and the later ones must have
    // none, since spectra_file picks the list by that.
    if (rows != static_cast<std::size_t>(N_TABLE_PTS) || (d == 0) == report.spectra[d].primary.empty()) {
      return "the report's spectrum table " + std::to_string(d + 1) + " is incomplete";
    }
  }
  return "";
}

std::vector<OutputFile> export_files(const PreparedDeck& prepared, const Report& report,
                                     const std::filesystem::path& folder, const std::string& stem,
                                     const std::vector<std::string>& formats) {
  const DeckValues& deck = prepared.deck;
  std::vector<OutputFile> files;
  // Files come out in the fixed order below, whatever the order of the request. A format named
  // twice still gives one set of files, and an unknown name is ignored.
  auto wants = [&formats](const char* name) {
    for (const auto& format : formats) {
      if (format == name) return true;
    }
    return false;
  };
  if (wants("at2")) files.push_back({folder / (stem + ".AT2"), at2_file(deck, report)});
  if (wants("opensees")) {
    // One name serves both files, so the Tcl line points at the values file actually returned
    // beside it.
    const std::string values_name = stem + ".acc.txt";
    files.push_back({folder / values_name, opensees_values(deck, report)});
    files.push_back({folder / (stem + ".tcl"), opensees_tcl(deck, report, values_name)});
  }
  if (wants("two-column")) files.push_back({folder / (stem + ".time-acc.txt"), two_column_file(deck, report)});
  if (wants("csv")) files.push_back({folder / (stem + ".csv"), csv_file(deck, report)});
  if (wants("spectra")) files.push_back({folder / (stem + ".spectra.csv"), spectra_file(deck, report)});
  if (wants("json")) files.push_back({folder / (stem + ".json"), json_file(deck, report)});
  return files;
}

}  // namespace synthoseis::kit
