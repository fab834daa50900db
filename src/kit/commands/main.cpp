// synthoseis-kit: the companion of synthoseis. Explains a deck before it
// is run, runs it, and turns a finished run into the files, spectra and
// page an engineer works with; runs and checks suites of motions.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "base/version.h"
#include "kit/commands/command_line.h"
#include "kit/commands/commands.h"
#include "kit/commands/suite_cli.h"
#include "kit/commands/target_command.h"
#include "kit/files/export.h"
#include "kit/run/exit_status.h"

namespace {

using namespace synthoseis::kit;

int companion(int argc, char** argv) {
  CLI::App app{"synthoseis-kit: explain a deck, run it, export and inspect its motion, run and check suites"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("synthoseis-kit ") + std::string(synthoseis::program_version()));
  int status = kExitDone;

  std::string deck, folder, name, output;
  std::vector<std::string> inputs;
  std::vector<std::string> formats = kExportFormats;
  int per_decade = 100;
  int count = 0;
  std::vector<double> damping;
  bool no_page = false;
  bool force = false;

  const char* kInputHelp =
      "a folder written by `run`; a deck (run here, at full precision); or a deck and the report made from it";

  auto* explain = app.add_subcommand("explain", "Every value of a deck with its meaning, unit and default, and the pitfalls")
                      ->footer("Example:\n  synthoseis-kit explain examples/design-spectrum.deck\n"
                               "Exit status: 0 no warnings, 1 warnings, 2 the deck cannot be read or the run stops.");
  explain->add_option("DECK", deck, "input deck")->required();
  explain->callback([&] { status = run_explain(deck, std::cout, std::cerr); });

  auto* run = app.add_subcommand("run", "Run a deck and write its report, exports, page and run.json into a folder")
                  ->footer("Example:\n  synthoseis-kit run site.deck --out site-run\n"
                           "writes site-run/report.txt (the report synthoseis writes for the deck), the motion files,\n"
                           "site-run/site.html and site-run/run.json (the whole run at full precision, which\n"
                           "export, spectra and page take as INPUT).\n"
                           "Standard error and exit status are those of synthoseis for the deck: 0 a normal end or a\n"
                           "stop (its STOP line on standard error), 2 an unreadable deck; 1 when a file cannot be written.");
  run->add_option("DECK", deck, "input deck")->required();
  run->add_option("--out", folder, "folder for the files (created when missing)")->required();
  run->add_option("--formats", formats, "at2 opensees two-column csv spectra json (default: all)")
      ->check(CLI::IsMember(kExportFormats));
  run->add_option("--name", name, "file-name stem of the motion files (default: the deck's file name)");
  run->add_flag("--no-page", no_page, "write no page");
  std::string component;
  run->add_option("--component", component, "the component of a set the motion is, named in every file's header")
      ->check(CLI::IsMember({"H1", "H2", "V"}));
  run->callback([&] {
    status = run_run({deck, folder, formats, name, !no_page, component}, std::cout, std::cerr);
  });

  auto* exporter = app.add_subcommand("export", "The final motion as AT2, OpenSees, two-column, CSV, spectra CSV and JSON files")
                       ->footer("Examples:\n  synthoseis-kit export site-run --to motion --formats at2 opensees\n"
                                "  synthoseis-kit export site.deck site.txt --to motion   (a report made elsewhere)\n"
                                "Exit status: 0 written, 1 written with a warning or a file could not be written,\n"
                                "2 refused (a stopped or incomplete run, NaN, another deck's report).");
  exporter->add_option("INPUT", inputs, kInputHelp)->required()->expected(1, 2);
  exporter->add_option("--to", folder, "folder for the files (created when missing)")->required();
  exporter->add_option("--formats", formats, "at2 opensees two-column csv spectra json (default: all)")
      ->check(CLI::IsMember(kExportFormats));
  exporter->add_option("--name", name, "file-name stem (default: the deck's file name, or the suite member's name)");
  exporter->add_flag("--force", force, "replace files of the same names that synthoseis-kit did not write");
  exporter->callback([&] { status = run_export({inputs, folder, formats, name, force, 1}, std::cout, std::cerr); });

  auto* spectra = app.add_subcommand("spectra", "Response spectra of the final motion on a fine period grid, as CSV")
                      ->footer("Example:\n  synthoseis-kit spectra site-run --per-decade 200 --damping 0.05 0.02 > fine.csv\n"
                               "Exit status: 0 written, 1 the file could not be written, 2 refused.");
  spectra->add_option("INPUT", inputs, kInputHelp)->required()->expected(1, 2);
  spectra->add_option("--per-decade", per_decade, "periods per decade (default 100)")->check(CLI::Range(1, 100000));
  spectra->add_option("--periods", count, "exactly this many periods instead (at least 11)")->check(CLI::Range(11, 1000000));
  spectra->add_option("--damping", damping, "damping ratios (default: the deck's)");
  spectra->add_option("-o,--output", output, "CSV file (default: standard output); its provenance beside it");
  spectra->add_flag("--force", force, "replace a file of the same name that synthoseis-kit did not write");
  spectra->callback([&] {
    status = run_spectra(inputs, per_decade, count, damping, output, force, std::cout, std::cerr);
  });

  auto* page = app.add_subcommand("page", "One self-contained HTML page with the run's summary and plots, or a suite's")
                   ->footer("Examples:\n  synthoseis-kit page site-run -o site.html\n"
                            "  synthoseis-kit page site-suite -o site-suite.html   (a suite folder)\n"
                            "Exit status: 0 written, 1 the file could not be written, 2 refused.");
  page->add_option("INPUT", inputs, std::string(kInputHelp) + "; or a suite folder")->required()->expected(1, 2);
  page->add_option("-o,--output", output, "HTML file")->required();
  page->add_flag("--force", force, "replace a file of that name that synthoseis-kit did not write");
  page->callback([&] { status = run_page(inputs, output, force, std::cerr); });

  add_suite_commands(app, status);
  add_target_command(app, status);

  if (const std::string unknown = unknown_command_message(app, argc, argv); !unknown.empty()) {
    std::cerr << unknown << "\n";
    return kExitUnusable;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    // One line, as every other failure of the companion.
    std::cerr << "synthoseis-kit: " << error.what() << " (see synthoseis-kit --help)\n";
    return kExitUnusable;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int status = kExitDone;
  // One guard for the whole program: whatever escapes a command ends in one
  // line, never an abort.
  try {
    status = companion(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "synthoseis-kit: not enough memory\n";
    status = kExitWarnings;
  } catch (const std::exception& failure) {
    std::cerr << "synthoseis-kit: " << failure.what() << "\n";
    status = kExitWarnings;
  }
  // Standard output is checked like every file: a result that could not be
  // written is a failure, never a success.
  std::cout.flush();
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
    const int cause = errno;
    std::cerr << "synthoseis-kit: cannot write to standard output: " << std::strerror(cause != 0 ? cause : EIO) << "\n";
    return kExitWarnings;
  }
  return status;
}
