// Fuzz target of the deck reader: any bytes as the input deck. Reading must
// end in one of three ways (values read, a stop, a reading failure) without
// a crash, a hang or a sanitizer report, and leave the deck in the shape the
// rest of the run relies on.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "base/capacities.h"
#include "driver/deck_reader.h"
#include "driver/deck_values.h"
#include "base/stop.h"
#include "support/report_capture.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

void check_read_deck(const synthoseis::DeckValues& deck) {
  using namespace synthoseis;
  require(deck.TITLE.size() == 80 && deck.LENGTH_UNIT.size() == 80);
  for (const std::string* label :
       {&deck.UNIT_DISP, &deck.UNIT_VEL, &deck.UNIT_ACC, &deck.UNIT_ARIAS, &deck.UNIT_POWER}) {
    require(label->size() == 20);
  }
  require(deck.N_PERIODS_SPECT > 10);
  require(deck.N_PTS_TARGET_SPECT >= 3 && deck.N_PTS_TARGET_SPECT <= MAX_USER_TARG_PTS);
  require(deck.N_DAMP_RATIOS <= MAX_DAMP_VALS);
  require(deck.MAX_STATES >= 0 && deck.MAX_STATES <= 5);
  require(deck.N_ITER_MATCH >= 1);
  // NaN passes every comparison-based check; anything else is in range.
  require(!(deck.DURATION_SIGNAL < 1.0));
  require(!(deck.TD_IMPROVE_THRESHOLD < 0.0001));
  require(deck.N_PTS_SIGNAL >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace synthoseis;
  std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
  testing_support::CapturedReport report;
  DeckValues deck;
  try {
    READ_INPUT_DECK(input, deck);
    require(report.text().empty());
    check_read_deck(deck);
  } catch (const RunStop& stop) {
    const std::string& message = stop.message();
    const bool capacity =
        message == "MAX_DAMP_VALS OUT OF MEMORY" || message == "MAX_USER_TARG_PTS OUT OF MEMORY";
    require(capacity || message == "NUMBER OF PERIODS FOR RESPONSE SPECTRUM MUST BE > 10" ||
            message == "N_PTS_TARGET_SPECT MUST BE >= 3" || message == "DURATION SIGNAL MUST BE >= 1.0");
    // Capacity stops write nothing; the checks write exactly one error line.
    require(capacity ? report.text().empty() : starts_with(report.text(), " ERROR: "));
  } catch (const DeckReadError& failure) {
    require(starts_with(failure.diagnostic(), "Error reading the input deck at line "));
    require(report.text().empty());
  }
  return 0;
}
