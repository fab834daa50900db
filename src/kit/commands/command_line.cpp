/*
 * Turns a mistyped command word or a bad whole number into a one-line message.
 * unknown_command_message walks the words down the tree of CLI11 subcommands and, at the first
 * word a level does not know, asks nearest_word for a suggestion among that level's names, which
 * edit_distance ranks. integer_in_range stands apart and checks the text of one option. Both
 * message functions return an empty string when they have nothing to report.
 */
#include "kit/commands/command_line.h"

#include <algorithm>
#include <charconv>
#include <numeric>

namespace synthoseis::kit {

std::size_t edit_distance(std::string_view a, std::string_view b) {
  // Optimal string alignment distance, row by row.
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  std::iota(previous.begin(), previous.end(), 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // The three rows rotate: previous becomes before and current becomes previous. What lands in
    // current is stale and is overwritten by the next pass, so after the last row the answer
    // stands in previous.
    before.swap(previous);
    previous.swap(current);
  }
  return previous[b.size()];
}

std::string nearest_word(std::string_view word, const std::vector<std::string>& candidates) {
  std::string best;
  // The bound is strict: a word of 7 letters starts at 7 / 3 + 1 = 3, so at most 2 edits count as
  // near. On a tie the earlier candidate stays.
  std::size_t best_distance = word.size() / 3 + 1;
  for (const std::string& candidate : candidates) {
    const std::size_t distance = edit_distance(word, candidate);
    if (distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

std::string integer_in_range(const std::string& option, const std::string& text, long long low, long long high,
                             long long& value) {
  const std::string range = option + " must be a whole number between " + std::to_string(low) + " and " +
                            std::to_string(high);
  long long parsed = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars accepts a minus sign but no plus, so one plus is stepped over. A lone "+" then
  // leaves first == last and is refused below.
  if (first != last && *first == '+') ++first;
  const auto result = std::from_chars(first, last, parsed);
  if (result.ec == std::errc::result_out_of_range) return range + ", not " + text;
  if (result.ec != std::errc() || result.ptr != last || first == last) return range + ", not \"" + text + "\"";
  if (parsed < low || parsed > high) return range + ", not " + text;
  value = parsed;
  return "";
}

std::string unknown_command_message(CLI::App& app, int argc, char** argv) {
  CLI::App* level = &app;
  std::string path = "synthoseis-kit";
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // An option ends the walk without a verdict, since the words after it may be its values.
    if (word.empty() || word[0] == '-') return "";
    const auto subcommands = level->get_subcommands([](CLI::App*) { return true; });
    if (subcommands.empty()) return "";
    std::vector<std::string> names;
    CLI::App* next = nullptr;
    for (CLI::App* sub : subcommands) {
      names.push_back(sub->get_name());
      if (sub->get_name() == word) next = sub;
    }
    if (next == nullptr) {
      std::string list;
      for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
      const std::string near = nearest_word(word, names);
      return path + ": unknown command \"" + word + "\"" + (near.empty() ? "" : "; did you mean \"" + near + "\"?") +
             " (commands: " + list + ")";
    }
    level = next;
    path += " " + word;
  }
  return "";
}

}  // namespace synthoseis::kit
