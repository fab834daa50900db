// The readers of each format, behind read_record: each turns a file's text
// into its components and what it states of its step and unit, or refuses
// it at a line (detail::refuse). What every format shares, the options
// against what the file states, is applied once after them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kit/files/records/read_record.h"
#include "kit/files/records/record.h"
#include "kit/files/records/record_text.h"

namespace synthoseis::kit::records::detail {

struct ParsedRecord {
  std::vector<Component> components;
  // The step the file states, with the line that states it and where it
  // came from. A time column checks the step itself (against the dt given,
  // if any): `step_checked` is then true.
  std::optional<double> step;
  std::size_t step_line = 0;
  std::string step_from;
  bool step_checked = false;
  double start_time = 0;
  // The unit as the file words it (`unit_stated`, at `unit_line`), or the
  // unit its format fixes (`format_unit`, as `unit_from` says).
  bool unit_stated = false;
  std::string unit_text;
  std::size_t unit_line = 0;
  std::string unit_from;
  std::optional<AccelerationUnit> format_unit;
  // The last line of the data, for a refusal of the record as a whole.
  std::size_t last_line = 0;
  Provenance provenance;
};

// The step and start of a time column read to its end.
void take_time_column(const TimeColumn& time, const ReadOptions& options, ParsedRecord& parsed);

ParsedRecord read_at2(std::string_view text, const ReadOptions& options);
ParsedRecord read_smc(std::string_view text, const ReadOptions& options);
ParsedRecord read_bbp(std::string_view text, const ReadOptions& options);
ParsedRecord read_plain(std::string_view text, const ReadOptions& options);
ParsedRecord read_csv(std::string_view text, const ReadOptions& options);
ParsedRecord read_json(std::string_view text, const ReadOptions& options);

}  // namespace synthoseis::kit::records::detail
