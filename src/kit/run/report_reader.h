// Reading a finished report back: the values an engineer wants out of it,
// and whether it can be trusted (complete, not stopped, all numbers finite).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/run/finished_run.h"

namespace synthoseis::kit {

// A labelled line of the report: its label without the dot leader, the
// value as printed and its unit.
struct LabelledValue {
  std::string label;
  std::string text;
  double value = 0;
  std::string unit;
};

struct PrimarySpectrumRow {
  double period, frequency, target_sv, sv, difference, sd, psa, time_max;
};
struct SecondarySpectrumRow {
  double period, frequency, psa, sv, sd, time_max;
};
struct SpectrumTable {
  std::string damping_text;  // as printed in the heading, e.g. " 0.050"
  double damping = 0;
  std::vector<PrimarySpectrumRow> primary;      // the first table only
  std::vector<SecondarySpectrumRow> secondary;  // the other tables
};

struct HistoryRow {
  double time, displacement, velocity, acceleration;
};
struct HusidRow {
  double time, fraction;
};

struct Report {
  std::string title;       // centred banner title, 80 characters
  std::string unit_disp, unit_vel, unit_acc;  // labels as printed, trimmed
  std::vector<std::string> echo_damping;      // "0.05", "0.02" from the echo
  bool complete = false;       // ends with the closing line of asterisks
  std::string stop_line;       // the last error line, when the run stopped
  bool has_results = false;    // the final motion's section is present
  std::vector<LabelledValue> phase1_metrics, phase2_metrics, results;
  std::vector<std::string> warnings;  // the run's WARNING lines
  std::vector<HusidRow> husid;
  std::vector<SpectrumTable> spectra;  // primary first
  int history_points = -1;             // NUMBER OF POINTS IN TIME HISTORY
  double history_time_step = 0;        // TIME INCREMENT as printed
  std::string history_time_step_text;
  std::vector<HistoryRow> history;
  // The first value that is not finite (NaN, Infinity) in a table or a
  // labelled line of the results, described with its line.
  std::string first_non_finite;

  // The value of the first results line whose label starts with the text.
  const LabelledValue* find(std::string_view label_start) const;
};

Report read_report(std::string_view text);

// Why a report cannot be used with the deck ("" when it can): the deck does
// not run; the report is incomplete, ends with a stop or holds a value that
// is not a number; or it belongs to another deck: its banner, parameter
// echo and target table differ from the ones this deck gives (the first
// value that differs is named), or its tables are not the deck's size.
std::string report_refusal(const PreparedDeck& deck, std::string_view report_text, const Report& report);

// The figures of the results section, at the report's printed precision.
struct ReportFigures {
  RunMeasures measures;
  MatchFigures after_phase1, final_match;
  bool phase2_ran = false;
  std::int32_t motion_best = 0, iteration_best = 0;
  std::int64_t seed_best = 0;
};
ReportFigures report_figures(const Report& report);

// A number as the report prints it: fixed or exponent form, exponents of
// three digits without their letter ("0.123456-100"), "NaN", "Infinity",
// "Inf" with signs. Empty when the text is not a number (asterisks of a
// value too large for its field, words).
std::optional<double> report_number(std::string_view text);

}  // namespace synthoseis::kit
