// Reading whole decks: the reading sequence, the stops during reading, the
// checks with their error lines, the defaults, the derived values, the
// centred title and the unit labels.
#include "driver/deck_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/capacities.h"
#include "base/stop.h"
#include "report/report_stream.h"
#include "support/report_capture.h"

namespace synthoseis {
namespace {

// The complete valid deck used as the base of every case; a case replaces
// some of its lines (numbered from 1) or cuts it short.
const std::vector<std::string> kSampleDeck = {
    "SITE A, 5% DAMPED DESIGN SPECTRUM",
    "unit of length",
    "m",
    "target min/max period, content min/max period, frequency increment",
    "0.02 4.0 0 0 0",
    "envelope type, rise, plateau, duration",
    "2 2.0 10.0 20.0",
    "power, A0, alpha, beta",
    "2.0 1.0 0.5 0.1",
    "time step, target PGA",
    "0.01 3.0",
    "gravity",
    "9.81",
    "seed, damping ratios, iterations, motions, periods, target points",
    "12345 2 5 3 100 4",
    "damping ratios",
    "0.05 0.02",
    "optimization states, improvement threshold",
    "3 0.1",
    "target type",
    "0",
    "period, spectral acceleration",
    "0.02 4.0",
    "0.1 10.0",
    "0.5 10.0",
    "4.0 1.25",
};

struct DeckEdit {
  std::map<int, std::string> lines;  // line number -> replacement
  int keep = 0;                      // keep only this many lines (0: all)
};

// Every line gets line_end, the last one included, so a case that must end without a line feed
// strips it afterwards. A replacement may itself hold line feeds: {13, "\n  9.81"} puts a blank
// line in front of the value and moves all following lines down by one in the text the reader
// sees, though edit numbers still refer to the sample's own lines.
std::string deck_text(const DeckEdit& edit = {}, const std::string& line_end = "\n") {
  std::vector<std::string> lines = kSampleDeck;
  for (const auto& [number, text] : edit.lines) {
    if (number > static_cast<int>(lines.size())) lines.resize(number);
    // Numbers start at 1 and the vector at 0, so a key of 0 or less would index outside the
    // vector.
    lines[number - 1] = text;
  }
  // Because 0 stands for the whole deck, an empty input can't be asked for here; EmptyInput passes
  // "" to read_deck directly. A value above the current line count would append blank lines
  // instead of cutting.
  if (edit.keep > 0) lines.resize(edit.keep);
  std::string text;
  for (const std::string& line : lines) text += line + line_end;
  return text;
}

// Takes its own copy and removes exactly one character, so the text must not be empty and must end
// in "\n"; after "\r\n" the carriage return would remain.
std::string without_final_line_feed(std::string text) {
  text.pop_back();
  return text;
}

// Tells a deliberate stop (RunStop) from a failure to parse the input (DeckReadError). An
// exception of another type is not mapped to a value here and reaches the test framework.
enum class Ending { kRead, kStop, kReadError };

// Gathers what one reading leaves behind, so that tests can compare plain values after the stream
// and the capture are gone. After a stop or a read error, deck holds whatever had been stored up
// to that point.
struct Outcome {
  Ending ending = Ending::kRead;
  std::string message;     // stop message or reading diagnostic
  std::string report;      // what was written to the report
  std::string next_line;   // the first line left unread in the input
  DeckValues deck;
};

// Turns both exception types into data instead of letting them escape, so a test has to check
// ending before it trusts deck.
Outcome read_deck(const std::string& text) {
  Outcome outcome;
  std::istringstream input(text);
  {
    // The capture has to exist before the reader runs, and its text is fetched inside the same
    // block, after the handlers, so error lines written just before a stop are included as well.
    const testing_support::CapturedReport report;
    try {
      READ_INPUT_DECK(input, outcome.deck);
    } catch (const RunStop& stop) {
      outcome.ending = Ending::kStop;
      outcome.message = stop.message();
    } catch (const DeckReadError& failure) {
      outcome.ending = Ending::kReadError;
      outcome.message = failure.diagnostic();
    }
    outcome.report = report.text();
  }
  // Shows how far the reader got: reading goes on from the position it left. The marker text keeps
  // an exhausted input apart from an unread blank line, which would give an empty string.
  if (!std::getline(input, outcome.next_line)) outcome.next_line = "<end of input>";
  return outcome;
}

// Also cuts: resize shortens text longer than width. The unit cases use this limit, and expected
// labels there are already written at their cut length of 20.
std::string padded(const std::string& text, std::size_t width) {
  std::string out = text;
  out.resize(width, ' ');
  return out;
}

// Doubles are compared for exact equality on purpose. The derived increment can meet this because
// halving a double is exact: 0.5 * 0.02 gives the same double as the literal 0.01.
TEST(ReadInputDeck, SampleDeck) {
  const Outcome outcome = read_deck(deck_text());
  ASSERT_EQ(outcome.ending, Ending::kRead) << outcome.message;
  EXPECT_EQ(outcome.report, "");
  EXPECT_EQ(outcome.next_line, "<end of input>");
  const DeckValues& d = outcome.deck;

  // 33 characters: 23 blanks before, 24 after.
  EXPECT_EQ(d.TITLE, std::string(23, ' ') + "SITE A, 5% DAMPED DESIGN SPECTRUM" + std::string(24, ' '));
  // Text fields are filled with blanks to a fixed width, 80 for the length unit and 20 for each
  // label, so comparing with the bare text would fail.
  EXPECT_EQ(d.LENGTH_UNIT, padded("m", 80));
  EXPECT_EQ(d.UNIT_DISP, padded("[m]", 20));
  EXPECT_EQ(d.UNIT_VEL, padded("[m/s]", 20));
  EXPECT_EQ(d.UNIT_ACC, padded("[m/s2]", 20));
  EXPECT_EQ(d.UNIT_ARIAS, padded("[m/s]", 20));
  EXPECT_EQ(d.UNIT_POWER, padded("[m2/s3]", 20));

  EXPECT_EQ(d.T_TARGET_MIN, 0.02);
  EXPECT_EQ(d.T_TARGET_MAX, 4.0);
  EXPECT_EQ(d.T_CONT_MIN, 0.02);   // defaulted to T_TARGET_MIN
  EXPECT_EQ(d.T_CONT_MAX, 4.0);    // defaulted to T_TARGET_MAX
  EXPECT_EQ(d.REL_FREQ_INC, 0.01);  // 0.5 * 0.02
  EXPECT_EQ(d.ENV_TYPE, 2);
  EXPECT_EQ(d.ENV_RISE_TIME, 2.0);
  EXPECT_EQ(d.ENV_PLATEAU_TIME, 10.0);
  EXPECT_EQ(d.DURATION_SIGNAL, 20.0);
  EXPECT_EQ(d.PARAM_POWER_RISE, 2.0);
  EXPECT_EQ(d.PARAM_A0_EXP, 1.0);
  EXPECT_EQ(d.PARAM_ALPHA_EXP, 0.5);
  EXPECT_EQ(d.PARAM_BETA_EXP, 0.1);
  EXPECT_EQ(d.DT_SIGNAL, 0.01);
  EXPECT_EQ(d.PGA_TARGET, 3.0);
  EXPECT_EQ(d.GRAV_ACCEL, 9.81);
  EXPECT_EQ(d.RANDOM_SEED, 12345);
  EXPECT_EQ(d.N_DAMP_RATIOS, 2);
  EXPECT_EQ(d.N_ITER_MATCH, 5);
  EXPECT_EQ(d.N_MOTIONS, 3);
  EXPECT_EQ(d.N_PERIODS_SPECT, 100);
  EXPECT_EQ(d.N_PTS_TARGET_SPECT, 4);
  EXPECT_EQ(d.DAMP_RATIOS[0], 0.05);
  EXPECT_EQ(d.DAMP_RATIOS[1], 0.02);
  // Two ratios were asked for, so the third slot must still hold its initial zero. The fifth
  // target period is checked below for the same reason.
  EXPECT_EQ(d.DAMP_RATIOS[2], 0.0);
  EXPECT_EQ(d.MAX_STATES, 3);
  EXPECT_EQ(d.TD_IMPROVE_THRESHOLD, 0.1);
  EXPECT_EQ(d.ICODE_TARGET_TYPE, 0);
  const double periods[] = {0.02, 0.1, 0.5, 4.0};
  const double values[] = {4.0, 10.0, 10.0, 1.25};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d.PERIOD_TARG_USER[i], periods[i]);
    EXPECT_EQ(d.VALUE_TARG_USER[i], values[i]);
  }
  EXPECT_EQ(d.PERIOD_TARG_USER[4], 0.0);

