// The shipped records of tests/data/records/ and small edits of them, for
// the tests of the record readers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/run/text_fields.h"

namespace records_test {

namespace fs = std::filesystem;

inline const fs::path kRecords = fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "data" / "records";

inline std::string shipped(const std::string& name) {
  std::ifstream in(kRecords / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text's lines, each with its line end ("\n" or "\r\n").
inline std::vector<std::string> lines_of(const std::string& text) { return synthoseis::kit::lines_keeping_ends(text); }

inline std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

// Line n (1-based) replaced, its line end kept.
inline std::string with_line(const std::string& text, std::size_t n, const std::string& line) {
  std::vector<std::string> lines = lines_of(text);
  std::string& old = lines.at(n - 1);
  const std::size_t content = old.find_first_of("\r\n");
  old = line + (content == std::string::npos ? std::string() : old.substr(content));
  return joined(lines);
}

// The first n lines only.
inline std::string first_lines(const std::string& text, std::size_t n) {
  std::vector<std::string> lines = lines_of(text);
  lines.resize(n);
  return joined(lines);
}

// The first occurrence of `from` on line n replaced by `to`.
inline std::string with_on_line(const std::string& text, std::size_t n, const std::string& from, const std::string& to) {
  std::vector<std::string> lines = lines_of(text);
  std::string& line = lines.at(n - 1);
  const std::size_t at = line.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "\"" << from << "\" is not on line " << n;
    return text;
  }
  line.replace(at, from.size(), to);
  return joined(lines);
}

}  // namespace records_test
