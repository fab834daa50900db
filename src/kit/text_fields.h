// Small text helpers shared by the companion's readers and writers.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace synthoseis::kit {

// The text without its leading and trailing blanks.
inline std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

inline std::string trimmed(std::string_view s) { return std::string(trim(s)); }

// The blank-separated fields of a line.
inline std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    out.push_back(line.substr(start, i - start));
  }
  return out;
}

// One number by a printf format ("%.4g", "%6.3f").
inline std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace synthoseis::kit