  // Samples are counted at both ends of the signal: 20.0 / 0.01 gives 2000 steps, plus one for the
  // first sample.
  EXPECT_EQ(d.N_PTS_SIGNAL, 2001);
  // Periods and angular frequencies run in opposite directions: the shortest content period, 0.02
  // s, gives the upper limit of about 314.16 rad/s, and the longest, 4 s, gives the lower limit of
  // about 1.571 rad/s.
  EXPECT_EQ(d.OMEGA_CONT_MAX, 6.283185307179586 / 0.02);
  EXPECT_EQ(d.OMEGA_CONT_MIN, 6.283185307179586 / 4.0);
}

// The same deck written with other line ends, separators and layouts of the
// values reads to the same values.
TEST(ReadInputDeck, LayoutVariantsReadTheSame) {
  // The reference is itself a reading of the unedited deck; the SampleDeck test is what ties its
  // values to literals.
  const DeckValues base = read_deck(deck_text()).deck;
  // Some forms need care. "1.0d-2" is 0.01, and "981-2" has an exponent without a letter, so it is
  // 981e-2 = 9.81. Values of one list may run over several lines, blank ones included, and the
  // last may end at the end of input. A slash ends the list early: after "0.02 4.0 /" the other
  // three values stay zero and take the same defaults as written zeros. Text after the last wanted
  // value is ignored.
  const struct {
    const char* name;
    std::string text;
  } variants[] = {
      {"crlf", deck_text({}, "\r\n")},
      {"commas_on_line_15", deck_text({{{15, "12345,2,5,3,100,4"}}})},
      {"tabs_and_commas", deck_text({{{5, "\t0.02 ,\t4.0,0,0 , 0"}, {17, "0.05\t0.02"}}})},
      {"exponent_forms", deck_text({{{11, "1.0d-2 0.3e1"}, {13, "981-2"}}})},
      {"points_spread_over_lines", deck_text({{{23, "0.02 4.0 0.1"}, {24, ""}, {25, "10.0 0.5 10.0"}, {26, "4.0 1.25"}}})},
      {"points_on_one_line_without_line_feed",
       without_final_line_feed(deck_text({{{23, "0.02 4.0 0.1 10.0 0.5 10.0 4.0 1.25"}}, 23}))},
      {"slash_on_line_5", deck_text({{{5, "0.02 4.0 /"}}})},
      {"comments_after_values", deck_text({{{7, "2 2.0 10.0 20.0 envelope"}, {21, "0 = SA"}}})},
      {"blank_line_before_values", deck_text({{{13, "\n  9.81"}}})},
  };
  for (const auto& variant : variants) {
    // A failed ASSERT_EQ below ends the whole test, so the variants after it don't run; the trace
    // names the variant that caused it.
    SCOPED_TRACE(variant.name);
    const Outcome outcome = read_deck(variant.text);
    ASSERT_EQ(outcome.ending, Ending::kRead) << outcome.message;
    const DeckValues& d = outcome.deck;
    EXPECT_EQ(d.TITLE, base.TITLE);
    EXPECT_EQ(d.UNIT_POWER, base.UNIT_POWER);
    EXPECT_EQ(d.T_CONT_MIN, base.T_CONT_MIN);
    EXPECT_EQ(d.T_CONT_MAX, base.T_CONT_MAX);
    EXPECT_EQ(d.REL_FREQ_INC, base.REL_FREQ_INC);
    EXPECT_EQ(d.DURATION_SIGNAL, base.DURATION_SIGNAL);
    EXPECT_EQ(d.DT_SIGNAL, base.DT_SIGNAL);
    EXPECT_EQ(d.PGA_TARGET, base.PGA_TARGET);
    EXPECT_EQ(d.GRAV_ACCEL, base.GRAV_ACCEL);
    EXPECT_EQ(d.N_PTS_TARGET_SPECT, base.N_PTS_TARGET_SPECT);
    // Compares the whole container, so a stray value stored past the count given in the deck would
    // show up too.
    EXPECT_EQ(d.DAMP_RATIOS, base.DAMP_RATIOS);
    EXPECT_EQ(d.ICODE_TARGET_TYPE, base.ICODE_TARGET_TYPE);
    EXPECT_EQ(d.PERIOD_TARG_USER, base.PERIOD_TARG_USER);
    EXPECT_EQ(d.VALUE_TARG_USER, base.VALUE_TARG_USER);
    EXPECT_EQ(d.N_PTS_SIGNAL, base.N_PTS_SIGNAL);
  }
}

