/*
 * Builds a suite folder out of recorded motions. The input files are grouped into sets by their
 * names or by a table, read against the targets, and compared in their number of components before
 * the folder is touched. Both groupings return an empty text on success and a reason otherwise,
 * and put a file marked as vertical last, because the run takes component 2 as the vertical one.
 * The members then run on several threads, which share one counter and write to slots of their
 * own; after the join the results are printed in member order.
 */
#include "kit/suite/suite_records.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

#include "kit/files/export.h"
#include "kit/files/records/record_text.h"
#include "kit/files/run_folder.h"
#include "kit/run/exit_status.h"
#include "kit/run/input_files.h"
#include "kit/run/record_run.h"
#include "kit/run/text_fields.h"
#include "kit/suite/suite_folder.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // byte beyond ASCII has where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Compares in capitals, so .at2 and .AT2 both count. Only the contents of folders are filtered; a
// file given by its own path is taken whatever its extension.
bool record_file_name(const fs::path& path) {
  const std::string extension = upper(path.extension().string());
  for (const char* known : {".AT2", ".SMC", ".BBP", ".TXT", ".DAT", ".ACC", ".CSV", ".JSON"}) {
    if (extension == known) return true;
  }
  return false;
}

// The record files of the inputs: each file as given, each folder's
// record files in the order of their names.
std::string input_files(const std::vector<std::string>& inputs, std::vector<std::string>& files) {
  for (const std::string& input : inputs) {
    std::error_code error;
    // A path that does not exist is no directory either, so it goes on as a file and is left to
    // the step that reads the records.
    if (!fs::is_directory(input, error)) {
      files.push_back(input);
      continue;
    }
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(input, error)) {
      if (entry.is_regular_file(error) && record_file_name(entry.path())) found.push_back(entry.path().string());
    }
    if (error) return "cannot read the folder " + input + ": " + error.message();
    // A directory is listed in no defined order; sorting makes the order of the sets the same on
    // every run.
    std::sort(found.begin(), found.end());
    if (found.empty()) return input + ": a folder without record files (.AT2, .smc, .bbp, .txt, .dat, .acc, .csv, .json)";
    files.insert(files.end(), found.begin(), found.end());
  }
  return "";
}

// The last field of a name, after its last '_', '-' or '.'.
std::string last_field(const std::string& stem) {
  // "RSN953_ABC-UP" gives "UP"; a name without any of the three separators is returned whole.
  const std::size_t at = stem.find_last_of("_-.");
  return at == std::string::npos ? stem : stem.substr(at + 1);
}

bool vertical_mark(const std::string& field) {
  const std::string f = upper(field);
  return f == "UP" || f == "DWN" || f == "DN" || f == "UD" || f == "V" || f == "VER" || f == "VERT" || f == "Z";
}

}  // namespace

