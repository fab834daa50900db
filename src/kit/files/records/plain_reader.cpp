// Plain text columns: one value a row (acceleration, with the step given)
// or two (time and acceleration), separated by blanks, after any comment
// lines beginning with '#'. The last comment line before the data that
// holds bracketed or parenthesised units is the column header:
// "#Time [sec]  Acceleration [g]" states a time in seconds and the
// acceleration in g; the acceleration's unit is its first group that is
// not a time unit.
#include <string>
#include <vector>

#include "kit/files/records/record_readers.h"
#include "kit/files/records/record_text.h"

namespace synthoseis::kit::records::detail {

ParsedRecord read_plain(std::string_view text, const ReadOptions& options) {
  ParsedRecord parsed;
  LineCursor lines(text);
  std::string_view line;
  std::string_view column_header;
  std::size_t column_header_line = 0;
  std::size_t columns = 0;
  TimeColumn time(options.dt, options.time_tolerance);
  Component component;
  std::vector<std::string_view> fields;
  while (lines.next(line)) {
    if (is_blank_line(line)) continue;
    if (is_comment_line(line)) {
      if (columns == 0) {
        parsed.provenance.header.emplace_back(line);
        if (!unit_groups(line).empty()) {
          column_header = line;
          column_header_line = lines.number();
        }
      }
      continue;
    }
    blank_fields(line, fields);
    if (columns == 0) {
      columns = fields.size();
      if (columns != 1 && columns != 2) {
        refuse(lines.number(), values_text(columns) + " on a row: a plain record has one column " +
                                   "(acceleration) or two (time, acceleration)");
      }
    } else if (fields.size() != columns) {
      refuse(lines.number(), values_text(fields.size()) + " on a row where the rows above have " +
                                 std::to_string(columns));
    }
    if (columns == 2) time.add(fields[0], lines.number());
    component.samples.push_back(read_number(fields.back(), lines.number()));
    parsed.last_line = lines.number();
  }
  if (columns == 0) refuse(lines.number(), "no samples: the file holds no row of numbers");
  parsed.provenance.format = columns == 2 ? "two columns (time, acceleration)" : "one column (acceleration)";
  if (columns == 2) take_time_column(time, options, parsed);
  for (std::string_view group : unit_groups(column_header)) {
    if (read_unit(group).kind == UnitReading::Kind::time) continue;
    parsed.unit_stated = true;
    parsed.unit_text = group;
    parsed.unit_line = column_header_line;
    parsed.unit_from = "the column header on line " + std::to_string(column_header_line);
    break;
  }
  parsed.components.push_back(std::move(component));
  return parsed;
}

}  // namespace synthoseis::kit::records::detail