// --- single values after reading: defaults, clamps, derived values ---------

struct ValueCase {
  const char* name;
  DeckEdit edit;
  double (*value)(const DeckValues&);
  double expected;
};

class DeckValue : public ::testing::TestWithParam<ValueCase> {};

// The empty report is part of the expectation: defaults and clamps are applied without writing any
// message. The comparison is exact, so an expected value must be the very double the reader
// produces.
TEST_P(DeckValue, AfterReading) {
  const Outcome outcome = read_deck(deck_text(GetParam().edit));
  ASSERT_EQ(outcome.ending, Ending::kRead) << outcome.message;
  EXPECT_EQ(outcome.report, "");
  EXPECT_EQ(GetParam().value(outcome.deck), GetParam().expected);
}

// Returning double loses nothing for these integer fields: even 2147483647 lies far below 2^53, up
// to which a double holds every integer exactly.
double max_states(const DeckValues& d) { return d.MAX_STATES; }
double n_iter_match(const DeckValues& d) { return d.N_ITER_MATCH; }
// Two rules meet in this field. Zero, a negative or a missing value becomes 0.05, whereas a
// positive value below 0.0001 is raised to 0.0001, so 0.00005 gives 0.0001 and not the default.
double threshold(const DeckValues& d) { return d.TD_IMPROVE_THRESHOLD; }
// A step of zero or less becomes the duration divided by 10000. With 20 s that is 0.002 s, and the
// sample count then follows from the new step: 20 / 0.002 + 1 = 10001.
double dt_signal(const DeckValues& d) { return d.DT_SIGNAL; }
double n_pts_signal(const DeckValues& d) { return d.N_PTS_SIGNAL; }
double t_cont_min(const DeckValues& d) { return d.T_CONT_MIN; }
double t_cont_max(const DeckValues& d) { return d.T_CONT_MAX; }
double rel_freq_inc(const DeckValues& d) { return d.REL_FREQ_INC; }
double omega_cont_min(const DeckValues& d) { return d.OMEGA_CONT_MIN; }
double omega_cont_max(const DeckValues& d) { return d.OMEGA_CONT_MAX; }
double n_periods(const DeckValues& d) { return d.N_PERIODS_SPECT; }
double duration(const DeckValues& d) { return d.DURATION_SIGNAL; }
// Names count from 1 and the array from 0, so damp_ratio_3 reads element 2.
double damp_ratio_1(const DeckValues& d) { return d.DAMP_RATIOS[0]; }
double damp_ratio_3(const DeckValues& d) { return d.DAMP_RATIOS[2]; }
double damp_ratio_5(const DeckValues& d) { return d.DAMP_RATIOS[4]; }
double icode(const DeckValues& d) { return d.ICODE_TARGET_TYPE; }
double grav_accel(const DeckValues& d) { return d.GRAV_ACCEL; }
// Follows the count stored in the deck, which must be at least 1 or the index would be negative.
double last_value(const DeckValues& d) { return d.VALUE_TARG_USER[d.N_PTS_TARGET_SPECT - 1]; }