// Groups in two passes. The first files each path under a set name, by the RSN number, by an
// ending H1, H2 or V, or else by the whole stem; the second checks each set and orders its files.
// Sets keep the order in which their first file came.
std::string sets_by_naming(const std::vector<std::string>& inputs, std::vector<RecordSetFiles>& sets) {
  std::vector<std::string> files;
  std::string reason = input_files(inputs, files);
  if (!reason.empty()) return reason;
  // Positions are stored rather than pointers, because the vector moves its elements as it grows.
  // For the same reason the reference from set_of is good only until the next call.
  std::map<std::string, std::size_t> index;  // set name -> position in sets
  std::map<std::string, std::map<std::string, std::string>> named;  // _H1/_H2/_V sets: component -> file
  auto set_of = [&](const std::string& name) -> RecordSetFiles& {
    const auto found = index.find(name);
    if (found != index.end()) return sets[found->second];
    index[name] = sets.size();
    sets.push_back({name, {}});
    return sets.back();
  };
  for (const std::string& file : files) {
    const std::string name = fs::path(file).filename().string();
    const std::string stem = fs::path(file).stem().string();
    // Ends on the first character after the number. "RSN953_ABC.AT2" gives 6 and the set RSN953;
    // at least one digit and an underscore behind the number are required.
    std::size_t digits = 3;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
    if (upper(name.substr(0, 3)) == "RSN" && digits > 3 && digits < name.size() && name[digits] == '_') {
      set_of(name.substr(0, digits)).files.push_back({file, ""});
      continue;
    }
    const std::string mark = upper(last_field(stem));
    // The size test asks for at least one character before the separator: "a_H1" is H1 of the set
    // "a", whereas a file named just "H1" becomes a set of its own.
    if (stem.size() > mark.size() + 1 && (mark == "H1" || mark == "H2" || mark == "V")) {
      const std::string set = stem.substr(0, stem.size() - mark.size() - 1);
      // Called only to give the set its place in the order; its files stay in `named` until all
      // components are known.
      set_of(set);
      // emplace refuses a key that exists. The mark is in capitals, so a_h1 and a_H1 collide here.
      if (!named[set].emplace(mark, file).second) {
        return file + ": the set " + set + " has two files of its component " + mark;
      }
      continue;
    }
    set_of(stem).files.push_back({file, ""});
  }
  for (RecordSetFiles& set : sets) {
    const auto found = named.find(set.name);
    if (found != named.end()) {
      // A set with files here also got some by another naming rule, and those carry no component
      // to order them by.
      if (!set.files.empty()) return set.name + ": its files are named both by PEER's numbers and by H1, H2, V";
      const auto& components = found->second;
      // Lets through H1, H1 with H2, and all three. V without H2 would end up in second place and
      // not be run as the vertical component.
      if (!components.count("H1") || (components.count("V") && !components.count("H2"))) {
        return set.name + ": a set named by its components needs H1 (and H2 before V)";
      }
      for (const char* component : {"H1", "H2", "V"}) {
        if (components.count(component)) set.files.push_back({components.at(component), ""});
      }
      continue;
    }
    // PEER's components in the order of their names, a vertical one last.
    std::stable_sort(set.files.begin(), set.files.end(), [](const RecordFile& a, const RecordFile& b) {
      const bool va = vertical_mark(last_field(fs::path(a.path).stem().string()));
      const bool vb = vertical_mark(last_field(fs::path(b.path).stem().string()));
      // When just one of the two is vertical, a comes first exactly if b is the vertical one.
      // Endings 000, 090 and UP thus keep that order, although names alone might sort otherwise.
      if (va != vb) return vb;
      return fs::path(a.path).filename().string() < fs::path(b.path).filename().string();
    });
  }
  return "";
}

std::string sets_from_table(const fs::path& table, std::vector<RecordSetFiles>& sets) {
  std::string text, reason;
  if (!read_input_file(table, text, reason)) return reason;
  // The lines are views into text, which must stay unchanged while they are read; whatever
  // outlives the loop is copied into strings.
  const std::vector<std::string_view> lines = split_lines(text);
  std::vector<std::string_view> fields;
  std::vector<std::string> unquoted;
  const std::string where = table.string() + ":";
  if (lines.empty()) return where + " an empty table; its header row is set,component,file";
  records::detail::comma_fields(lines[0], fields, unquoted);
  if (fields.size() < 3 || fields[0] != "set" || fields[1] != "component" || fields[2] != "file") {
    return where + "1: the header row must begin set,component,file";
  }
  // The optional columns, by their names.
  int record_component = -1, unit = -1, dt = -1;
  for (std::size_t k = 3; k < fields.size(); ++k) {
    // Points at the variable that is to hold this column's position. It starts at -1, so a value
    // of 0 or more means that the header has named the column before.
    int* column = fields[k] == "record component" ? &record_component : fields[k] == "unit" ? &unit
                  : fields[k] == "dt"             ? &dt
                                                  : nullptr;
    if (column == nullptr || *column >= 0) {
      return where + "1: the column \"" + std::string(fields[k]) +
             "\" is none of record component, unit and dt, or comes twice";
    }
    *column = static_cast<int>(k);
  }
  // Saved now because fields is filled anew for every row. Equal counts also guarantee that the
  // stored column positions are in range.
  const std::size_t columns = fields.size();
  std::map<std::string, std::size_t> index;
  std::map<std::string, std::map<std::string, RecordFile>> components;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    if (trim(lines[k]).empty()) continue;
    // k counts from zero and includes blank lines, so k + 1 is the line number an editor shows.
    const std::string at = where + std::to_string(k + 1) + ": ";
    records::detail::comma_fields(lines[k], fields, unquoted);
    if (fields.size() != columns) {
      return at + std::to_string(fields.size()) + " fields; the header row has " + std::to_string(columns);
    }
    // The component may be written in small letters, but the set's name is taken as spelled, so
    // "A" and "a" are two sets.
    const std::string set(fields[0]), component = upper(std::string(fields[1]));
    if (set.empty() || fields[2].empty()) return at + "a set and a file are needed";
    if (component != "H1" && component != "H2" && component != "V") {
      return at + "the component \"" + std::string(fields[1]) + "\" is none of H1, H2, V";
    }
    fs::path file{std::string(fields[2])};
    // Relative paths start from the table's folder and not from the working directory, so table
    // and records can be moved together.
    if (file.is_relative()) file = table.parent_path() / file;
    RecordFile record{file.string(), "", "", std::nullopt};
    if (record_component >= 0) record.component = std::string(fields[static_cast<std::size_t>(record_component)]);
    if (unit >= 0) record.unit = std::string(fields[static_cast<std::size_t>(unit)]);
    if (dt >= 0 && !fields[static_cast<std::size_t>(dt)].empty()) {
      const std::string text(fields[static_cast<std::size_t>(dt)]);
      char* end = nullptr;
      const double value = std::strtod(text.c_str(), &end);
      // strtod must have used up the whole text: "0.01s" stops at the s and is refused. Zero,
      // negative, infinite and NaN values fail the second test.
      if (end != text.c_str() + text.size() || !(value > 0 && std::isfinite(value))) {
        return at + "the dt \"" + text + "\" is not a positive time step in seconds";
      }
      record.dt = value;
    }
    // A set takes its place at its first row; its other rows may follow anywhere in the table.
    if (!index.count(set)) {
      index[set] = sets.size();
      sets.push_back({set, {}});
    }
    if (!components[set].emplace(component, record).second) {
      return at + "the set " + set + " has its component " + component + " twice";
    }
  }
  if (sets.empty()) return where + " the table lists no record";
  for (RecordSetFiles& set : sets) {
    const auto& of = components[set.name];
    if (!of.count("H1") || (of.count("V") && !of.count("H2"))) {
      return where + " the set " + set.name + " needs H1 (and H2 before V)";
    }
    // Fixes the order of the files whatever the order of the rows, so that V, when present, has
    // index 2.
    for (const char* component : {"H1", "H2", "V"}) {
      if (of.count(component)) set.files.push_back(of.at(component));
    }
  }
  return "";
}

