// synthoseis-kit: the companion of synthoseis. Explains a deck before it
// is run, and turns a finished report into the files, spectra and page an
// engineer works with.
#include <CLI/CLI.hpp>
#include <iostream>

#include "base/version.h"
#include "kit/commands.h"
#include "kit/export.h"
#include "kit/suite/suite_cli.h"

// Declares the subcommands, then lets the parser run the chosen one: each callback calls its
// command's function and stores the result in status, which becomes the exit status.
int main(int argc, char** argv) {
  using namespace synthoseis::kit;
  CLI::App app{"synthoseis-kit: explain a deck, export and inspect the motion of a finished run"};
  app.set_version_flag("--version", "synthoseis-kit " + std::string(synthoseis::program_version()));
  // A call without a subcommand is a parse error and so ends in status 2 below, not in a silent
  // success.
  app.require_subcommand(1);
  // The callbacks capture this and the variables below by reference, so these must outlive
  // app.parse, which is what runs the callbacks.
  int status = 0;

  // Shared by the subcommands: one runs per call, so the same variable can stand behind DECK,
  // REPORT or --output in several of them.
  std::string deck, report, folder, name, output;
  // Starts as the full list, which is what export uses when --formats is not given.
  std::vector<std::string> formats = kExportFormats;
  int per_decade = 100;
  // Zero means that no exact number was asked for, so per_decade decides. The range check on
  // --periods applies to a value the user gives, not to this default.
  int count = 0;
  // Left empty unless --damping is given, which is how the command can tell that the deck's own
  // ratios are wanted.
  std::vector<double> damping;

  auto* explain = app.add_subcommand("explain", "Every value of a deck with its meaning, unit and default, and the pitfalls")
                      ->footer("Example:\n  synthoseis-kit explain examples/design-spectrum.deck\n"
                               "Exit status: 0 no warnings, 1 warnings, 2 the deck cannot be read or the run stops.");
  explain->add_option("DECK", deck, "input deck")->required();
  explain->callback([&] { status = run_explain(deck, std::cout, std::cerr); });

  auto* exporter = app.add_subcommand("export", "The final motion as AT2, OpenSees, two-column, CSV, spectra CSV and JSON files")
                       ->footer("Example:\n  synthoseis < site.deck > site.txt\n"
                                "  synthoseis-kit export site.deck site.txt --to motion --formats at2 opensees\n"
                                "Exit status: 0 written, 2 refused (incomplete or stopped report, NaN, another deck's report).");
  exporter->add_option("DECK", deck, "input deck of the run")->required();
  exporter->add_option("REPORT", report, "the run's report")->required();
  exporter->add_option("--to", folder, "folder for the files (created when missing)")->required();
  // The names are checked against the same list that supplies the default, so a format added there
  // is accepted here, but the help text spells the names out and must be changed by hand.
  exporter->add_option("--formats", formats, "at2 opensees two-column csv spectra json (default: all)")
      ->check(CLI::IsMember(kExportFormats));
  exporter->add_option("--name", name, "file-name stem (default: the deck's file name)");
  exporter->callback([&] { status = run_export(deck, report, folder, formats, name, std::cout, std::cerr); });

  auto* spectra = app.add_subcommand("spectra", "Response spectra of the final motion on a fine period grid, as CSV")
                      ->footer("Example:\n  synthoseis-kit spectra site.deck site.txt --per-decade 200 --damping 0.05 0.02 > fine.csv\n"
                               "Exit status: 0 written, 2 refused.");
  spectra->add_option("DECK", deck, "input deck of the run")->required();
  spectra->add_option("REPORT", report, "the run's report")->required();
  spectra->add_option("--per-decade", per_decade, "periods per decade (default 100)")->check(CLI::Range(1, 100000));
  spectra->add_option("--periods", count, "exactly this many periods instead (at least 11)")->check(CLI::Range(11, 1000000));
  spectra->add_option("--damping", damping, "damping ratios (default: the deck's)");
  spectra->add_option("-o,--output", output, "CSV file (default: standard output)");
  spectra->callback([&] { status = run_spectra(deck, report, per_decade, count, damping, output, std::cout, std::cerr); });

  auto* page = app.add_subcommand("page", "One self-contained HTML page with the run's summary and plots")
                   ->footer("Example:\n  synthoseis-kit page site.deck site.txt -o site.html\n"
                            "Exit status: 0 written, 2 refused.");
  page->add_option("DECK", deck, "input deck of the run")->required();
  page->add_option("REPORT", report, "the run's report")->required();
  page->add_option("-o,--output", output, "HTML file")->required();
  page->callback([&] { status = run_page(deck, report, output, std::cerr); });

  // Must come before app.parse, or the suite's subcommands would be unknown to it. They report
  // through the same status.
  add_suite_commands(app, status);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // exit prints the help, the version or the error message. Help and version arrive as
    // exceptions too, with code 0; the library's various error codes are folded into 2, the status
    // the subcommands' help gives for a refusal.
    const int code = app.exit(error);
    return code == 0 ? 0 : 2;
  }
  return status;
}