const ValueCase kValueCases[] = {
    {"max_states_9_becomes_5", {{{19, "9 0.1"}}}, max_states, 5},
    {"max_states_5_stays", {{{19, "5 0.1"}}}, max_states, 5},
    {"max_states_minus_1_becomes_0", {{{19, "-1 0.1"}}}, max_states, 0},
    {"max_states_0_stays", {{{19, "0 0.1"}}}, max_states, 0},
    {"n_iter_match_0_becomes_1", {{{15, "12345 2 0 3 100 4"}}}, n_iter_match, 1},
    {"n_iter_match_negative_becomes_1", {{{15, "12345 2 -7 3 100 4"}}}, n_iter_match, 1},
    {"threshold_half_of_minimum_becomes_minimum", {{{19, "3 0.00005"}}}, threshold, 0.0001},
    {"threshold_minimum_stays", {{{19, "3 0.0001"}}}, threshold, 0.0001},
    {"threshold_0_becomes_default", {{{19, "3 0"}}}, threshold, 0.05},
    {"threshold_negative_becomes_default", {{{19, "3 -1"}}}, threshold, 0.05},
    {"threshold_missing_becomes_default", {{{19, "3 /"}}}, threshold, 0.05},
    {"dt_0_becomes_duration_over_10000", {{{11, "0 3.0"}}}, dt_signal, 0.002},
    {"dt_0_gives_10001_points", {{{11, "0 3.0"}}}, n_pts_signal, 10001},
    {"dt_negative_is_defaulted", {{{11, "-0.01 3.0"}}}, dt_signal, 0.002},
    {"content_periods_given_stay", {{{5, "0.02 4.0 0.05 2.0 0.03"}}}, t_cont_min, 0.05},
    {"content_max_given_stays", {{{5, "0.02 4.0 0.05 2.0 0.03"}}}, t_cont_max, 2.0},
    {"increment_given_stays", {{{5, "0.02 4.0 0.05 2.0 0.03"}}}, rel_freq_inc, 0.03},
    {"omega_max_from_given_content_min", {{{5, "0.02 4.0 0.05 2.0 0.03"}}}, omega_cont_max, 6.283185307179586 / 0.05},
    {"omega_min_from_given_content_max", {{{5, "0.02 4.0 0.05 2.0 0.03"}}}, omega_cont_min, 6.283185307179586 / 2.0},
    {"negative_content_periods_are_defaulted", {{{5, "0.03 3.0 -1 -2 -0.1"}}}, t_cont_max, 3.0},
    {"increment_slash_defaulted", {{{5, "0.02 4.0 /"}}}, rel_freq_inc, 0.01},
    {"slash_content_min_defaulted", {{{5, "0.02 4.0 /"}}}, t_cont_min, 0.02},
    {"n_periods_11_accepted", {{{15, "12345 2 5 3 11 4"}}}, n_periods, 11},
    {"duration_1_accepted", {{{7, "2 2.0 10.0 1.0"}}}, duration, 1.0},
    {"duration_1_gives_101_points", {{{7, "2 2.0 10.0 1.0"}}}, n_pts_signal, 101},
    {"largest_count_that_fits", {{{7, "1 0 0 2147483646"}, {11, "1 3.0"}}}, n_pts_signal, 2147483647},
    {"count_beyond_32_bits", {{{7, "1 0 0 2147483647"}, {11, "1 3.0"}}}, n_pts_signal, MAX_ACC_PTS + 1},
    {"huge_count", {{{7, "1 0 0 1e300"}, {11, "1e-300 3.0"}}}, n_pts_signal, MAX_ACC_PTS + 1},
    {"infinite_duration", {{{7, "1 0 0 Inf"}}}, n_pts_signal, MAX_ACC_PTS + 1},
    {"nan_time_step", {{{11, "NaN 3.0"}}}, n_pts_signal, MAX_ACC_PTS + 1},
    {"infinite_time_step", {{{11, "inf 3.0"}}}, n_pts_signal, 1},
    {"repeat_count_for_three_damping_ratios", {{{15, "12345 3 5 3 100 4"}, {17, "3*0.05"}}}, damp_ratio_3, 0.05},
    {"five_damping_ratios", {{{15, "12345 5 5 3 100 4"}, {17, "0.05 0.02 0.1 0.2 0.3"}}}, damp_ratio_5, 0.3},
    {"no_damping_ratio_takes_line_17", {{{15, "12345 0 5 3 100 4"}, {17, "0.05 0.02"}}}, damp_ratio_1, 0.0},
    {"no_damping_ratio_ignores_text_of_line_17", {{{15, "12345 -1 5 3 100 4"}, {17, "abc;*/"}, {21, "1"}}}, icode, 1},
    {"null_damping_ratio_keeps_zero", {{{17, ",0.02"}}}, damp_ratio_1, 0.0},
    {"gravity_inf", {{{13, "Inf"}}}, grav_accel, std::numeric_limits<double>::infinity()},
    {"icode_1", {{{21, "1"}}}, icode, 1},
    {"points_continue_after_blank_lines", {{{26, ""}, {27, ""}, {28, "4.0, 1.25"}}}, last_value, 1.25},
};

