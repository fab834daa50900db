// Registers the `suite` subcommands on the companion's command line; each
// sets status to its exit status when it runs.
#pragma once

#include <CLI/CLI.hpp>

namespace synthoseis::kit {

void add_suite_commands(CLI::App& app, int& status);

}  // namespace synthoseis::kit
