// SCEC Broadband Platform .bbp: comment lines beginning with '#', then rows
// of time and three components, north-south, east-west and up-down,
// separated by blanks or commas. The last comment line names the columns
// with their units ("#  Time(sec)  N-S(cm/s/s)  E-W(cm/s/s)  U-D(cm/s/s)",
// or "# Time (s), NS (cm/s), EW (cm/s), UD (cm/s)"); without such a line the
// components take the format's names and the unit must be given.
#include <string>
#include <vector>

#include "kit/files/records/record_readers.h"
#include "kit/files/records/record_text.h"

namespace synthoseis::kit::records::detail {

namespace {

constexpr std::size_t kColumns = 4;
const char* const kFormatNames[3] = {"NS", "EW", "UD"};

void row_fields(std::string_view line, std::vector<std::string_view>& fields, std::vector<std::string>& unquoted) {
  if (line.find(',') != std::string_view::npos) {
    comma_fields(line, fields, unquoted);
  } else {
    blank_fields(line, fields);
  }
}

}  // namespace

ParsedRecord read_bbp(std::string_view text, const ReadOptions& options) {
  ParsedRecord parsed;
  parsed.provenance.format = "SCEC BBP";
  LineCursor lines(text);
  std::string_view line;
  std::string_view names_line;
  std::size_t names_line_number = 0;
  std::vector<std::string_view> fields;
  std::vector<std::string> unquoted;
  TimeColumn time(options.dt, options.time_tolerance);
  std::vector<Component> components(3);
  bool data = false;
  while (lines.next(line)) {
    if (is_blank_line(line)) continue;
    if (is_comment_line(line)) {
      if (!data) {
        parsed.provenance.header.emplace_back(line);
        names_line = line;
        names_line_number = lines.number();
      }
      continue;
    }
    data = true;
    row_fields(line, fields, unquoted);
    if (fields.size() != kColumns) {
      refuse(lines.number(), values_text(fields.size()) + " on a row: a .bbp row holds the time and " +
                                 "three components (NS, EW, UD)");
    }
    time.add(fields[0], lines.number());
    for (std::size_t k = 0; k < 3; ++k) components[k].samples.push_back(read_number(fields[k + 1], lines.number()));
    parsed.last_line = lines.number();
  }
  if (!data) refuse(lines.number(), "no samples: the file holds no row of numbers");
  take_time_column(time, options, parsed);

  // The column names, when the last comment line names four columns.
  std::string_view names = trim_blanks(names_line);
  if (!names.empty()) names.remove_prefix(1);
  row_fields(names, fields, unquoted);
  if (fields.size() == kColumns) {
    const Label time_label = read_label(fields[0]);
    if (time_label.has_unit && read_unit(time_label.unit).kind != UnitReading::Kind::time) {
      refuse(names_line_number, "the time column's unit " + shown(time_label.unit) + " is not seconds");
    }
    Label labels[3] = {read_label(fields[1]), read_label(fields[2]), read_label(fields[3])};
    for (std::size_t k = 0; k < 3; ++k) {
      components[k].name = labels[k].name;
      if (labels[k].unit != labels[0].unit || labels[k].has_unit != labels[0].has_unit) {
        refuse(names_line_number, "the components " + shown(labels[0].name) + " and " + shown(labels[k].name) +
                                      " state different units");
      }
    }
    if (labels[0].has_unit) {
      parsed.unit_stated = true;
      parsed.unit_text = labels[0].unit;
      parsed.unit_line = names_line_number;
      parsed.unit_from = "the column names on line " + std::to_string(names_line_number);
    }
  } else {
    for (std::size_t k = 0; k < 3; ++k) components[k].name = kFormatNames[k];
    parsed.provenance.notes.push_back("no comment line names the columns: NS, EW, UD, the format's order");
  }
  parsed.components = std::move(components);
  return parsed;
}

}  // namespace synthoseis::kit::records::detail