INSTANTIATE_TEST_SUITE_P(Deck, DeckValue, ::testing::ValuesIn(kValueCases),
                         [](const ::testing::TestParamInfo<ValueCase>& info) {
                           // The name becomes part of the test's name, so it must be unique in its
                           // table and hold only letters, digits and underscores. The two later
                           // suites with named cases depend on the same rule.
                           return std::string(info.param.name);
                         });

// --- stops ------------------------------------------------------------------

struct StopCase {
  const char* name;
  DeckEdit edit;
  const char* stop_message;
  const char* report;     // the error line written before the stop
  const char* next_line;  // first line left unread
};

class DeckStop : public ::testing::TestWithParam<StopCase> {};

// The position left in the input is checked along with the texts, because it proves whether a stop
// came before or after the following lines were read.
TEST_P(DeckStop, WritesItsErrorLineAndStops) {
  const StopCase& c = GetParam();
  const Outcome outcome = read_deck(deck_text(c.edit));
  ASSERT_EQ(outcome.ending, Ending::kStop) << outcome.message;
  EXPECT_EQ(outcome.message, c.stop_message);
  EXPECT_EQ(outcome.report, c.report);
  EXPECT_EQ(outcome.next_line, c.next_line);
}

const StopCase kStopCases[] = {
    {"n_periods_10", {{{15, "12345 2 5 3 10 4"}}}, "NUMBER OF PERIODS FOR RESPONSE SPECTRUM MUST BE > 10",
     " ERROR: N_PERIODS_SPECT (Number of periods for response spectrum) MUST BE > 10\n", "<end of input>"},
    {"n_pts_target_2", {{{15, "12345 2 5 3 100 2"}}}, "N_PTS_TARGET_SPECT MUST BE >= 3",
     " ERROR: N_PTS_TARGET_SPECT MUST BE >= 3\n", "0.5 10.0"},
    // Two commas in place of the last count: it stays 0 and no point is read.
    {"n_pts_target_null", {{{15, "12345 2 5 3 100,,"}}}, "N_PTS_TARGET_SPECT MUST BE >= 3",
     " ERROR: N_PTS_TARGET_SPECT MUST BE >= 3\n", "0.02 4.0"},
    {"n_pts_target_negative_reads_no_point", {{{15, "12345 2 5 3 100 -4"}}}, "N_PTS_TARGET_SPECT MUST BE >= 3",
     " ERROR: N_PTS_TARGET_SPECT MUST BE >= 3\n", "0.02 4.0"},
    {"duration_just_below_1", {{{7, "2 2.0 10.0 0.9999999999999999"}}}, "DURATION SIGNAL MUST BE >= 1.0",
     " ERROR: DURATION SIGNAL MUST BE >= 1.0\n", "<end of input>"},
    {"duration_missing", {{{7, "2 2.0 10.0 /"}}}, "DURATION SIGNAL MUST BE >= 1.0",
     " ERROR: DURATION SIGNAL MUST BE >= 1.0\n", "<end of input>"},
    // All three checks fail: only the first one speaks.
    {"checks_in_order", {{{7, "2 2.0 10.0 0.5"}, {15, "12345 2 5 3 10 2"}}},
     "NUMBER OF PERIODS FOR RESPONSE SPECTRUM MUST BE > 10",
     " ERROR: N_PERIODS_SPECT (Number of periods for response spectrum) MUST BE > 10\n", "0.5 10.0"},
    {"points_before_duration", {{{7, "2 2.0 10.0 0.5"}, {15, "12345 2 5 3 100 0"}}}, "N_PTS_TARGET_SPECT MUST BE >= 3",
     " ERROR: N_PTS_TARGET_SPECT MUST BE >= 3\n", "0.02 4.0"},
    // The capacity stops come before the lines they guard are read, with no
    // error line; the lines that follow would not even be readable.
    {"six_damping_ratios", {{{15, "12345 6 5 3 100 4"}, {17, "not read"}}}, "MAX_DAMP_VALS OUT OF MEMORY", "",
     "not read"},
    {"501_target_points", {{{15, "12345 2 5 3 100 501"}, {23, "not read"}}, 23}, "MAX_USER_TARG_PTS OUT OF MEMORY",
     "", "not read"},
    {"501_target_points_and_no_more_lines", {{{15, "12345 2 5 3 100 501"}}, 22}, "MAX_USER_TARG_PTS OUT OF MEMORY",
     "", "<end of input>"},
};

