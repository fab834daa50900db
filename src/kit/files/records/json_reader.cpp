// The companion's JSON export of a motion (`synthoseis-kit export
// --formats json`): an object with "time_step" [s], "samples", "units"
// {"acceleration": "m/s2", ...} and the "acceleration" array, each value in
// the shortest text that reads back as exactly the run's double. Any JSON
// object with "time_step" and an "acceleration" array of numbers reads the
// same way; "units" and "samples" are checked where they are given.
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "kit/files/records/record_readers.h"
#include "kit/files/records/record_text.h"

namespace synthoseis::kit::records::detail {

namespace {

std::size_t line_at(std::string_view text, std::size_t position) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < position && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

// Where each key of the outermost object is: its line, and where its value
// begins. The parsed tree keeps no positions, and its numbers keep no sign
// of a zero ("-0" reads as the integer 0), so the acceleration array is
// read again from its own text.
struct KeyPlace {
  std::size_t line = 0;
  std::size_t value = 0;
  int times = 0;
};

std::map<std::string, KeyPlace, std::less<>> top_level_keys(std::string_view text) {
  std::map<std::string, KeyPlace, std::less<>> keys;
  std::size_t line = 1, depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    } else if (c == '"') {
      const std::size_t start = i + 1, start_line = line;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      if (depth != 1) continue;
      std::size_t next = i + 1;
      while (next < text.size() && (text[next] == ' ' || text[next] == '\t' || text[next] == '\r' || text[next] == '\n')) {
        line += text[next] == '\n';
        ++next;
      }
      if (next < text.size() && text[next] == ':') {
        KeyPlace& place = keys[std::string(text.substr(start, i - start))];
        if (place.times++ == 0) place = {start_line, next + 1, 1};
      }
      i = next - 1;
    }
  }
  return keys;
}

}  // namespace

ParsedRecord read_json(std::string_view text, const ReadOptions&) {
  using nlohmann::json;
  json document;
  try {
    document = json::parse(text.begin(), text.end());
  } catch (const json::parse_error& error) {
    // The library's message ends with its own account of the position.
    std::string what = error.what();
    const std::size_t colon = what.find("syntax error");
    refuse(line_at(text, error.byte > 0 ? error.byte - 1 : 0),
           "not JSON: " + (colon == std::string::npos ? what : what.substr(colon)));
  } catch (const json::exception& error) {
    // A number beyond the range of a double ("number overflow parsing
    // '1e400'"): the line of its first appearance.
    const std::string what = error.what();
    const std::size_t open = what.find('\''), close = what.rfind('\'');
    std::size_t line = 0;
    if (open != std::string::npos && close > open + 1) {
      const std::size_t at = text.find(std::string_view(what).substr(open + 1, close - open - 1));
      if (at != std::string_view::npos) line = line_at(text, at);
    }
    const std::size_t bracket = what.find("] ");
    refuse(line, "not read as JSON: " + (bracket == std::string::npos ? what : what.substr(bracket + 2)));
  }
  if (!document.is_object()) refuse(1, "a JSON record is an object with \"time_step\" and \"acceleration\"");
  const auto keys = top_level_keys(text);
  for (const auto& [key, place] : keys) {
    if (place.times > 1) refuse(place.line, "the key " + shown(key) + " appears " + std::to_string(place.times) + " times");
  }
  auto line_of = [&keys](const char* key) {
    const auto found = keys.find(key);
    return found == keys.end() ? std::size_t{1} : found->second.line;
  };

  ParsedRecord parsed;
  parsed.provenance.format = "JSON";
  for (const char* key : {"title", "made_by", "source", "precision"}) {
    const auto found = document.find(key);
    if (found != document.end() && found->is_string()) {
      parsed.provenance.header.push_back(std::string(key) + ": " + found->get<std::string>());
    }
  }
  if (const auto title = document.find("title"); title != document.end() && title->is_string()) {
    parsed.provenance.name = title->get<std::string>();
  }
  if (const auto deck = document.find("deck"); deck != document.end() && deck->is_object()) {
    for (const char* key : {"file", "sha256"}) {
      const auto found = deck->find(key);
      if (found != deck->end() && found->is_string()) {
        parsed.provenance.header.push_back(std::string("deck ") + key + ": " + found->get<std::string>());
      }
    }
  }
  for (const char* key : {"gravity", "scale_factor"}) {
    const auto found = document.find(key);
    if (found != document.end() && found->is_number()) {
      parsed.provenance.header.push_back(std::string(key) + ": " + number_text(found->get<double>()));
    }
  }

  const auto step = document.find("time_step");
  if (step != document.end()) {
    if (!step->is_number()) refuse(line_of("time_step"), "\"time_step\" is not a number");
    parsed.step = step->get<double>();
    parsed.step_line = line_of("time_step");
    parsed.step_from = "\"time_step\" on line " + std::to_string(parsed.step_line);
  }
  if (const auto units = document.find("units"); units != document.end()) {
    const auto acceleration = units->is_object() ? units->find("acceleration") : units->end();
    if (!units->is_object() || (acceleration != units->end() && !acceleration->is_string())) {
      refuse(line_of("units"), "\"units\" is not an object of unit names");
    }
    if (acceleration != units->end() && read_unit(acceleration->get<std::string>()).kind != UnitReading::Kind::none) {
      parsed.unit_stated = true;
      parsed.unit_text = acceleration->get<std::string>();
      parsed.unit_line = line_of("units");
      parsed.unit_from = "\"units\" on line " + std::to_string(parsed.unit_line);
    }
  }
  const auto values = document.find("acceleration");
  if (values == document.end() || !values->is_array()) {
    refuse(values == document.end() ? 1 : line_of("acceleration"), "no \"acceleration\" array");
  }
  const auto place = keys.find("acceleration");
  if (place == keys.end()) refuse(1, "the key \"acceleration\" is written with escapes");
  Component component;
  component.name = "acceleration";
  component.samples.reserve(values->size());
  // The array's text, value by value: the parser has checked it is
  // well-formed, so a value ends at a comma or at the closing bracket.
  std::size_t line = place->second.line;
  std::size_t i = place->second.value;
  while (text[i] != '[') line += text[i++] == '\n';
  ++i;
  for (const json& value : *values) {
    while (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n' || text[i] == ',') {
      line += text[i++] == '\n';
    }
    if (!value.is_number()) {
      refuse(line, "acceleration value " + std::to_string(component.samples.size() + 1) + " is " +
                       shown(value.dump()) + ", not a number");
    }
    const std::size_t start = i;
    while (text[i] != ',' && text[i] != ']' && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') ++i;
    component.samples.push_back(read_number(text.substr(start, i - start), line));
  }
  const std::size_t values_line = place->second.line;
  if (component.samples.empty()) refuse(values_line, "no samples: the \"acceleration\" array is empty");
  if (const auto samples = document.find("samples"); samples != document.end()) {
    if (!samples->is_number_unsigned() || samples->get<std::uint64_t>() != component.samples.size()) {
      refuse(line_of("samples"), "\"samples\" " + shown(samples->dump()) + " is not the " +
                                     std::to_string(component.samples.size()) + " values of \"acceleration\"");
    }
  }
  parsed.last_line = values_line;
  parsed.components.push_back(std::move(component));
  return parsed;
}

}  // namespace synthoseis::kit::records::detail
