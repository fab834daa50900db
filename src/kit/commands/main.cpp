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
#include "kit/commands/match_command.h"
#include "kit/commands/record_commands.h"
#include "kit/commands/suite_cli.h"
#include "kit/commands/target_command.h"
#include "kit/files/export.h"
#include "kit/run/exit_status.h"

namespace {

using namespace synthoseis::kit;

// Builds the whole command line, parses it and returns the exit status. Each subcommand binds its
// options to the locals below and registers a callback that captures them by reference; nothing
// runs while the commands are being declared. The parse call near the end fills the variables of
// the command named by the user and then invokes its callback, which leaves its result in status.
// The locals must therefore stay alive until parse returns, which holds because both happen in
// this function.
int companion(int argc, char** argv) {
  CLI::App app{"synthoseis-kit: explain a deck, run it, export and inspect its motion, run and check suites"};
  // Exactly one subcommand per call. This is what lets several commands bind the same variables
  // below: only one command's options and callback are in play in a process.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("synthoseis-kit ") + std::string(synthoseis::program_version()));
  // Written by the callbacks, also by those that add_suite_commands and add_target_command
  // register, since both receive it along with the app.
  int status = kExitDone;

  // Shared targets: explain and run both fill deck, run and export both fill folder and name, and
  // spectra, measures and page share output.
  std::string deck, folder, name, output;
  std::vector<std::string> inputs;
  // Starts as the full list, so leaving out --formats means all of them. Values given on the
  // command line replace the list, they do not add to it.
  std::vector<std::string> formats = kExportFormats;
  int per_decade = 100;
  int count = 0;
  // Left empty when --damping is not given. The commands receive the empty list and choose the
  // default their help text states, which differs between a run and a record.
  std::vector<double> damping;
  bool no_page = false;
  bool force = false;

  const char* kInputHelp =
      "a folder written by `run`; a deck (run here, at full precision); or a deck and the report made from it";

  auto* explain = app.add_subcommand("explain", "Every value of a deck with its meaning, unit and default, and the pitfalls")
                      ->footer("Example:\n  synthoseis-kit explain examples/design-spectrum.deck\n"
                               "Exit status: 0 no warnings, 1 warnings, 2 the deck cannot be read or the run stops.");
  // A required option that is missing makes parse throw a ParseError, so the callback can count on
  // a non-empty argument list for it.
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
  // Each listed word is checked on its own against kExportFormats, the same list that serves as
  // default, so a format added there is accepted here without a change. An unknown word ends as a
  // parse error before the deck is run.
  run->add_option("--formats", formats, "at2 opensees two-column csv spectra json (default: all)")
      ->check(CLI::IsMember(kExportFormats));
  run->add_option("--name", name, "file-name stem of the motion files (default: the deck's file name)");
  run->add_flag("--no-page", no_page, "write no page");
  // Kept apart from record.component further down. This one labels the motion a run produces and
  // takes three fixed words; the other picks a component out of a record file, by name or number.
  std::string component;
  run->add_option("--component", component, "the component of a set the motion is, named in every file's header")
      ->check(CLI::IsMember({"H1", "H2", "V"}));
  run->callback([&] {
    // The braces fill the options by position, not by name, so a new or moved member of that type
    // has to be matched here. The flag is stored as a refusal, --no-page, and is turned round into
    // "write a page".
    status = run_run({deck, folder, formats, name, !no_page, component}, std::cout, std::cerr);
  });

  auto* exporter = app.add_subcommand("export", "The final motion as AT2, OpenSees, two-column, CSV, spectra CSV and JSON files")
                       ->footer("Examples:\n  synthoseis-kit export site-run --to motion --formats at2 opensees\n"
                                "  synthoseis-kit export site.deck site.txt --to motion   (a report made elsewhere)\n"
                                "Exit status: 0 written, 1 written with a warning or a file could not be written,\n"
                                "2 refused (a stopped or incomplete run, NaN, another deck's report).");
  // One input is a run folder or a deck; two are a deck and its report, in that order. Parse
  // rejects other numbers, and the command tells the cases apart itself.
  exporter->add_option("INPUT", inputs, kInputHelp)->required()->expected(1, 2);
  exporter->add_option("--to", folder, "folder for the files (created when missing)")->required();
  exporter->add_option("--formats", formats, "at2 opensees two-column csv spectra json (default: all)")
      ->check(CLI::IsMember(kExportFormats));
  exporter->add_option("--name", name, "file-name stem (default: the deck's file name, or the suite member's name)");
  exporter->add_flag("--force", force, "replace files of the same names that synthoseis-kit did not write");
  exporter->callback([&] { status = run_export({inputs, folder, formats, name, force, 1}, std::cout, std::cerr); });

  // The reader's options of the commands on records.
  RecordOptions record;
  // A plain number cannot say whether --dt was given, and its 0 must not pass for a stated step.
  // The callbacks copy it into record.dt only after asking the option for its count.
  double record_dt = 0;
  // Adds the same four reader options to spectra, measures and match, all bound to the one record
  // object. It returns the --dt option because each command has its own, and the callback must
  // question the one that belongs to it.
  auto add_record_options = [&](CLI::App* command) {
    CLI::Option* dt = command->add_option("--dt", record_dt, "time step [s] of a record that does not state its own");
    command->add_option("--unit", record.unit, "acceleration unit of a record that does not state one: g, m/s2, cm/s2, "
                                               "mm/s2, ft/s2, in/s2");
    command->add_option("--format", record.format, "the record's format, when its name and content cannot tell: at2, smc, "
                                                   "bbp, plain, csv, json");
    command->add_option("--component", record.component, "the one component of a file of several, by name or number");
    return dt;
  };
  // Read as text, because the option takes either a list of periods or a single count; period_list
  // sorts out which in the callback.
  std::string periods_text;

  auto* spectra = app.add_subcommand("spectra", "Response spectra of a run's final motion, or of recorded motions, as CSV")
                      ->footer("Examples:\n  synthoseis-kit spectra site-run --per-decade 200 --damping 0.05,0.02 > fine.csv\n"
                               "  synthoseis-kit spectra RSN175_IMPVALL.H_H-E12140.AT2 RSN175_IMPVALL.H_H-E12230.AT2 -o pair.csv\n"
                               "  synthoseis-kit spectra KNG007_EW_Y.txt --periods 0.1,0.2,0.5,1 --damping 0.05\n"
                               "Records (one to three components: two horizontals and a vertical) give each component's\n"
                               "PSA and PSV and, for two or three, the pair spectra of the first two: GM, SRSS, RotD50 and\n"
                               "RotD100. A record's values are in its own unit; velocities in the length unit it is per\n"
                               "second squared of, m/s for a record in g (1 g = 9.80665 m/s2, standard gravity).\n"
                               "Exit status: 0 written, 1 the file could not be written or SPECT warned, 2 refused.");
  // Allows three inputs for the sake of records. A run takes two at most, a limit that depends on
  // what the inputs are and so is enforced in the callback.
  spectra->add_option("INPUT", inputs, std::string(kInputHelp) + "; or one to three record files")->required()->expected(1, 3);
  // Parse rejects zero, negative and larger values, so the command gets a usable number of periods
  // per decade.
  spectra->add_option("--per-decade", per_decade, "periods per decade (default 100; records: over 0.01-10 s)")
      ->check(CLI::Range(1, 100000));
  spectra->add_option("--periods", periods_text,
                      "the periods T1,T2,... [s]; or a count N (a whole number, at least 11) spaced evenly in the logarithm");
  // The delimiter splits one argument at its commas: --damping 0.05,0.02 gives the two ratios 0.05
  // and 0.02.
  spectra->add_option("--damping", damping, "damping ratios Z1,Z2,... (default: the deck's; records: 0.05)")->delimiter(',');
  spectra->add_option("-o,--output", output, "CSV file (default: standard output); its provenance beside it");
  spectra->add_flag("--force", force, "replace a file of the same name that synthoseis-kit did not write");
  CLI::Option* spectra_dt = add_record_options(spectra);
  spectra->callback([&] {
    if (spectra_dt->count() > 0) record.dt = record_dt;
    std::vector<double> listed;
    // Turns the text into explicit periods in listed or a number of them in count, and returns why
    // it could not. The reason matters only when --periods was given; without the option, the
    // commands fall back on per_decade.
    const std::string reason = period_list(periods_text, listed, count);
    if (!periods_text.empty() && !reason.empty()) {
      std::cerr << "synthoseis-kit spectra: " << reason << "\n";
      status = kExitUnusable;
      return;
    }
    // Decided before the number of inputs is judged, since three inputs are right for records and
    // wrong for a run. The reader's options go in along with the names, so they can bear on the
    // answer.
    if (names_records(inputs, record)) {
      status = run_record_spectra(inputs, record, per_decade, count, listed, damping, output, force, std::cout, std::cerr);
      return;
    }
    // Reached only when the inputs are not records. Parse has capped them at three, so this
    // refuses exactly the case of three.
    if (inputs.size() > 2) {
      std::cerr << "synthoseis-kit spectra: a run is one input, or a deck and its report; three inputs are records\n";
      status = kExitUnusable;
      return;
    }
    status = run_spectra(inputs, per_decade, count, listed, damping, output, force, std::cout, std::cerr);
  });

  auto* measures = app.add_subcommand("measures", "Peak values, intensities and durations of recorded motions, as CSV")
                       ->footer("Example:\n  synthoseis-kit measures RSN175_IMPVALL.H_H-E12140.AT2 accel_ts.bbp --unit cm/s2\n"
                                "One row per component: PGA, PGV, PGD, Arias intensity, CAV, Housner intensity, D5-75 and\n"
                                "D5-95, by the routines the program measures its motions with, in the record's own units\n"
                                "(a record in g: velocities and lengths in m/s and m, 1 g = 9.80665 m/s2).\n"
                                "Exit status: 0 written, 1 the file could not be written or a routine warned, 2 refused.");
  // A negative upper bound means no upper limit in CLI11, so any number of records can be measured
  // in one call.
  measures->add_option("RECORD", inputs, "record files")->required()->expected(1, -1);
  measures->add_option("--damping", damping, "damping ratio of the Housner intensity's spectrum (default 0.05)")->delimiter(',');
  measures->add_option("-o,--output", output, "CSV file (default: standard output); its provenance beside it");
  measures->add_flag("--force", force, "replace a file of the same name that synthoseis-kit did not write");
  CLI::Option* measures_dt = add_record_options(measures);
  measures->callback([&] {
    // The same step applies to the records of the whole call, as there is one record object for
    // all inputs.
    if (measures_dt->count() > 0) record.dt = record_dt;
    status = run_measures(inputs, record, damping, output, force, std::cout, std::cerr);
  });

  // Unlike the commands above, match binds most of its options straight to the members of its own
  // command object. Only the values that need a test or a conversion go through locals and are
  // settled in the callback.
  MatchCommand match_command;
  double resample = 0;
  auto* match = app.add_subcommand("match", "Match a recorded motion, or a set of two or three, to a deck's target")
                    ->footer("Examples:\n  synthoseis-kit match RSN175_IMPVALL.H_H-E12140.AT2 --target site.deck --out e12140\n"
                             "  synthoseis-kit match H1.AT2 H2.AT2 V.AT2 --target site.deck --vertical-target v.deck --out set\n"
                             "The record, in the deck's unit, is baseline-corrected and scaled to the target (least\n"
                             "squares): the seed. Brought to the deck's PGA_TARGET by ADJUST_PGA, it is improved by the\n"
                             "program's corrective wavelets (Phase 2, the deck's states and sweeps) at the deck's\n"
                             "periods. DIR is a run folder (report.txt, the motion files, the page, run.json); a set\n"
                             "has DIR/h1, DIR/h2 (DIR/v) and DIR/pairs.csv. Prints the fit of seed and match and what\n"
                             "matching changed.\n"
                             "Exit status: 0 done, 1 done with warnings or a file not written, 2 refused.");
  // Counts files, not components: one file may hold several, so the size of the set is known only
  // once the records are read.
  match->add_option("RECORD", match_command.records, "H1 [H2 [V]]: record files (or one file of several components)")
      ->required()
      ->expected(1, 3);
  match->add_option("--target", match_command.deck_path, "deck of the target (as `target` writes it)")->required();
  match->add_option("--vertical-target", match_command.vertical_deck_path, "deck of the vertical component's target");
  match->add_option("--out", match_command.folder, "folder for the files (created when missing)")->required();
  CLI::Option* match_resample =
      match->add_option("--resample", resample, "resample the records to this time step [s] first (linear interpolation)");
  match->add_option("--formats", match_command.formats, "at2 opensees two-column csv spectra json (default: all)")
      ->check(CLI::IsMember(kExportFormats));
  match->add_flag("--no-page", no_page, "write no page");
  CLI::Option* match_dt = add_record_options(match);
  match->callback([&] {
    // Copied here and not at declaration, because the reader's options have their values only
    // after parsing. The copy comes before the --dt line, which would otherwise be overwritten.
    match_command.reading = record;
    if (match_dt->count() > 0) match_command.reading.dt = record_dt;
    // Left untouched without --resample, so that no resampling stays distinct from a step of 0.
    if (match_resample->count() > 0) match_command.resample = resample;
    // Match has its own formats list, not the shared one that starts full, so an empty list is
    // turned into all formats here.
    if (match_command.formats.empty()) match_command.formats = kExportFormats;
    match_command.page = !no_page;
    status = run_match(match_command, std::cout, std::cerr);
  });

  auto* page = app.add_subcommand("page", "One self-contained HTML page with the run's summary and plots, or a suite's")
                   ->footer("Examples:\n  synthoseis-kit page site-run -o site.html\n"
                            "  synthoseis-kit page site-suite -o site-suite.html   (a suite folder)\n"
                            "Exit status: 0 written, 1 the file could not be written, 2 refused.");
  // Two inputs are a deck and its report. A suite folder comes as one input, and run_page receives
  // both kinds the same way.
  page->add_option("INPUT", inputs, std::string(kInputHelp) + "; or a suite folder")->required()->expected(1, 2);
  page->add_option("-o,--output", output, "HTML file")->required();
  page->add_flag("--force", force, "replace a file of that name that synthoseis-kit did not write");
  page->callback([&] { status = run_page(inputs, output, force, std::cerr); });

  // These two declare further subcommands on the same app. They must come before the check and the
  // parse below, or their commands would count as unknown.
  add_suite_commands(app, status);
  add_target_command(app, status);

  // Runs on the raw arguments before parse, so that a mistyped command gets this message instead
  // of the general one of the parser. An empty text means there is nothing to object to.
  if (const std::string unknown = unknown_command_message(app, argc, argv); !unknown.empty()) {
    std::cerr << unknown << "\n";
    return kExitUnusable;
  }
  try {
    // Runs the chosen command as well: its callback is called from inside parse. An exception of a
    // command that is not a CLI11 one passes the handlers below and reaches the guard in main.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    // Requests for help and version arrive as exceptions derived from ParseError. Their handlers
    // must stand before the general one, or --help would be reported as a failure. The exit call
    // prints the text and gives the success status.
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    // One line, as every other failure of the companion.
    std::cerr << "synthoseis-kit: " << error.what() << " (see synthoseis-kit --help)\n";
    // The parser's own error codes are dropped, so a bad command line ends with the same status as
    // an unusable input.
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
    // Stands before the handler of std::exception, its base class, which would otherwise take it.
    // The message is a fixed text and needs no string to be built when memory has run out.
    std::cerr << "synthoseis-kit: not enough memory\n";
    status = kExitWarnings;
  } catch (const std::exception& failure) {
    std::cerr << "synthoseis-kit: " << failure.what() << "\n";
    status = kExitWarnings;
  }
  // Standard output is checked like every file: a result that could not be
  // written is a failure, never a success.
  std::cout.flush();
  // Three checks, because a failure can show in different places: fflush reports what is lost
  // while emptying the C buffer, ferror remembers an earlier failed write, and the stream state
  // covers output through std::cout.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
    // Saved at once, since writing the message may itself change errno. When it is 0 the message
    // falls back on EIO, so it does not end in a text that says success.
    const int cause = errno;
    std::cerr << "synthoseis-kit: cannot write to standard output: " << std::strerror(cause != 0 ? cause : EIO) << "\n";
    // Overrides whatever status the command returned, even a refusal, because the output it refers
    // to did not arrive.
    return kExitWarnings;
  }
  return status;
}