INSTANTIATE_TEST_SUITE_P(Deck, DeckStop, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                           return std::string(info.param.name);
                         });

// The largest accepted count; the stop table shows that 501 ends the run.
TEST(ReadInputDeck, FiveHundredTargetPointsAreRead) {
  std::string points;
  for (int i = 1; i <= 500; ++i) points += std::to_string(0.01 * i) + " " + std::to_string(i) + "\n";
  // deck_text adds a line end of its own, so keeping this one would leave an extra blank line at
  // the end.
  points.pop_back();
  const Outcome outcome = read_deck(deck_text({{{15, "12345 2 5 3 100 500"}, {23, points}}, 23}));
  ASSERT_EQ(outcome.ending, Ending::kRead) << outcome.message;
  EXPECT_EQ(outcome.deck.N_PTS_TARGET_SPECT, 500);
  EXPECT_EQ(outcome.deck.VALUE_TARG_USER[499], 500.0);
}

// --- reading failures --------------------------------------------------------

struct FailureCase {
  const char* name;
  DeckEdit edit;
  const char* diagnostic;
};

class DeckReadFailure : public ::testing::TestWithParam<FailureCase> {};

// The empty report shows that a reading failure passes its text through the exception alone,
// unlike the value checks, which write an error line first.
TEST_P(DeckReadFailure, EndsTheRunWithItsDiagnostic) {
  const Outcome outcome = read_deck(deck_text(GetParam().edit));
  ASSERT_EQ(outcome.ending, Ending::kReadError) << outcome.message;
  EXPECT_EQ(outcome.message, GetParam().diagnostic);
  EXPECT_EQ(outcome.report, "");
}

