// The deck explained: every value with its name, meaning, unit and the
// default or clamp the program applies, the values it derives, and the
// pitfalls a report does not show.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace synthoseis::kit {

struct Explanation {
  enum class Verdict { clean = 0, warnings = 1, unusable = 2 };
  Verdict verdict = Verdict::clean;
  std::string text;                   // the explanation, for standard output
  std::vector<std::string> warnings;  // also listed in the text
  std::string failure;                // the program's message and deck line
};

Explanation explain_deck(std::string_view deck_text);

}  // namespace synthoseis::kit
