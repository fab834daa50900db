// The suite subcommands of synthoseis-kit: run, member, check, slurm.
#include "kit/commands/suite_cli.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "kit/commands/command_line.h"
#include "kit/commands/commands.h"
#include "kit/commands/suite_commands.h"
#include "kit/files/export.h"
#include "kit/run/exit_status.h"
#include "kit/suite/check_options.h"
#include "kit/suite/suite_check.h"
#include "kit/suite/suite_page.h"
#include "kit/suite/suite_records.h"
#include "kit/suite/suite_run.h"
#include "kit/suite/suite_slurm.h"

namespace synthoseis::kit {

namespace {

// The rule options shared by `suite check` and `suite slurm`, from the
// table of check options: read into plain values, kept only when given.
struct RuleOptions {
  // Empty means that --rule was not given; suite run and request() both rely on that.
  std::string rule;
  // These vectors and `added` run parallel to check_options(): index i in each belongs to option
  // i. They are sized at once because CLI11 keeps references to the elements and writes to them
  // while parsing, so growing a vector later would leave those references dangling. For the same
  // reason the whole object must stay where it is after add_to.
  std::vector<double> reals = std::vector<double>(check_options().size());
  std::vector<std::int64_t> wholes = std::vector<std::int64_t>(check_options().size());
  std::vector<std::vector<double>> pairs = std::vector<std::vector<double>>(check_options().size());
  // Filled by add_to in table order. any_given() and request() read the counts from here, so
  // add_to must have run, once, before either is called. The options themselves belong to the
  // CLI11 command.
  std::vector<CLI::Option*> added;

  void add_to(CLI::App* command, bool rule_required) {
    std::vector<std::string> names;
    for (const RuleNumbers& numbers : rule_table()) names.emplace_back(numbers.name);
    std::string listed;
    for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + name;
    // An unknown rule name is turned away while the command line is parsed, before any callback
    // runs.
    auto* rule_option = command->add_option("--rule", rule, listed)->check(CLI::IsMember(names));
    if (rule_required) rule_option->required();
    std::size_t i = 0;
    for (const CheckOption& option : check_options()) {
      const std::string name(option.name), help = option_help(option);
      CLI::Option* one = nullptr;
      // The kind decides which vector receives the value. The two flag kinds have no storage of
      // their own: whether they were given is read from the option's count in request().
      switch (option.kind) {
        case CheckOption::Kind::real: one = command->add_option(name, reals[i], help); break;
        case CheckOption::Kind::whole: one = command->add_option(name, wholes[i], help); break;
        // Exactly two values are demanded, which is what lets request() index pairs[i][0] and
        // pairs[i][1] without a size check.
        case CheckOption::Kind::period_pair: one = command->add_option(name, pairs[i], help)->expected(2); break;
        case CheckOption::Kind::set_true:
        case CheckOption::Kind::set_false: one = command->add_flag(name, help); break;
      }
      // An entry whose most does not exceed its least, such as one with both at 0, carries no
      // range and gets no check here.
      if (option.most > option.least) {
        one->check(CLI::Range(static_cast<std::int64_t>(option.least), static_cast<std::int64_t>(option.most)));
      }
      added.push_back(one);
      ++i;
    }
  }

  // Looks at the options of the rule but not at --rule itself, so a caller can tell options
  // without a rule from no rule at all.
  bool any_given() const {
    for (const CLI::Option* option : added) {
      if (option->count() > 0) return true;
    }
    return false;
  }

