#include "driver/deck_reader.h"

#include <cstdint>
#include <vector>

#include "base/capacities.h"
#include "base/constants.h"
#include "driver/list_input.h"
#include "base/stop.h"
#include "report/free_format.h"

namespace synthoseis {

namespace {

constexpr std::size_t kUnitLabelWidth = 20;

void skip_comment_line(DeckLines& lines) { read_text_line(lines); }

std::string unit_label(const std::string& unit, const char* suffix) {
  std::string label = "[" + unit + suffix;
  label.resize(kUnitLabelWidth, ' ');
  return label;
}

// Stops the run after writing the error line that explains it.
[[noreturn]] void stop_with_error_line(const char* error_line, const char* stop_message) {
  WRITE_FREE({error_line});
  STOP(stop_message);
}

void check_deck(const DeckValues& deck) {
  if (deck.N_PERIODS_SPECT <= 10) {
    stop_with_error_line(
        "ERROR: N_PERIODS_SPECT (Number of periods for response spectrum) MUST BE > 10",
        "NUMBER OF PERIODS FOR RESPONSE SPECTRUM MUST BE > 10");
  }
  if (deck.N_PTS_TARGET_SPECT <= 2) {
    stop_with_error_line("ERROR: N_PTS_TARGET_SPECT MUST BE >= 3",
                         "N_PTS_TARGET_SPECT MUST BE >= 3");
  }
  if (deck.DURATION_SIGNAL < 1.0) {
    stop_with_error_line("ERROR: DURATION SIGNAL MUST BE >= 1.0",
                         "DURATION SIGNAL MUST BE >= 1.0");
  }
}

// Defaults for values left at zero (or given as negative), in this order:
// the frequency increment default reads T_TARGET_MIN and the time step
// default reads the duration, both final by then.
void apply_defaults(DeckValues& deck) {
  if (deck.MAX_STATES < 0) deck.MAX_STATES = 0;
  if (deck.MAX_STATES > 5) deck.MAX_STATES = 5;
  if (deck.N_ITER_MATCH < 1) deck.N_ITER_MATCH = 1;
  if (deck.T_CONT_MIN <= 0.0) deck.T_CONT_MIN = deck.T_TARGET_MIN;
  if (deck.T_CONT_MAX <= 0.0) deck.T_CONT_MAX = deck.T_TARGET_MAX;
  if (deck.REL_FREQ_INC <= 0.0) deck.REL_FREQ_INC = 0.5 * deck.T_TARGET_MIN;
  if (deck.DT_SIGNAL <= 0.0) deck.DT_SIGNAL = deck.DURATION_SIGNAL / 10000.0;
  if (deck.TD_IMPROVE_THRESHOLD <= 0.0) {
    deck.TD_IMPROVE_THRESHOLD = 0.05;
  } else if (deck.TD_IMPROVE_THRESHOLD < 0.0001) {
    deck.TD_IMPROVE_THRESHOLD = 0.0001;
  }
}

void derive_values(DeckValues& deck) {
  // The small excess over 1 keeps a quotient that falls a hair below a whole
  // number (20 / 0.01) from losing its last sample to the truncation.
  const double samples = deck.DURATION_SIGNAL / deck.DT_SIGNAL + 1.000001;
  // A count beyond 32 bits (or a NaN from Inf/Inf or a NaN time step) cannot
  // be held; it is kept as one more than the capacity so that the capacity
  // check after the echo rejects it. The conversion is made only where the
  // quotient is known to fit: converting one that does not raises the
  // invalid-operation flag, which the note before a stop would report (the
  // build keeps every compiler from moving it above the test). A NaN
  // quotient has raised that flag already, in the checks or the division.
  if (samples < 2147483648.0 && samples > -2147483649.0) {
    deck.N_PTS_SIGNAL = static_cast<std::int32_t>(samples);
  } else {
    deck.N_PTS_SIGNAL = MAX_ACC_PTS + 1;
  }
  deck.OMEGA_CONT_MAX = TWO_PI / deck.T_CONT_MIN;
  deck.OMEGA_CONT_MIN = TWO_PI / deck.T_CONT_MAX;
}

}  // namespace

std::string centred_title(const std::string& title) {
  const std::size_t last = title.find_last_not_of(' ');
  const std::size_t length = last == std::string::npos ? 0 : last + 1;
  const std::size_t shift = length < kTextLineWidth ? (kTextLineWidth - length) / 2 : 0;
  std::string centred = std::string(shift, ' ') + title;
  centred.resize(kTextLineWidth, ' ');
  return centred;
}

void build_unit_labels(DeckValues& deck) {
  std::string unit = deck.LENGTH_UNIT;
  const std::size_t first = unit.find_first_not_of(' ');
  if (first != std::string::npos) {
    unit = unit.substr(first) + std::string(first, ' ');
    // "[cm]" stands for cm; a bracket that is never closed is part of the unit.
    if (unit.front() == '[') {
      const std::size_t close = unit.find(']');
      if (close != std::string::npos) unit = unit.substr(1, close - 1);
    }
    unit.erase(unit.find_last_not_of(' ') + 1);
  } else {
    unit.clear();
  }
  if (unit.empty()) {
    const std::string blank(kUnitLabelWidth, ' ');
    deck.UNIT_DISP = deck.UNIT_VEL = deck.UNIT_ACC = deck.UNIT_ARIAS = deck.UNIT_POWER = blank;
    return;
  }
  deck.UNIT_DISP = unit_label(unit, "]");
  deck.UNIT_VEL = unit_label(unit, "/s]");
  deck.UNIT_ACC = unit_label(unit, "/s2]");
  deck.UNIT_ARIAS = unit_label(unit, "/s]");
  deck.UNIT_POWER = unit_label(unit, "2/s3]");
}

std::span<const std::string_view> deck_group_items(DeckGroup group) {
  static constexpr std::string_view kTitle[] = {"TITLE"};
  static constexpr std::string_view kUnit[] = {"LENGTH_UNIT"};
  static constexpr std::string_view kPeriods[] = {"T_TARGET_MIN", "T_TARGET_MAX", "T_CONT_MIN", "T_CONT_MAX",
                                                  "REL_FREQ_INC"};
  static constexpr std::string_view kEnvelope[] = {"ENV_TYPE", "ENV_RISE_TIME", "ENV_PLATEAU_TIME", "DURATION_SIGNAL"};
  static constexpr std::string_view kParameters[] = {"PARAM_POWER_RISE", "PARAM_A0_EXP", "PARAM_ALPHA_EXP",
                                                     "PARAM_BETA_EXP"};
  static constexpr std::string_view kStep[] = {"DT_SIGNAL", "PGA_TARGET"};
  static constexpr std::string_view kGravity[] = {"GRAV_ACCEL"};
  static constexpr std::string_view kCounts[] = {"RANDOM_SEED", "N_DAMP_RATIOS", "N_ITER_MATCH", "N_MOTIONS",
                                                 "N_PERIODS_SPECT", "N_PTS_TARGET_SPECT"};
  static constexpr std::string_view kDamping[] = {"DAMP_RATIOS"};
  static constexpr std::string_view kPhase2[] = {"MAX_STATES", "TD_IMPROVE_THRESHOLD"};
  static constexpr std::string_view kType[] = {"ICODE_TARGET_TYPE"};
  static constexpr std::string_view kPoints[] = {"PERIOD_TARG_USER", "VALUE_TARG_USER"};
  switch (group) {
    case DeckGroup::TITLE: return kTitle;
    case DeckGroup::LENGTH_UNIT: return kUnit;
    case DeckGroup::PERIOD_RANGE: return kPeriods;
    case DeckGroup::ENVELOPE: return kEnvelope;
    case DeckGroup::ENVELOPE_PARAMETERS: return kParameters;
    case DeckGroup::STEP_AND_PGA: return kStep;
    case DeckGroup::GRAVITY: return kGravity;
    case DeckGroup::COUNTS: return kCounts;
    case DeckGroup::DAMPING_RATIOS: return kDamping;
    case DeckGroup::PHASE2: return kPhase2;
    case DeckGroup::TARGET_TYPE: return kType;
    case DeckGroup::TARGET_POINTS: return kPoints;
  }
  return {};
}

void READ_INPUT_DECK(std::istream& input, DeckValues& deck, DeckLayout* layout) {
  DeckLines lines(input);
  // Every group after the title follows one comment line; where it stands,
  // and the values read so far, are noted as soon as it is read.
  auto group = [&lines, &deck, layout](DeckGroup which, auto&& read) {
    if (which != DeckGroup::TITLE) skip_comment_line(lines);
    const std::int64_t first = lines.line_number() + 1;
    read();
    if (layout != nullptr) {
      layout->groups[static_cast<std::size_t>(which)] = {first, lines.line_number()};
      layout->as_read = deck;
    }
  };

  group(DeckGroup::TITLE, [&] { deck.TITLE = read_text_line(lines); });
  group(DeckGroup::LENGTH_UNIT, [&] { deck.LENGTH_UNIT = read_text_line(lines); });
  group(DeckGroup::PERIOD_RANGE, [&] {
    read_values(lines, {deck.T_TARGET_MIN, deck.T_TARGET_MAX, deck.T_CONT_MIN, deck.T_CONT_MAX, deck.REL_FREQ_INC});
  });
  group(DeckGroup::ENVELOPE, [&] {
    read_values(lines, {deck.ENV_TYPE, deck.ENV_RISE_TIME, deck.ENV_PLATEAU_TIME, deck.DURATION_SIGNAL});
  });
  group(DeckGroup::ENVELOPE_PARAMETERS, [&] {
    read_values(lines, {deck.PARAM_POWER_RISE, deck.PARAM_A0_EXP, deck.PARAM_ALPHA_EXP, deck.PARAM_BETA_EXP});
  });
  group(DeckGroup::STEP_AND_PGA, [&] { read_values(lines, {deck.DT_SIGNAL, deck.PGA_TARGET}); });
  group(DeckGroup::GRAVITY, [&] { read_values(lines, {deck.GRAV_ACCEL}); });
  group(DeckGroup::COUNTS, [&] {
    read_values(lines, {deck.RANDOM_SEED, deck.N_DAMP_RATIOS, deck.N_ITER_MATCH, deck.N_MOTIONS,
                        deck.N_PERIODS_SPECT, deck.N_PTS_TARGET_SPECT});
  });
  group(DeckGroup::DAMPING_RATIOS, [&] {
    // The counts say how many ratios there are; too many for the storage
    // stop the run before the line is read. The line is taken even when it
    // is to give no ratio.
    if (deck.N_DAMP_RATIOS > MAX_DAMP_VALS) STOP("MAX_DAMP_VALS OUT OF MEMORY");
    std::vector<ListItem> ratios;
    for (std::int32_t i = 0; i < deck.N_DAMP_RATIOS; ++i) ratios.emplace_back(deck.DAMP_RATIOS[i]);
    read_values(lines, ratios);
  });
  group(DeckGroup::PHASE2, [&] { read_values(lines, {deck.MAX_STATES, deck.TD_IMPROVE_THRESHOLD}); });
  group(DeckGroup::TARGET_TYPE, [&] { read_values(lines, {deck.ICODE_TARGET_TYPE}); });
  skip_comment_line(lines);

  if (deck.N_PTS_TARGET_SPECT > MAX_USER_TARG_PTS) STOP("MAX_USER_TARG_PTS OUT OF MEMORY");
  if (deck.N_PTS_TARGET_SPECT > 0) {
    // One read for all the (period, value) pairs, however they are spread
    // over the lines.
    std::vector<ListItem> points;
    points.reserve(2 * static_cast<std::size_t>(deck.N_PTS_TARGET_SPECT));
    for (std::int32_t i = 0; i < deck.N_PTS_TARGET_SPECT; ++i) {
      points.emplace_back(deck.PERIOD_TARG_USER[i]);
      points.emplace_back(deck.VALUE_TARG_USER[i]);
    }
    const std::int64_t first = lines.line_number() + 1;
    read_values(lines, points);
    if (layout != nullptr) {
      layout->groups[static_cast<std::size_t>(DeckGroup::TARGET_POINTS)] = {first, lines.line_number()};
      layout->as_read = deck;
    }
  }

  deck.TITLE = centred_title(deck.TITLE);
  build_unit_labels(deck);
  check_deck(deck);
  apply_defaults(deck);
  derive_values(deck);
}

}  // namespace synthoseis
