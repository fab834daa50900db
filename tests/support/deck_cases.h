// The whole-run deck cases (tests/decks/, one folder a case): their names,
// sorted, and a case's name as a test's name.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace synthoseis::testing_support {

inline std::filesystem::path deck_cases_folder() { return std::filesystem::path(SYNTHOSEIS_TEST_DATA_DIR) / "decks"; }

inline std::vector<std::string> deck_case_names() {
  std::vector<std::string> names;
  const std::filesystem::path folder = deck_cases_folder();
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_directory() && std::filesystem::exists(entry.path() / "input.deck")) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// "read-semicolon" as "read_semicolon".
inline std::string test_name_of(std::string case_name) {
  std::replace_if(case_name.begin(), case_name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                  '_');
  return case_name;
}

}  // namespace synthoseis::testing_support
