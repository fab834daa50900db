/*
 * Turns the arguments of the `target` subcommand into a deck or a table of spectrum points. The
 * options are registered from a table, and when the subcommand is parsed its callback gathers
 * those actually given into a request, reads an input file if one is named, and calls run_target.
 * That function computes the text, reports warnings and writes the result to a file or the output
 * stream. The exit status reaches the caller through the status reference.
 */
#include "kit/commands/target_command.h"

#include <iostream>
#include <map>
#include <memory>

#include "kit/files/output_files.h"
#include "kit/files/own_files.h"
#include "kit/run/exit_status.h"
#include "kit/run/input_files.h"

namespace synthoseis::kit {

namespace {

constexpr int kDone = kExitDone;
constexpr int kWarnings = kExitWarnings;
constexpr int kUnusable = kExitUnusable;

}  // namespace

// Both branches fill the same text, error and warnings, so all that follows is shared. Only a deck
// has a summary, so with `print` the closing line names the output file alone.
int run_target(const TargetRequest& request, const std::string& output, bool print, bool force, std::ostream& out,
               std::ostream& err) {
  std::string text, summary, error;
  std::vector<std::string> warnings;
  if (print) {
    const TargetPoints points = target_points(request);
    error = points.error;
    text = target_points_csv(points);
    warnings = points.warnings;
  } else {
    const TargetDeck deck = target_deck(request);
    error = deck.error;
    text = deck.text;
    summary = deck.summary;
    warnings = deck.warnings;
  }
  if (!error.empty()) {
    err << "synthoseis-kit target: " << error << "\n";
    return kUnusable;
  }
  // Warnings go to err, apart from the result, so a deck or CSV sent to standard output can be
  // redirected without them mixing in.
  for (const std::string& warning : warnings) err << "synthoseis-kit target: warning: " << warning << "\n";
  if (output.empty()) {
    out << text;
  } else {
    // Never over a file the companion did not write (a deck of the
    // user's own, a table of points).
    if (const std::string refusal = replacement_refusal({{output, ""}}, force); !refusal.empty()) {
      err << "synthoseis-kit target: " << refusal << "\n";
      return kUnusable;
    }
    const std::string failure = write_all_or_nothing({{output, text}});
    // A failed write returns the unusable status, not the warning one, because status 1 promises
    // here that the result was written.
    if (!failure.empty()) {
      err << "synthoseis-kit target: " << failure << "\n";
      return kUnusable;
    }
    out << output << (summary.empty() ? std::string() : ": " + summary) << "\n";
  }
  return warnings.empty() ? kDone : kWarnings;
}

void add_target_command(CLI::App& app, int& status) {
  // The values live in maps because the option names are known only from the table at run time.
  // References to elements of a std::map stay valid as others are inserted, which the options
  // bound to them rely on.
  struct Arguments {
    std::string code, output;
    bool print = false, force = false;
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> flags;
    std::vector<std::pair<std::string, CLI::Option*>> code_options, deck_options;
  };
  // Shared ownership keeps the values alive after this function returns: the options write into
  // them during parsing, and the callback, which holds a copy of the pointer, reads them
  // afterwards.
  auto arguments = std::make_shared<Arguments>();
  const std::vector<std::string> codes = target_code_names();
  std::string code_list;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    code_list += (i == 0 ? "" : i + 1 == codes.size() ? " or " : ", ") + codes[i];
  }
  auto* target =
      app.add_subcommand("target", "A complete deck from a design-code spectrum (" + target_codes_description() + ")")
          ->footer("Examples:\n"
                   "  synthoseis-kit target ec8 --type 1 --ground C --ag 0.25g -o ec8.deck\n"
                   "  synthoseis-kit target ec8 --type 2 --ground B --ag 2.0 --vertical --damping 0.05 -o v.deck\n"
                   "  synthoseis-kit target asce7-16 --sds 1.0 --sd1 0.6 --tl 8 --mce -o asce.deck\n"
                   "  synthoseis-kit target asce7-22 --usgs-json site.json --mce -o asce22.deck\n"
                   "  synthoseis-kit target tbec-2018 --sds 1.2 --sd1 0.6 -o tbec.deck\n"
                   "  synthoseis-kit target nz-ts1170.5 --site-json sites.json --site-class IV -o nz.deck\n"
                   "  synthoseis-kit target gb50011 --alpha-max 0.16 --site II --group 1 -o gb.deck\n"
                   "  synthoseis-kit target table --csv target.csv --unit g --kind sa -o user.deck\n"
                   "  synthoseis-kit target ec8 --type 1 --ground C --ag 0.25g --print > ec8.csv\n"
                   "Exit status: 0 written, 1 written with warnings, 2 refused (nothing written).");
  // Without this CLI11 would itself reject unknown arguments. Letting them through allows the
  // callback to report the first one in the companion's own wording and set the unusable status.
  target->allow_extras();
  target->add_option("CODE", arguments->code, code_list);
  // Every option of the codes and of the deck, from their tables.
  for (const TargetOption& option : target_options()) {
    // Indexing creates the map entry that the option is bound to. A flag gets an entry only in
    // flags and a valued option only in texts, whether or not the user gives it.
    CLI::Option* added = option.flag ? target->add_flag("--" + option.name, arguments->flags[option.name], option.help)
                                     : target->add_option("--" + option.name, arguments->texts[option.name], option.help);
    (option.codes.empty() ? arguments->deck_options : arguments->code_options).push_back({option.name, added});
  }
  target->add_flag("--print", arguments->print, "write the code spectrum as CSV (period, value in the deck's unit)");
  target->add_option("-o,--output", arguments->output, "the deck (or CSV) file (default: standard output)");
  target->add_flag("--force", arguments->force, "replace a file of that name that synthoseis-kit did not write");
  // The shared pointer and the code list are captured by value because they must outlive this
  // function. The status is captured by reference, so the caller's variable must still exist when
  // the command line is parsed.
  target->callback([arguments, target, code_list, &status] {
    const Arguments& a = *arguments;
    if (!target->remaining().empty()) {
      std::cerr << "synthoseis-kit target: " << target->remaining().front() << ": unknown option or extra argument\n";
      status = kUnusable;
      return;
    }
    if (a.code.empty()) {
      std::cerr << "synthoseis-kit target: CODE: required: " << code_list << "\n";
      status = kUnusable;
      return;
    }
    TargetRequest request;
    request.code = a.code;
    for (const auto& [name, option] : a.code_options) {
      // Only options that were given are passed on, so the code can tell an absent one from one
      // set to its default. A flag is sent as "true" because it has no entry in texts, where at()
      // would throw.
      if (option->count() > 0) request.parameters.push_back({name, is_flag(name) ? "true" : a.texts.at(name)});
    }
    for (const auto& [name, option] : a.deck_options) {
      if (option->count() > 0) request.deck_options.push_back({name, a.texts.at(name)});
    }
    // A file the code reads (a table's CSV, a USGS answer) is read here:
    // the request holds its text. The code refuses two of them given.
    for (const std::string& file_option : code_file_options(request.code)) {
      // A file option may be missing from texts or left empty, and then the next one is tried.
      // Reading stops after the first file found, as table_text holds a single text.
      if (a.texts.count(file_option) == 0 || a.texts.at(file_option) == "") continue;
      std::string reason;
      if (!read_input_file(a.texts.at(file_option), request.table_text, reason)) {
        std::cerr << "synthoseis-kit target: --" << file_option << ": " << reason << "\n";
        status = kUnusable;
        return;
      }
      break;
    }
    status = run_target(request, a.output, a.print, a.force, std::cout, std::cerr);
  });
}

}  // namespace synthoseis::kit