int run_records_suite(const RecordSuiteRequest& request, const fs::path& root, std::ostream& out, std::ostream& err) {
  const std::string prefix = "synthoseis-kit suite from-records: ";
  auto refuse = [&](const std::string& reason) {
    err << prefix << reason << "\n";
    return kExitUnusable;
  };
  RecordTargets targets;
  std::string reason =
      read_record_targets(request.deck_path, request.vertical_deck_path, request.reading, request.resample, targets);
  if (!reason.empty()) return refuse(reason);
  // These are references into targets, which therefore has to live until the last member has run.
  const std::string& deck_text = targets.deck_text;
  const std::string& vertical_text = targets.vertical_text;
  const records::ReadOptions& options = targets.options;
  std::vector<RecordSetFiles> files;
  // A table, when given, is used in place of the inputs.
  reason = request.sets_table.empty() ? sets_by_naming(request.inputs, files) : sets_from_table(request.sets_table, files);
  if (!reason.empty()) return refuse(reason);

  const std::vector<const PreparedDeck*> decks = targets.decks();
  std::vector<RecordSet> sets(files.size());
  for (std::size_t s = 0; s < files.size(); ++s) {
    // All sets are read before the folder is created or extended, so an unusable record leaves no
    // part of a suite behind. sets[s] and files[s] describe the same set from here on.
    reason = record_set(files[s].files, options, request.resample, decks, sets[s]);
    if (!reason.empty()) return refuse(files[s].name + ": " + reason);
  }
  // The folder numbers its members with one component count for the whole suite, so every set must
  // match the first.
  const std::size_t count = sets.front().components.size();
  for (std::size_t s = 0; s < sets.size(); ++s) {
    if (sets[s].components.size() != count) {
      return refuse("the sets hold different numbers of components (" + files.front().name + ": " +
                    std::to_string(count) + ", " + files[s].name + ": " +
                    std::to_string(sets[s].components.size()) +
                    "): keep one of a file of several with --component, or list the sets in a table (--sets)");
    }
  }
  if (count == 3 && request.vertical_deck_path.empty()) {
    return refuse("sets of three components need the vertical component's target: --vertical-target VDECK");
  }
  if (count < 3 && !request.vertical_deck_path.empty()) {
    return refuse("--vertical-target belongs to sets of three components, H1 H2 V");
  }

  SuiteDescription suite;
  suite.deck_text = deck_text;
  suite.vertical_deck_text = vertical_text;
  suite.members = static_cast<std::int64_t>(sets.size());
  suite.components = static_cast<int>(count);
  suite.base_seed = 0;
  suite.records = request.match ? "matched" : "as recorded";
  for (const RecordSetFiles& set : files) suite.record_sets.push_back(set.name);
  const SuiteFolder folder(root, suite.components);
  reason = folder.create_or_extend(suite);
  if (!reason.empty()) return refuse(reason);
  folder.remove_abandoned_work();
  for (const RecordSet& set : sets) {
    for (const std::string& note : set.notes) err << prefix << "note: " << note << "\n";
  }

  // The members, `jobs` at a time: each is a run in this process.
  const std::int64_t runs = suite.runs();
  // One slot per run, sized before the threads start. A worker writes only to the index it has
  // drawn, so the slots need no lock.
  std::vector<std::string> lines(static_cast<std::size_t>(runs)), failures(static_cast<std::size_t>(runs));
  std::vector<std::vector<std::string>> warnings(static_cast<std::size_t>(runs));
  std::atomic<std::int64_t> next{0};
  const auto work = [&] {
    // The atomic increment hands each index to one worker only, and a worker stops when it draws
    // one past the end. Long runs therefore do not hold up the others.
    for (std::int64_t index = next++; index < runs; index = next++) {
      const auto i = static_cast<std::size_t>(index);
      const std::size_t s = static_cast<std::size_t>(folder.set_of(index));
      const int c = folder.component_of(index);
      const RecordedMotion& motion = sets[s].components[static_cast<std::size_t>(c)];
      const std::string record_name = fs::path(motion.origin.file).filename().string();
      std::string member = folder.member_name(index);
      // A member that is already complete is not run again, so repeating the command goes on where
      // an earlier one stopped.
      if (folder.complete_member(index)) {
        lines[i] = member + ": " + record_name + ": complete, kept";
        continue;
      }
      // Components are counted from zero in the order H1, H2, V.
      const bool is_vertical = c == 2;
      FinishedRun run;
      const std::string refusal =
          run_of_record(fs::path(is_vertical ? request.vertical_deck_path : request.deck_path).filename().string(),
                        is_vertical ? vertical_text : deck_text, motion,
                        request.match ? RecordUse::match : RecordUse::as_recorded, run);
      // A refusal ends this member only; the worker goes on with the next one, and the exit status
      // tells of it at the end.
      if (!refusal.empty()) {
        failures[i] = member + ": " + record_name + ": " + refusal;
        continue;
      }
      // A member name may hold a slash, which cannot be part of a file name, so "A/H1" becomes
      // "A-H1". The later result line asks the folder for the name again to have it unchanged.
      std::replace(member.begin(), member.end(), '/', '-');
      std::vector<std::string> written;
      std::vector<std::pair<std::string, std::string>> member_files;
      for (OutputFile& file : run_folder_files(run, folder.member_folder(index), member, kExportFormats, true, written)) {
        member_files.emplace_back(file.path.filename().string(), std::move(file.content));
      }
      // Stored before the member is kept, so the warnings are reported even if keeping it fails.
      warnings[i] = run.warnings;
      warnings[i].insert(warnings[i].end(), written.begin(), written.end());
      const std::string kept = folder.keep_member(index, member_files, run);
      if (!kept.empty()) {
        failures[i] = member + ": " + kept;
        continue;
      }
      lines[i] = folder.member_name(index) + ": " + record_name +
                 (request.match ? ": matched, equivalence difference " + formatted("%.4g", run.record->match.equivalent) +
                                      " % to " + formatted("%.4g", run.final_match.equivalent) + " %"
                                : ": as recorded, equivalence difference " +
                                      formatted("%.4g", run.final_match.equivalent) + " %");
    }
  };
  // At least one and at most one per run: 8 jobs for 3 runs become 3.
  const int jobs = std::max(1, std::min<int>(request.jobs, static_cast<int>(runs)));
  std::vector<std::thread> workers;
  // Counting starts at 1 because the calling thread works as well, so one thread fewer is started.
  for (int j = 1; j < jobs; ++j) workers.emplace_back(work);
  work();
  // The slots may be read only after every worker has ended.
  for (std::thread& worker : workers) worker.join();

  bool warned = false, failed = false;
  // Printed by index, so the output has the order of the members and not the order in which they
  // finished.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].empty()) out << lines[i] << "\n";
    for (const std::string& warning : warnings[i]) {
      err << prefix << "warning: " << folder.member_name(static_cast<std::int64_t>(i)) << ": " << warning << "\n";
      warned = true;
    }
    if (!failures[i].empty()) {
      err << prefix << failures[i] << "\n";
      failed = true;
    }
  }
  // Puts together "1 record", "4 records", "1 set of records" or "3 sets of records".
  out << "Suite " << root.string() << ": " << sets.size() << (count == 1 ? " record" : " set")
      << (sets.size() == 1 ? "" : "s") << (count == 1 ? "" : " of records") << ", " << suite.records << "\n";
  // A failure outranks warnings in the exit status, though both have been printed.
  if (failed) return kExitUnusable;
  return warned ? kExitWarnings : kExitDone;
}

}  // namespace synthoseis::kit
