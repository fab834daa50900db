#include "kit/commands/target_command.h"

#include <iostream>
#include <map>
#include <memory>

#include "kit/files/output_files.h"
#include "kit/run/input_files.h"

namespace synthoseis::kit {

namespace {

constexpr int kDone = 0;
constexpr int kWarnings = 1;
constexpr int kUnusable = 2;

struct OptionHelp {
  const char* name;
  const char* help;
};

constexpr OptionHelp kCodeOptions[] = {
    {"type", "ec8: spectrum type, 1 or 2"},
    {"ground", "ec8: ground type, A to E (not used by --vertical)"},
    {"ag", "ec8: design ground acceleration on type A ground: 0.25g, 245cm/s2, or a number in m/s2"},
    {"agr", "ec8: reference peak ground acceleration, with --importance (ag = gamma_I * agR)"},
    {"importance", "ec8: importance factor gamma_I, with --agr (1)"},
    {"vertical", "ec8: the vertical spectrum (EN 1998-1:2004 3.2.2.3)"},
    {"damping", "ec8, table: damping ratio of the spectrum, 0.05 or 5% (0.05)"},
    {"soil-factor", "ec8: national soil factor S in place of Table 3.2/3.3"},
    {"tb", "ec8: national corner period TB [s]"},
    {"tc", "ec8: national corner period TC [s]"},
    {"td", "ec8: national corner period TD [s]"},
    {"avg-ratio", "ec8 --vertical: national avg/ag in place of Table 3.4"},
    {"sds", "asce7-16: SDS [g]"},
    {"sd1", "asce7-16: SD1 [g]"},
    {"tl", "asce7-16: long-period transition period TL [s]"},
    {"mce", "asce7-16: the MCER spectrum, 1.5 x the design spectrum"},
    {"csv", "table: CSV file of period [s] and value"},
    {"unit", "table: unit of the values: g, m/s2, cm/s2 (sa) or m/s, cm/s (psv)"},
    {"kind", "table: sa (pseudo-acceleration, default) or psv (pseudo-velocity)"},
    {"pga", "table: peak ground acceleration when the table has no row at T = 0"},
};

constexpr OptionHelp kDeckOptions[] = {
    {"length-unit", "deck unit of length: m, cm, mm, ft, in (m)"},
    {"gravity", "gravitational acceleration in the deck's unit (9.81 m/s2)"},
    {"t-min", "shortest target period [s] (0.02)"},
    {"t-max", "longest target period [s] (the code's limit, else 4)"},
    {"dt", "time step [s] (0.01, finer when --t-min asks for it)"},
    {"duration", "record duration [s] (rise + stationary part + 8)"},
    {"rise", "envelope rise [s] (2)"},
    {"plateau", "stationary part of the envelope [s] (the code's least, else 10)"},
    {"seed", "random seed (12345)"},
    {"motions", "motions of Phase 1 (3)"},
    {"iterations", "iterations per motion (5)"},
    {"periods", "spectrum periods, 11 to 501 (100)"},
    {"states", "Phase 2 optimization states, 0 to 5 (3)"},
    {"threshold", "Phase 2 improvement threshold [%] (0.1)"},
    {"title", "deck title (names the code and its parameters)"},
};

}  // namespace

int run_target(const TargetRequest& request, const std::string& output, bool print, std::ostream& out,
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
  for (const std::string& warning : warnings) err << "synthoseis-kit target: warning: " << warning << "\n";
  if (output.empty()) {
    out << text;
  } else {
    const std::string failure = write_all_or_nothing({{output, text}});
    if (!failure.empty()) {
      err << "synthoseis-kit target: " << failure << "\n";
      return kUnusable;
    }
    out << output << (summary.empty() ? std::string() : ": " + summary) << "\n";
  }
  return warnings.empty() ? kDone : kWarnings;
}

void add_target_command(CLI::App& app, int& status) {
  struct Arguments {
    std::string code, output;
    bool print = false;
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> flags;
    std::vector<std::pair<std::string, CLI::Option*>> code_options, deck_options;
  };
  auto arguments = std::make_shared<Arguments>();
  auto* target =
      app.add_subcommand("target", "A complete deck from a design-code spectrum (EN 1998-1, ASCE/SEI 7-16, a table)")
          ->footer("Examples:\n"
                   "  synthoseis-kit target ec8 --type 1 --ground C --ag 0.25g -o ec8.deck\n"
                   "  synthoseis-kit target ec8 --type 2 --ground B --ag 2.0 --vertical --damping 0.05 -o v.deck\n"
                   "  synthoseis-kit target asce7-16 --sds 1.0 --sd1 0.6 --tl 8 --mce -o asce.deck\n"
                   "  synthoseis-kit target table --csv target.csv --unit g --kind sa -o user.deck\n"
                   "  synthoseis-kit target ec8 --type 1 --ground C --ag 0.25g --print > ec8.csv\n"
                   "Exit status: 0 written, 1 written with warnings, 2 refused (nothing written).");
  target->allow_extras();
  target->add_option("CODE", arguments->code, "ec8, asce7-16 or table");
  auto add = [&](const OptionHelp& option, std::vector<std::pair<std::string, CLI::Option*>>& into) {
    const std::string name = option.name;
    CLI::Option* added = is_flag(name) ? target->add_flag("--" + name, arguments->flags[name], option.help)
                                       : target->add_option("--" + name, arguments->texts[name], option.help);
    into.push_back({name, added});
  };
  for (const OptionHelp& option : kCodeOptions) add(option, arguments->code_options);
  for (const OptionHelp& option : kDeckOptions) add(option, arguments->deck_options);
  target->add_flag("--print", arguments->print, "write the code spectrum as CSV (period, value in the deck's unit)");
  target->add_option("-o,--output", arguments->output, "the deck (or CSV) file (default: standard output)");
  target->callback([arguments, target, &status] {
    const Arguments& a = *arguments;
    if (!target->remaining().empty()) {
      std::cerr << "synthoseis-kit target: " << target->remaining().front() << ": unknown option or extra argument\n";
      status = kUnusable;
      return;
    }
    if (a.code.empty()) {
      std::cerr << "synthoseis-kit target: CODE: required: ec8, asce7-16 or table\n";
      status = kUnusable;
      return;
    }
    TargetRequest request;
    request.code = a.code;
    for (const auto& [name, option] : a.code_options) {
      if (option->count() > 0) request.parameters.push_back({name, is_flag(name) ? "true" : a.texts.at(name)});
    }
    for (const auto& [name, option] : a.deck_options) {
      if (option->count() > 0) request.deck_options.push_back({name, a.texts.at(name)});
    }
    if (request.code == "table" && a.texts.at("csv") != "") {
      std::string reason;
      if (!read_input_file(a.texts.at("csv"), request.table_text, reason)) {
        std::cerr << "synthoseis-kit target: --csv: " << reason << "\n";
        status = kUnusable;
        return;
      }
    }
    status = run_target(request, a.output, a.print, std::cout, std::cerr);
  });
}

}  // namespace synthoseis::kit
