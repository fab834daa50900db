// How a run ends: every way out of the run sequence becomes one exit status
// and, apart from a normal end, one explanation on standard error. Nothing
// escapes as an abort: a stop, unreadable input, a report that cannot be
// written, and a failure the program cannot recover from (the system
// refusing memory, say) each have their own ending.
#pragma once

#include <new>
#include <stdexcept>
#include <string_view>

#include "base/stop.h"
#include "report/report_stream.h"

namespace synthoseis {

// A run that ended normally: flushes the report.
int finish_normal_end();

// A stopped run: flushes the report, writes the floating-point note and the
// stop line on standard error.
int finish_stop(const RunStop& stop);

// A run whose deck could not be read.
int finish_read_failure(const DeckReadError& failure);

// A run whose report could not be written: the reason on standard error.
int finish_report_failure(const ReportWriteError& failure);

// A run that could not go on for a reason outside its own checks: the
// report written so far goes out, then one line on standard error.
int finish_unexpected_failure(std::string_view reason);

// Runs `sequence` and returns the exit status of however it ended.
template <typename Sequence>
int run_to_exit_status(Sequence&& sequence) {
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

}  // namespace synthoseis