  CheckRequest request() const {
    CheckRequest request;
    // Without --rule the request is for the mean spectrum. suite slurm relies on this; suite check
    // demands the rule, and suite run does not call request() without one.
    request.rule = rule.empty() ? "mean" : rule;
    std::size_t i = 0;
    for (const CheckOption& option : check_options()) {
      // Options that were not given are skipped, so CheckRequest keeps its own default instead of
      // the 0 that stands in the vectors.
      if (added[i]->count() > 0) {
        switch (option.kind) {
          // The table holds pointers to members of CheckRequest, so the value goes straight to its
          // field, and a further option of this kind needs a table entry but no new code here.
          case CheckOption::Kind::real: request.*option.real = reals[i]; break;
          case CheckOption::Kind::whole: request.*option.whole = wholes[i]; break;
          case CheckOption::Kind::set_true: request.*option.flag = true; break;
          case CheckOption::Kind::set_false: request.*option.flag = false; break;
          case CheckOption::Kind::period_pair:
            // A pair goes to from and to whichever option it came with. Options are applied in
            // table order, not in the order typed, so a later entry that writes the same fields
            // wins.
            request.from = pairs[i][0];
            request.to = pairs[i][1];
            break;
        }
      }
      ++i;
    }
    return request;
  }
};

// The most members one suite holds: kMostMembers (suite_folder.h).
constexpr long long kLowestSeed = -2147483648LL, kHighestSeed = 2147483647LL;

// Whole-number options, read as text and checked into their ranges when
// the command runs, so that every wrong value gets the same plain message.
struct WholeOption {
  // The name is kept as a pointer and not copied, so it must outlive the object; the callers here
  // pass string literals.
  WholeOption(const char* option_name, long long lowest, long long highest)
      : name(option_name), low(lowest), high(highest) {}
  const char* name;
  long long low, high;
  // CLI11 writes here through a reference taken in add_to, so the object must not be moved or
  // copied to another place once it has been added.
  std::string text;
  CLI::Option* option = nullptr;
  // Stays 0 until read_whole_options has read a given option. As 0 may also be a real value, for a
  // seed for example, callers ask given() first unless the option is required.
  long long value = 0;

