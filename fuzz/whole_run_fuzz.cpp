// Fuzz target of the whole run: any bytes as the input deck, run from the
// deck to the closing line with the report collected in memory and thrown
// away. A run must end in one of three ways (the closing line, a stop, a
// reading failure) without a crash, a hang or a sanitizer report. Decks
// whose estimated cost is too high for a fuzzing pace are read but not run.
#include <xmmintrin.h>

#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "driver/deck_reader.h"
#include "driver/deck_values.h"
#include "driver/deck_warnings.h"
#include "driver/run_driver.h"
#include "driver/run_end.h"
#include "driver/run_state.h"
#include "base/floating_point.h"
#include "base/stop.h"
#include "report/report_stream.h"
#include "support/report_capture.h"

namespace {

using namespace synthoseis;

// Oscillator sub-steps plus synthesis terms: a few tenths of a second under
// the sanitizers.
constexpr double kCostLimit = 2.0e7;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Reads the deck apart (its error lines discarded) and tells whether the
// run it describes is cheap enough. A deck that cannot be read or stops
// while reading costs nothing.
bool cheap_enough(const std::string& bytes) {
  ReportStream discarded;
  ReportRedirect redirect(discarded);
  std::istringstream input(bytes);
  auto deck = std::make_unique<DeckValues>();
  try {
    READ_INPUT_DECK(input, *deck);
  } catch (const RunStop&) {
    return true;
  } catch (const DeckReadError&) {
    return true;
  }
  return estimated_run_cost(*deck).total <= kCostLimit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!cheap_enough(bytes)) return -1;  // kept out of the corpus

  // The environment of a fresh process, so that a stop's note reflects
  // this run only.
  const FreshFloatingPoint environment;
  testing_support::CapturedReport report;
  std::istringstream input(bytes);
  // Every run starts from a copy of a fresh state: copying into storage
  // already set aside is far cheaper than setting aside tens of megabytes
  // for every input.
  static const auto fresh = std::make_unique<const RunState>();
  static const auto run = std::make_unique<RunState>();
  *run = *fresh;
  try {
    RUN_SEQUENCE(input, *run);
    // A complete report ends with the closing line.
    require(is_finished_report(report.text()));
  } catch (const RunStop& stop) {
    require(!stop.message().empty());
    const std::string note = floating_point_exception_note();
    require(note.empty() || ends_with(note, "\n"));
  } catch (const DeckReadError& failure) {
    require(failure.diagnostic().rfind("Error reading the input deck at line ", 0) == 0);
    require(report.text().empty());
  }
  return 0;
}
