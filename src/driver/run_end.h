// How a run ends: every way out of the run sequence becomes one exit status
// and, apart from a normal end, one explanation on standard error. Nothing
// escapes as an abort: a stop, unreadable input, a report that cannot be
// written, and a failure the program cannot recover from (the system
// refusing memory, say) each have their own ending.
#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "base/stop.h"
#include "report/report_stream.h"

namespace synthoseis {

// How a run ended: its exit status and what goes to standard error (the
// floating-point note and stop line, a reading diagnostic, a failure line;
// empty for a normal end). The report written so far has been flushed
// before this is made, so standard error is written after the report.
struct RunEnding {
  int status = kExitNormal;
  std::string standard_error;
  std::string stop_message;  // a stopped run: the stop's message, as "STOP " is followed by it
};

// A run that ended normally: flushes the report.
RunEnding finish_normal_end();

// A stopped run: flushes the report; the floating-point note and the stop
// line.
RunEnding finish_stop(const RunStop& stop);

// A run whose deck could not be read.
RunEnding finish_read_failure(const DeckReadError& failure);

// A run whose report could not be written: the reason.
RunEnding finish_report_failure(const ReportWriteError& failure);

// A run that could not go on for a reason outside its own checks: the
// report written so far goes out, then one line.
RunEnding finish_unexpected_failure(std::string_view reason);

// Runs `sequence` with the report going to the calling thread's report
// stream, and returns how it ended. The companion runs the run sequence in
// its own process through this, so its report, standard error and exit
// status are the program's.
template <typename Sequence>
RunEnding run_to_ending(Sequence&& sequence) {
  try {
    sequence();
    return finish_normal_end();
  } catch (const RunStop& stop) {
    return finish_stop(stop);
  } catch (const DeckReadError& failure) {
    return finish_read_failure(failure);
  } catch (const ReportWriteError& failure) {
    return finish_report_failure(failure);
  } catch (const std::bad_alloc&) {
    return finish_unexpected_failure("not enough memory");
  } catch (const std::exception& failure) {
    return finish_unexpected_failure(failure.what());
  } catch (...) {
    return finish_unexpected_failure("unknown failure");
  }
}

// True when the report is a finished one: it ends with the closing line the
// run writes last, an empty line and a row of 80 asterisks (each line end a
// line feed, or a carriage return and a line feed).
bool is_finished_report(std::string_view report);

// Writes text on the process's standard error at once.
void write_standard_error(std::string_view text);

// Runs `sequence`, writes its ending on standard error and returns the
// exit status of however it ended.
template <typename Sequence>
int run_to_exit_status(Sequence&& sequence) {
  const RunEnding ending = run_to_ending(std::forward<Sequence>(sequence));
  write_standard_error(ending.standard_error);
  return ending.status;
}

}  // namespace synthoseis
