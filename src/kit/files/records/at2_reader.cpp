// PEER AT2: four header lines, then the samples, any number to a line
// (five in the NGA-West2 files):
//
//   PEER NGA STRONG MOTION DATABASE RECORD                    title
//   Imperial Valley-06, 10/15/1979, El Centro Array #12, 140  event, date, station, component
//   ACCELERATION TIME SERIES IN UNITS OF G                     unit
//   NPTS=   7814, DT=   .0050 SEC,                             count and step (NGA-West2)
//     4000    0.0050   NPTS, DT                                count and step (the older layout)
//
// The count and step are read as fields, not from fixed columns, so a step
// written whole past column 25 (as the companion writes one that needs more
// than eight) is read as written.
#include <algorithm>
#include <string>
#include <vector>

#include "kit/files/records/record_readers.h"
#include "kit/files/records/record_text.h"

namespace synthoseis::kit::records::detail {

namespace {

// Line 2 of the NGA-West2 files is "event, date, station, component"; a
// station name may itself hold a comma, so the fields around it are counted
// from both ends. The older layout writes "EVENT DATE TIME, STATION,
// COMPONENT" ("IMPERIAL VALLEY 10/15/79 2316, EL CENTRO ARRAY 6, 230").
void read_line_two(std::string_view line, Provenance& provenance) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(trim_blanks(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (fields.size() >= 4) {
    provenance.event = fields[0];
    provenance.date = fields[1];
    std::string station;
    for (std::size_t i = 2; i + 1 < fields.size(); ++i) station += (i > 2 ? ", " : "") + std::string(fields[i]);
    provenance.station = station;
    provenance.component = fields.back();
  } else if (fields.size() == 3) {
    // The date is the first word with two slashes; the time may follow it.
    const std::string_view first = fields[0];
    std::vector<std::string_view> words;
    blank_fields(first, words);
    std::size_t date_word = words.size();
    for (std::size_t i = 0; i < words.size(); ++i) {
      std::size_t slashes = 0;
      for (char c : words[i]) slashes += c == '/';
      if (slashes == 2) {
        date_word = i;
        break;
      }
    }
    if (date_word < words.size()) {
      const std::size_t at = static_cast<std::size_t>(words[date_word].data() - first.data());
      provenance.event = trim_blanks(first.substr(0, at));
      provenance.date = trim_blanks(first.substr(at));
    } else {
      provenance.event = first;
    }
    provenance.station = fields[1];
    provenance.component = fields[2];
  }
}

// The unit after "UNITS OF" on line 3, without a closing full stop.
void read_line_three(std::string_view line, ParsedRecord& parsed) {
  const std::string capitals = upper(line);
  if (capitals.find("VELOCITY") != std::string::npos || capitals.find("DISPLACEMENT") != std::string::npos) {
    if (capitals.find("ACCELERATION") == std::string::npos) {
      refuse(3, "line 3 " + shown(trim_blanks(line)) + " is not of an acceleration time series");
    }
  }
  const std::size_t at = capitals.find("UNITS OF");
  if (at == std::string::npos) return;
  std::string_view unit = trim_blanks(line.substr(at + 8));
  while (!unit.empty() && unit.back() == '.') unit.remove_suffix(1);
  parsed.unit_stated = true;
  parsed.unit_text = trim_blanks(unit);
  parsed.unit_line = 3;
  parsed.unit_from = "line 3";
}

struct CountLine {
  std::uint64_t count = 0;
  double step = 0;
  bool older = false;
};

// "NPTS=  18000, DT=   .0050 SEC," or "NPTS=  16396, DT=   0.005 SEC".
CountLine read_count_line(std::string_view line) {
  CountLine result;
  const std::string capitals = upper(line);
  const std::size_t npts = capitals.find("NPTS=");
  const std::size_t dt = capitals.find("DT=");
  if (npts != std::string::npos && dt != std::string::npos && npts < dt) {
    if (!trim_blanks(line.substr(0, npts)).empty()) {
      refuse(4, shown(trim_blanks(line.substr(0, npts))) + " before NPTS= on line 4");
    }
    std::string_view count = trim_blanks(line.substr(npts + 5, dt - npts - 5));
    if (!count.empty() && count.back() == ',') count = trim_blanks(count.substr(0, count.size() - 1));
    result.count = read_count(count, 4, "NPTS=");
    std::string_view rest = trim_blanks(line.substr(dt + 3));
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != ',') ++end;
    result.step = read_number(rest.substr(0, end), 4);
    std::string after = upper(rest.substr(end));
    std::string words;
    for (char c : after) {
      if (c != ' ' && c != '\t' && c != ',') words += c;
    }
    if (!words.empty() && words != "SEC" && words != "SECS" && words != "S") {
      refuse(4, "DT= is followed by " + shown(trim_blanks(rest.substr(end))) + ": the step must be in seconds (SEC)");
    }
    return result;
  }
  // The older layout: two numbers, then their names in order.
  std::vector<std::string_view> fields;
  blank_fields(line, fields);
  std::string names;
  for (std::size_t i = 2; i < fields.size(); ++i) names += upper(fields[i]);
  if (fields.size() < 3 || (names != "NPTS,DT" && names != "DT,NPTS")) {
    refuse(4, "line 4 " + shown(trim_blanks(line)) +
                  " is not an AT2 count line (\"NPTS= N, DT= STEP SEC\" or \"N STEP NPTS, DT\")");
  }
  const bool count_first = names == "NPTS,DT";
  result.count = read_count(fields[count_first ? 0 : 1], 4, "NPTS");
  result.step = read_number(fields[count_first ? 1 : 0], 4);
  result.older = true;
  return result;
}

}  // namespace

ParsedRecord read_at2(std::string_view text, const ReadOptions&) {
  ParsedRecord parsed;
  LineCursor lines(text);
  std::string_view line;
  std::string_view header[4];
  for (int i = 0; i < 4; ++i) {
    if (!lines.next(line)) {
      refuse(lines.number(), "the file ends within the four header lines of an AT2 file");
    }
    header[i] = line;
    parsed.provenance.header.emplace_back(line);
  }
  parsed.provenance.name = trim_blanks(header[0]);
  read_line_two(header[1], parsed.provenance);
  read_line_three(header[2], parsed);
  const CountLine count = read_count_line(header[3]);
  parsed.provenance.format = count.older ? "PEER AT2 (older layout)" : "PEER NGA-West2 AT2";
  if (count.count == 0) refuse(4, "NPTS " + std::to_string(count.count) + ": the record has no samples");
  parsed.step = count.step;
  parsed.step_line = 4;
  parsed.step_from = count.older ? "the step on line 4" : "DT= on line 4";

  Component component;
  component.name = parsed.provenance.component;
  // Reserved no further than the text could hold: a count far larger than
  // the file sets nothing aside.
  component.samples.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count.count, lines.remaining() / 2 + 1)));
  std::vector<std::string_view> fields;
  std::size_t last_line = 4;
  while (lines.next(line)) {
    column_number_fields(line, fields);
    if (fields.empty()) continue;
    last_line = lines.number();
    for (std::string_view field : fields) {
      if (component.samples.size() == count.count) {
        refuse(lines.number(), "more values than NPTS " + std::to_string(count.count) + " (value " +
                                   shown(field) + " is one too many)");
      }
      component.samples.push_back(read_number(field, lines.number()));
    }
  }
  if (component.samples.size() < count.count) {
    refuse(last_line, "the data ends after " + std::to_string(component.samples.size()) + " of the NPTS " +
                          std::to_string(count.count) + " values: the file is cut short");
  }
  parsed.last_line = last_line;
  parsed.components.push_back(std::move(component));
  return parsed;
}

}  // namespace synthoseis::kit::records::detail
