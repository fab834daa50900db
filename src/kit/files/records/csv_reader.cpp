// CSV with a header row naming the columns, after any comment lines
// beginning with '#': "time [s],acceleration [m/s2],velocity [m/s],...".
// A column is a time column when its name is "time" or "t"; it is an
// acceleration when its name begins with "acc", or, in a file with a time
// column, when its unit is one of acceleration ("time (s), NS (cm/s/s), EW
// (cm/s/s), UD (cm/s/s)" has three components). A column of any other name
// is read only when the caller names it as the component. Without a time
// column the step is the dt given.
#include <string>
#include <vector>

#include "kit/files/records/record_readers.h"
#include "kit/files/records/record_text.h"

namespace synthoseis::kit::records::detail {

ParsedRecord read_csv(std::string_view text, const ReadOptions& options) {
  ParsedRecord parsed;
  parsed.provenance.format = "CSV";
  LineCursor lines(text);
  std::string_view line;
  std::vector<std::string_view> fields;
  std::vector<std::string> unquoted;
  while (lines.next(line)) {
    if (is_blank_line(line)) continue;
    if (!is_comment_line(line)) break;
    parsed.provenance.header.emplace_back(line);
  }
  if (is_blank_line(line) || is_comment_line(line)) refuse(lines.number(), "no header row: the file holds no columns");
  const std::size_t header_line = lines.number();
  parsed.provenance.header.emplace_back(line);
  comma_fields(line, fields, unquoted);
  bool all_numbers = true;
  for (std::string_view field : fields) all_numbers = all_numbers && is_number(field);
  if (all_numbers) {
    refuse(header_line, "line " + std::to_string(header_line) +
                            " holds numbers where a CSV record's header row names its columns");
  }
  std::vector<std::string> names, units;
  std::vector<bool> has_unit;
  std::optional<std::size_t> time_column;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Label label = read_label(fields[i]);
    names.emplace_back(label.name);
    units.emplace_back(label.unit);
    has_unit.push_back(label.has_unit);
    const std::string name = lower(label.name);
    if (name == "time" || name == "t") {
      if (time_column) refuse(header_line, "two time columns, " + shown(names[*time_column]) + " and " + shown(label.name));
      time_column = i;
      if (label.has_unit && read_unit(label.unit).kind != UnitReading::Kind::time) {
        refuse(header_line, "the time column's unit " + shown(label.unit) + " is not seconds");
      }
    }
  }
  // The components: the column the caller names, else the acceleration
  // columns by name or unit.
  std::vector<std::size_t> chosen;
  const std::string wanted = lower(options.component);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (time_column && i == *time_column) continue;
    if (!wanted.empty() && lower(names[i]) == wanted) {
      chosen.assign(1, i);
      break;
    }
    const bool by_name = lower(names[i]).rfind("acc", 0) == 0;
    const bool by_unit = time_column && has_unit[i] && read_unit(units[i]).kind == UnitReading::Kind::acceleration;
    if (by_name || by_unit) chosen.push_back(i);
  }
  if (chosen.empty()) {
    std::string listed;
    for (std::size_t i = 0; i < names.size(); ++i) listed += (i ? ", " : "") + shown(names[i]);
    refuse(header_line, "no acceleration column among " + listed +
                            " (a name beginning with \"acc\", or a unit of acceleration beside a time column): name "
                            "the column as the component");
  }
  for (std::size_t k = 1; k < chosen.size(); ++k) {
    if (units[chosen[k]] != units[chosen[0]] || has_unit[chosen[k]] != has_unit[chosen[0]]) {
      refuse(header_line, "the columns " + shown(names[chosen[0]]) + " and " + shown(names[chosen[k]]) +
                              " state different units");
    }
  }
  if (has_unit[chosen[0]]) {
    parsed.unit_stated = true;
    parsed.unit_text = units[chosen[0]];
    parsed.unit_line = header_line;
    parsed.unit_from = "the header row on line " + std::to_string(header_line);
  }
  std::vector<Component> components(chosen.size());
  for (std::size_t k = 0; k < chosen.size(); ++k) components[k].name = names[chosen[k]];
  TimeColumn time(options.dt, options.time_tolerance);
  const std::size_t columns = fields.size();
  while (lines.next(line)) {
    if (is_blank_line(line) || is_comment_line(line)) continue;
    comma_fields(line, fields, unquoted);
    if (fields.size() != columns) {
      refuse(lines.number(), values_text(fields.size()) + " on a row where the header row names " +
                                 std::to_string(columns) + " columns");
    }
    if (time_column) time.add(fields[*time_column], lines.number());
    for (std::size_t k = 0; k < chosen.size(); ++k) {
      components[k].samples.push_back(read_number(fields[chosen[k]], lines.number()));
    }
    parsed.last_line = lines.number();
  }
  if (components[0].samples.empty()) refuse(header_line, "no samples: no row follows the header row");
  if (time_column) take_time_column(time, options, parsed);
  parsed.components = std::move(components);
  return parsed;
}

}  // namespace synthoseis::kit::records::detail