const FailureCase kFailureCases[] = {
    // A short value line swallows the comment line after it.
    {"short_real_line_swallows_comment", {{{11, "0.01"}}},
     "Error reading the input deck at line 12: Bad real number in item 2 of list input"},
    {"short_integer_line_swallows_comment", {{{15, "12345 2 5 3 100"}}},
     "Error reading the input deck at line 16: Bad integer for item 6 in list input"},
    {"short_damping_line_swallows_comment", {{{17, "0.05"}}},
     "Error reading the input deck at line 18: Bad real number in item 2 of list input"},
    {"real_for_envelope_type", {{{7, "2.0 2.0 10.0 20.0"}}},
     "Error reading the input deck at line 7: Bad integer for item 1 in list input"},
    {"letter_in_a_period", {{{5, "0.02 4.0 0 O 0"}}},
     "Error reading the input deck at line 5: Bad real number in item 4 of list input"},
    {"seed_overflow", {{{15, "2147483648 2 5 3 100 4"}}},
     "Error reading the input deck at line 15: Integer overflow while reading item 1"},
    {"zero_repeat_count", {{{17, "0*0.05"}}},
     "Error reading the input deck at line 17: Zero repeat count in item 1 of list input"},
    {"repeat_count_overflow", {{{9, "2.0 999999999*1"}}},
     "Error reading the input deck at line 9: Repeat count overflow in item 2 of list input"},
    {"semicolon", {{{11, "0.01;3.0"}}},
     "Error reading the input deck at line 11: Semicolon not allowed as separator with DECIMAL='point'"},
    {"bare_point", {{{13, "."}}},
     "Error reading the input deck at line 13: Bad real number in item 1 of list input"},
    {"title_only", {{}, 1}, "Error reading the input deck at line 2 (end of input): End of file"},
    {"deck_ends_before_line_17", {{}, 16},
     "Error reading the input deck at line 17 (end of input): End of file"},
    {"no_damping_ratio_still_needs_line_17", {{{15, "12345 0 5 3 100 4"}}, 16},
     "Error reading the input deck at line 17 (end of input): End of file"},
    {"deck_ends_in_the_points", {{}, 25},
     "Error reading the input deck at line 26 (end of input): End of file"},
    {"deck_ends_before_the_points", {{}, 22},
     "Error reading the input deck at line 23 (end of input): End of file"},
};

INSTANTIATE_TEST_SUITE_P(Deck, DeckReadFailure, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ReadInputDeck, EmptyInput) {
  const Outcome outcome = read_deck("");
  ASSERT_EQ(outcome.ending, Ending::kReadError);
  EXPECT_EQ(outcome.message, "Error reading the input deck at line 1 (end of input): End of file");
}

// --- title and unit labels --------------------------------------------------

