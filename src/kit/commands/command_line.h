// Help for a mistyped command line: the command that was meant.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace synthoseis::kit {

// Edit distance (insertions, deletions, substitutions, transpositions of
// neighbours) between two words.
std::size_t edit_distance(std::string_view a, std::string_view b);

// The candidate nearest to the word, "" when none is near (more than a
// third of its letters to change).
std::string nearest_word(std::string_view word, const std::vector<std::string>& candidates);

// An integer option's text read into [low, high]: "" with the value set, or
// the message in the domain's words ("--members must be between 1 and
// 1000000, not 0"), whatever the text (a number beyond 64 bits included).
std::string integer_in_range(const std::string& option, const std::string& text, long long low, long long high,
                             long long& value);

// "" when the command words name known subcommands; otherwise one line
// naming the unknown one and the nearest known, e.g.
// `synthoseis-kit: unknown command "expalin"; did you mean "explain"?`
std::string unknown_command_message(CLI::App& app, int argc, char** argv);

}  // namespace synthoseis::kit
