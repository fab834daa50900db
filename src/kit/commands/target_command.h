// The `target` subcommand of synthoseis-kit: a deck (or its target as CSV)
// from a design-code spectrum. The command line only fills a TargetRequest.
#pragma once

#include <CLI/CLI.hpp>

#include <ostream>
#include <string>

#include "kit/target/target_deck.h"

namespace synthoseis::kit {

// Registers `target` on the companion's command line; it sets status to
// its exit status when it runs.
void add_target_command(CLI::App& app, int& status);

// Writes the deck, or the CSV with print, to output (standard output when
// empty), never over a file the companion did not write unless `force`.
// 0 written, 1 written with warnings, 2 refused (nothing written).
int run_target(const TargetRequest& request, const std::string& output, bool print, bool force, std::ostream& out,
               std::ostream& err);

}  // namespace synthoseis::kit