TEST(CentredTitle, ShiftsByHalfTheFreeSpace) {
  const struct {
    std::string title;
    std::string centred;
  } cases[] = {
      {"ABC", std::string(38, ' ') + "ABC" + std::string(39, ' ')},
      {"AB", std::string(39, ' ') + "AB" + std::string(39, ' ')},
      {"  AB", std::string(40, ' ') + "AB" + std::string(38, ' ')},  // leading blanks are text
      {std::string(80, 'x'), std::string(80, 'x')},
      {std::string(79, 'x'), std::string(79, 'x') + " "},  // (80 - 79) / 2 = 0
      {std::string(78, 'x'), " " + std::string(78, 'x') + " "},
      {"", std::string(80, ' ')},
  };
  for (const auto& c : cases) {
    // The title is filled to 80 characters first, the width at which the reader stores it.
    EXPECT_EQ(centred_title(padded(c.title, 80)), c.centred) << "[" << c.title << "]";
  }
}

// A title of 100 characters is cut to its first 80, here 60 "T" and 20 "u", which leaves no free
// space and so no shift.
TEST(ReadInputDeck, LongAndShortTitles) {
  const std::string hundred = std::string(60, 'T') + std::string(40, 'u');
  EXPECT_EQ(read_deck(deck_text({{{1, hundred}}})).deck.TITLE, hundred.substr(0, 80));
  EXPECT_EQ(read_deck(deck_text({{{1, "ABC"}}})).deck.TITLE,
            std::string(38, ' ') + "ABC" + std::string(39, ' '));
}

// There is no member for the Arias label, since it is expected to equal the velocity label in each
// case.
struct UnitCase {
  const char* unit_line;
  const char* disp;
  const char* vel;
  const char* acc;
  const char* power;
};

class UnitLabels : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitLabels, FromTheUnitLine) {
  const UnitCase& c = GetParam();
  const Outcome outcome = read_deck(deck_text({{{3, c.unit_line}}}));
  ASSERT_EQ(outcome.ending, Ending::kRead) << outcome.message;
  EXPECT_EQ(outcome.deck.UNIT_DISP, padded(c.disp, 20));
  EXPECT_EQ(outcome.deck.UNIT_VEL, padded(c.vel, 20));
  EXPECT_EQ(outcome.deck.UNIT_ACC, padded(c.acc, 20));
  EXPECT_EQ(outcome.deck.UNIT_ARIAS, padded(c.vel, 20));
  EXPECT_EQ(outcome.deck.UNIT_POWER, padded(c.power, 20));
}

// Text inside the first pair of brackets is the unit and anything after it is dropped. If either
// bracket is missing, the whole text is wrapped, so "[ft" becomes "[[ft]". Blanks before the unit
// inside brackets stay, those after it go, and a tab counts as text. An empty unit leaves all
// labels blank. Labels are cut at 20 characters: "[mm (millimetres)/s2]" would need 21 and loses
// its closing bracket.
const UnitCase kUnitCases[] = {
    {" [cm]", "[cm]", "[cm/s]", "[cm/s2]", "[cm2/s3]"},
    {"m", "[m]", "[m/s]", "[m/s2]", "[m2/s3]"},
    {"", "", "", "", ""},
    {"      ", "", "", "", ""},
    {"[]", "", "", "", ""},
    {"[  ] metres", "", "", "", ""},
    {"  [ km ]  ", "[ km]", "[ km/s]", "[ km/s2]", "[ km2/s3]"},
    {"[ft] feet, [in] not used", "[ft]", "[ft/s]", "[ft/s2]", "[ft2/s3]"},
    {"[ft", "[[ft]", "[[ft/s]", "[[ft/s2]", "[[ft2/s3]"},
    {"mm (millimetres)", "[mm (millimetres)]", "[mm (millimetres)/s]", "[mm (millimetres)/s2", "[mm (millimetres)2/s"},
    {"in]", "[in]]", "[in]/s]", "[in]/s2]", "[in]2/s3]"},
    {"\tm", "[\tm]", "[\tm/s]", "[\tm/s2]", "[\tm2/s3]"},
};

// Without a name function the tests are numbered by their place in the table, so inserting or
// moving a row renames the ones after it.
INSTANTIATE_TEST_SUITE_P(Deck, UnitLabels, ::testing::ValuesIn(kUnitCases));

}  // namespace
}  // namespace synthoseis