  // Returns the CLI11 option so that the caller can go on with ->required(). One object serves one
  // command: a second call would replace the pointer that given() asks.
  CLI::Option* add_to(CLI::App* command, const std::string& help) {
    option = command->add_option(name, text, help);
    return option;
  }
  // An option that was never added to a command counts as not given.
  bool given() const { return option != nullptr && option->count() > 0; }
};

// Reads every given option; false after the first message on standard
// error (and the status set to unusable input).
bool read_whole_options(const char* command, std::initializer_list<WholeOption*> options, int& status) {
  // Options are read in the order of the list, so when several are wrong the first one listed is
  // the one reported.
  for (WholeOption* option : options) {
    if (!option->given()) continue;
    // An empty message means that the text was a whole number within low and high and that value
    // now holds it.
    const std::string message = integer_in_range(option->name, option->text, option->low, option->high, option->value);
    if (!message.empty()) {
      std::cerr << "synthoseis-kit " << command << ": " << message << "\n";
      status = kExitUnusable;
      return false;
    }
  }
  return true;
}

}  // namespace

// This function only declares the commands. CLI11 fills the variables and runs the callback of the
// chosen command later, while parsing, when the locals here are gone. The arguments therefore live
// in shared pointers that the callbacks hold, and `status`, captured by reference, must outlive
// the parsing.
void add_suite_commands(CLI::App& app, int& status) {
  // Exactly one subcommand must follow `suite`, so the commands below can share one folder
  // variable without disturbing each other.
  auto* suite = app.add_subcommand("suite", "Many motions for one target: run them, check them against a design code")
                    ->require_subcommand(1);

  struct RunArguments {
    std::string deck, folder, vertical_deck;
    WholeOption components{"--components", 1, 3};
    WholeOption members{"--members", 1, kMostMembers};
    WholeOption base_seed{"--base-seed", kLowestSeed, kHighestSeed};
    WholeOption jobs{"--jobs", 1, 4096};
    // Indexes start at 0, hence the - 1: 1000000 sets of three components are 3000000 runs,
    // numbered 0 to 2999999.
    WholeOption index{"--index", 0, 3 * kMostMembers - 1};  // runs: up to three components per set
  };
  // Shared by several commands: run uses most of it, member takes the folder and the index, and
  // check, scale and slurm take the folder alone.
  auto args = std::make_shared<RunArguments>();

  auto* run = suite->add_subcommand("run", "Run one member per seed (the deck with RANDOM_SEED = S + i), J at a time")
                  ->footer("Example:\n  synthoseis-kit suite run site.deck --members 11 --out site-suite --base-seed 1000\n"
                           "A second run of the same command does only what is missing, and runs again every\n"
                           "member that failed (killed, or its report cut short).\n"
                           "Exit status: 0 every member done, 1 a member stopped or failed (named in the summary)\n"
                           "or two members kept the same Phase 1 best seed, 2 unusable deck, seeds or folder.");
  run->add_option("DECK", args->deck, "input deck (of the horizontal components of sets)")->required();
  args->components.add_to(run, "components per set: 1 (default), 2 (H1, H2 from DECK) or 3 (and V)");
  run->add_option("--vertical-deck", args->vertical_deck, "deck of the vertical component V of sets of 3");
  args->base_seed.add_to(run, "seed of member 0 (default: the deck's seed)");
  args->members.add_to(run, "number of members N, 1 .. 1000000")->required();
  run->add_option("--out", args->folder, "suite folder (created when missing)")->required();
  args->jobs.add_to(run, "members run at a time, 1 .. 4096 (default: one per core, each on one thread)");
  auto run_rule = std::make_shared<RuleOptions>();
  run_rule->add_to(run, false);
  // The order matters: wrong numbers and rule options without a rule are refused before run_suite
  // starts, so that a mistyped command does not cost a long run.
  run->callback([args, run_rule, &status] {
    if (!read_whole_options("suite run", {&args->members, &args->components, &args->base_seed, &args->jobs}, status)) {
      return;
    }
    // Without a rule no check follows the run, and the given options would be dropped without a
    // word.
    if (run_rule->rule.empty() && run_rule->any_given()) {
      std::cerr << "synthoseis-kit suite run: the options of a rule need the rule: --rule RULE\n";
      status = kExitUnusable;
      return;
    }
    SuiteRunOptions options;
    options.request.deck_path = args->deck;
    options.request.vertical_deck_path = args->vertical_deck;
    // --members is required, so its value is certain to have been read; the optional numbers below
    // ask given() first.
    options.request.members = args->members.value;
    options.request.components = args->components.given() ? static_cast<int>(args->components.value) : 1;
    // Left unset when not given, which is how the deck's own seed comes to be used.
    if (args->base_seed.given()) options.request.base_seed = args->base_seed.value;
    options.folder = args->folder;
    // 0 lies below the least number --jobs accepts, so it can stand for "not given".
    options.jobs = args->jobs.given() ? static_cast<int>(args->jobs.value) : 0;
    // Progress is shown only when standard error is a terminal, which keeps it out of log files.
    options.progress = ::isatty(2) == 1;
    status = run_suite(options, std::cout, std::cerr);
    // With a rule, the suite is checked once it is run, and scaled when
    // only its amplitude criteria fail by one factor: a suite that passes
    // as made.
    if (!run_rule->rule.empty() && status != kExitUnusable) {
      std::cout << "\n";
      // The larger status is the worse one, so a run that ended with 1 stays 1 even when the check
      // passes with 0.
      status = std::max(status, run_check(args->folder, run_rule->request(), true, std::cout, std::cerr));
    }
  });

  auto* member = suite->add_subcommand("member", "Run exactly one member of a suite folder; nothing when it is complete")
                     ->footer("Example (a task of a cluster job array):\n"
                              "  synthoseis-kit suite member site-suite --index $SLURM_ARRAY_TASK_ID\n"
                              "Exit status: 0 member done, 1 it stopped or failed, 2 no such suite or member.");
  member->add_option("DIR", args->folder, "suite folder")->required();
  args->index.add_to(member, "member index, 0 .. N-1")->required();
  member->callback([args, &status] {
    if (!read_whole_options("suite member", {&args->index}, status)) return;
    status = run_one_member(args->folder, args->index.value, std::cout, std::cerr);
  });

  // dt and resample are plain numbers whose 0 cannot tell "not given" from a typed 0, so their
  // options are kept beside them and the callback asks the counts.
  struct FromRecordsArguments {
    RecordSuiteRequest request;
    std::string folder;
    bool match = false, scale = false;
    double dt = 0, resample = 0;
    CLI::Option* dt_option = nullptr;
    CLI::Option* resample_option = nullptr;
    WholeOption jobs{"--jobs", 1, 4096};
  };
  auto records = std::make_shared<FromRecordsArguments>();
  auto* from_records =
      suite->add_subcommand("from-records", "A suite of recorded motions: each matched to the deck's target, or as recorded")
          ->footer("Examples:\n  synthoseis-kit suite from-records records/ --target site.deck --out site-records --match\n"
                   "  synthoseis-kit suite from-records --sets sets.csv --target site.deck --out site-records --scale\n"
                   "Sets of components by the files' names (PEER's RSN175_..., or NAME_H1, NAME_H2, NAME_V; any\n"
                   "other file is a set of its own), or by a table with the header row set,component,file (and\n"
                   "optionally record component). --match: each component matched as `match` does; --scale: the\n"
                   "records as recorded, for suite check's least scale factor and suite scale. The members are\n"
                   "run folders as a suite's are: suite check, suite scale, page and export take them.\n"
                   "Exit status: 0 done, 1 done with warnings, 2 refused (a record, a set or a member).");
  // Any number of inputs is accepted, even none, because --sets is the other way to name the
  // records. The callback sees to it that exactly one of the two is used.
  from_records->add_option("INPUT", records->request.inputs, "record files and folders of them")->expected(0, -1);
  from_records->add_option("--sets", records->request.sets_table, "table of the sets: set,component,file");
  from_records->add_option("--target", records->request.deck_path, "deck of the target")->required();
  from_records->add_option("--vertical-target", records->request.vertical_deck_path, "deck of the vertical components' target");
  from_records->add_option("--out", records->folder, "suite folder (created when missing)")->required();
  from_records->add_flag("--match", records->match, "match each record to the target");
  from_records->add_flag("--scale", records->scale, "take the records as recorded (to be scaled)");
  records->dt_option = from_records->add_option("--dt", records->dt, "time step [s] of records that do not state their own");
  from_records->add_option("--unit", records->request.reading.unit, "acceleration unit of records that do not state one");
  from_records->add_option("--format", records->request.reading.format, "the records' format, when names and contents cannot tell");
  from_records->add_option("--component", records->request.reading.component, "the one component of files of several");
  records->resample_option = from_records->add_option("--resample", records->resample, "resample the records to this time step [s]");
  records->jobs.add_to(from_records, "members made at a time, 1 .. 4096 (default 1)");
  from_records->callback([records, &status] {
    if (!read_whole_options("suite from-records", {&records->jobs}, status)) return;
    // Equal flags mean both or neither, so one comparison refuses both cases.
    if (records->match == records->scale) {
      std::cerr << "synthoseis-kit suite from-records: give one of --match and --scale\n";
      status = kExitUnusable;
      return;
    }
    // The same device: two empties mean that no records were named, two non-empties that they were
    // named twice.
    if (records->request.inputs.empty() == records->request.sets_table.empty()) {
      std::cerr << "synthoseis-kit suite from-records: give the records (files or folders) or a table of sets (--sets), "
                   "one of them\n";
      status = kExitUnusable;
      return;
    }
    RecordSuiteRequest request = records->request;
    // From here match alone carries the choice, since the test above has made scale its opposite.
    request.match = records->match;
    if (records->dt_option->count() > 0) request.reading.dt = records->dt;
    if (records->resample_option->count() > 0) request.resample = records->resample;
    // One member at a time unless told otherwise, unlike suite run, which passes 0 when --jobs is
    // not given.
    request.jobs = records->jobs.given() ? static_cast<int>(records->jobs.value) : 1;
    status = run_records_suite(request, records->folder, std::cout, std::cerr);
  });

  // Each command has its own RuleOptions, because `added` holds the options of one command.
  auto check_rule = std::make_shared<RuleOptions>();
  auto* check = suite->add_subcommand("check", "The suite's mean, least and greatest spectra against the target, by a rule")
                    ->footer("Examples:\n  synthoseis-kit suite check site-suite --rule ec8 --T1 0.8\n"
                             "  synthoseis-kit suite check site-suite --rule mean --ratio 0.9 --from 0.1 --to 2 --min-members 11\n"
                             "  synthoseis-kit suite check site-suite --rule single --lower 0.9 --upper 1.3 --per-decade 100\n"
                             "  synthoseis-kit suite check pairs --rule asce7-16 --period-range 0.2 3.0\n"
                             "  synthoseis-kit suite check pairs --rule asce7-22 --period-range 0.2 3.0 --scaled\n"
                             "  synthoseis-kit suite check pairs --rule tbec-2018 --Tp 0.8\n"
                             "  synthoseis-kit suite check pairs --rule gb50011 --min-members 7 --ratio 0.8 "
                             "--period-range 0.1 2\n"
                             "  synthoseis-kit suite check pairs --rule independence --max-correlation 0.16\n"
                             "Writes DIR/check/RULE.csv (spectra and ratios), RULE.txt (the verdict, also printed),\n"
                             "records.csv (every motion's seeds and measures); a failed amplitude criterion gets the\n"
                             "least uniform scale factor that meets it (see suite scale).\n"
                             "Exit status: 0 pass, 1 fail, 2 the suite cannot be checked (members missing, band outside the target).");
  check->add_option("DIR", args->folder, "suite folder")->required();
  // The rule is required here, so a suite is not judged by the mean rule merely because --rule was
  // forgotten.
  check_rule->add_to(check, true);
  auto check_scale = std::make_shared<bool>(false);
  check->add_flag("--scale", *check_scale,
                  "when only the amplitude criteria fail, scale every motion by the least factor that passes "
                  "(as suite scale does) and check again");
  check->callback([args, check_rule, check_scale, &status] {
    // The request is built inside the callback, after parsing: before that every option's count is
    // 0 and the request would hold nothing but defaults.
    status = run_check(args->folder, check_rule->request(), *check_scale, std::cout, std::cerr);
  });

  // The 0.0 is a mere starting value: --factor is required, so run_scale gets the number that was
  // typed.
  auto factor = std::make_shared<double>(0.0);
  auto* scale = suite->add_subcommand("scale", "Scale every member's motion by one factor: exports beside each member")
                    ->footer("Example:\n  synthoseis-kit suite scale site-suite --factor 1.00002\n"
                             "writes members/NAME/scaled/ (every export, the factor in each file's header) and records\n"
                             "the factor in suite.json; suite check then judges the scaled motions. The reports stay\n"
                             "as the program wrote them.\n"
                             "Exit status: 0 written, 1 a file could not be written, 2 unusable suite or factor.");
  scale->add_option("DIR", args->folder, "suite folder")->required();
  scale->add_option("--factor", *factor, "the uniform factor (the one suite check names)")->required();
  scale->callback([args, factor, &status] { status = run_scale(args->folder, *factor, std::cout, std::cerr); });

  struct ExportArguments {
    std::string folder, to;
    // Starts with every format, so leaving out --formats exports them all; values given on the
    // command line take the place of this list.
    std::vector<std::string> formats = kExportFormats;
    bool force = false;
    // The upper limit leaves room for the tags that follow the first: a set of three starting at
    // 2147483644 ends at 2147483646, still within a signed 32-bit integer.
    WholeOption first_tag{"--first-tag", 1, 2147483644LL};
  };
  auto exported = std::make_shared<ExportArguments>();
  auto* export_command =
      suite->add_subcommand("export", "Every motion of the suite, named by set and component, for the analysis model")
          ->footer("Example:\n  synthoseis-kit suite export site-suite --to motions --formats at2 opensees\n"
                   "writes motions/set-03-H1.AT2 (and H2, V), the OpenSees values set-03-H1.acc.txt with one\n"
                   "set-03.tcl per set (timeSeries Path tags 1, 2, 3 for H1, H2, V, the files found beside it),\n"
                   "and manifest.csv (set, component, seed, source, scale factor, file, SHA-256). A scaled suite\n"
                   "is exported scaled, the factor in every header.\n"
                   "Exit status: 0 written, 1 written with a warning or a file could not be written, 2 refused.");
  export_command->add_option("DIR", exported->folder, "suite folder")->required();
  export_command->add_option("--to", exported->to, "folder for the files (created when missing)")->required();
  export_command->add_option("--formats", exported->formats, "at2 opensees two-column csv spectra json (default: all)")
      ->check(CLI::IsMember(kExportFormats));
  exported->first_tag.add_to(export_command, "tag of the first component's timeSeries in each set's OpenSees file (1)");
  export_command->add_flag("--force", exported->force, "replace files of the same names that synthoseis-kit did not write");
  export_command->callback([exported, &status] {
    if (!read_whole_options("suite export", {&exported->first_tag}, status)) return;
    status = run_suite_export(exported->folder, exported->to, exported->formats,
                              exported->first_tag.given() ? exported->first_tag.value : 1, exported->force, std::cout,
                              std::cerr);
  });

  auto slurm_rule = std::make_shared<RuleOptions>();
  // Text options are written straight into this object. The whole numbers go through WholeOption
  // first and are put into a copy in the callback.
  auto slurm = std::make_shared<SlurmOptions>();
  auto* slurm_command =
      suite->add_subcommand("slurm", "Job scripts for a SLURM cluster: an array of members and a check after them")
          ->footer("Example:\n  synthoseis-kit suite slurm site.deck --members 1000 --out /scratch/site-suite \\\n"
                   "      --max-running 100 --partition batch --cpus-per-task 1 --rule ec8 --T1 0.8\n"
                   "prints the sbatch command that submits both; the check runs when every member succeeded\n"
                   "(without --rule: the mean spectrum at least 0.9 x target over the target's periods).\n"
                   "Exit status: 0 written, 2 unusable deck, seeds or folder.");
  slurm_command->add_option("DECK", slurm->request.deck_path, "input deck")->required();
  // A second RunArguments, not `args`: a WholeOption remembers one CLI11 option, so adding
  // args->members here as well would make given() in the callback of suite run ask the slurm
  // option.
  auto slurm_numbers = std::make_shared<RunArguments>();
  // The limit counts runs and not sets, hence three times the most members. The object is built
  // and copied into place before add_to, so the reference CLI11 takes is to its final place.
  auto max_running = std::make_shared<WholeOption>(WholeOption{"--max-running", 1, 3 * kMostMembers});
  auto cpus = std::make_shared<WholeOption>(WholeOption{"--cpus-per-task", 1, 4096});
  slurm_numbers->members.add_to(slurm_command, "number of members N, 1 .. 1000000")->required();
  slurm_numbers->components.add_to(slurm_command, "components per set: 1 (default), 2 or 3");
  slurm_command->add_option("--vertical-deck", slurm->request.vertical_deck_path, "deck of the vertical component V");
  // The folder goes to `args`, as in the other commands, and not to slurm_numbers; the callback
  // takes it from there.
  slurm_command->add_option("--out", args->folder, "suite folder (shared by the cluster's nodes)")->required();
  slurm_numbers->base_seed.add_to(slurm_command, "seed of member 0 (default: the deck's)");
  max_running->add_to(slurm_command, "most array tasks running at once");
  cpus->add_to(slurm_command, "cores per motion (1)");
  slurm_command->add_option("--programs", slurm->programs,
                            "folder of the synthoseis-kit the jobs run (default: the one on PATH)");
  slurm_command->add_option("--partition", slurm->partition, "partition of the jobs");
  slurm_command->add_option("--account", slurm->account, "account the jobs are charged to");
  slurm_command->add_option("--time", slurm->time, "time limit of each job, as sbatch takes it (e.g. 0:30:00)");
  slurm_command->add_option("--mem", slurm->memory, "memory of each job, as sbatch takes it (e.g. 2G)");
  slurm_command->add_option("--sbatch", slurm->sbatch_options, "further sbatch options, e.g. --sbatch=--qos=high");
  // The rule is optional here. Unlike suite run, options without --rule are accepted and apply to
  // the mean rule that request() falls back on.
  slurm_rule->add_to(slurm_command, false);
  slurm_command->callback([args, slurm, slurm_rule, slurm_numbers, max_running, cpus, &status] {
    // Each number added to this command has to be in this list; one left out would keep its value
    // at 0 even when given.
    if (!read_whole_options("suite slurm",
                            {&slurm_numbers->members, &slurm_numbers->components, &slurm_numbers->base_seed,
                             max_running.get(), cpus.get()},
                            status)) {
      return;
    }
    SlurmOptions options = *slurm;
    options.folder = args->folder;
    options.request.members = slurm_numbers->members.value;
    options.request.components =
        slurm_numbers->components.given() ? static_cast<int>(slurm_numbers->components.value) : 1;
    if (slurm_numbers->base_seed.given()) options.request.base_seed = slurm_numbers->base_seed.value;
    // When not given, this and cpus_per_task keep the defaults of SlurmOptions.
    if (max_running->given()) options.max_running = static_cast<int>(max_running->value);
    if (cpus->given()) options.cpus_per_task = static_cast<int>(cpus->value);
    // Set whether or not a rule was given, since the job scripts include a check after the members
    // in either case.
    options.check = slurm_rule->request();
    status = run_slurm(options, std::cout, std::cerr);
  });
}

}  // namespace synthoseis::kit
