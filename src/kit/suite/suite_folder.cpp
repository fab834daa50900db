/*
 * Keeps a suite on disk as a description, one or two decks and a folder of members, and moves each
 * member from a temporary work folder to its final place. A member arrives through start and
 * finish, which run it as a child process, or through keep_member, which takes a run already in
 * hand. These paths meet in seal_member and then place_member, whose rename makes the member
 * visible. Loading fills a cache of the description and the parsed decks, from which seeds, deck
 * hashes and names are worked out. A shared lock covers the placing of members, and an exclusive
 * one the rewriting of the description.
 */
#include "kit/suite/suite_folder.h"

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "base/version.h"
#include "kit/files/output_files.h"
#include "kit/files/run_notices.h"
#include "kit/run/exit_status.h"
#include "kit/run/input_files.h"
#include "kit/run/library_calls.h"
#include "kit/run/run_json.h"
#include "kit/run/sha256.h"
#include "kit/run/json_values.h"
#include "kit/run/text_fields.h"
#include "kit/suite/member_process.h"
#include "kit/suite/member_proof.h"
#include "kit/suite/suite_lock.h"
#include "kit/suite/suite_scale.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The line of a member's standard error that says why it failed: the first
// that is not one of the run's warnings (those come first, and the failure,
// a full disk say, after them).
std::string failure_line(std::string_view errors) {
  // Given "x: warning: a" followed by "cannot write b", this gives the second line. When all the
  // lines are warnings, the fallback gives the first of them, so a caller still has some text to
  // show.
  for (std::string_view line : split_lines(errors)) {
    if (line.find(": warning: ") == std::string_view::npos) return std::string(line);
  }
  return first_line(errors);
}

// Temporary member folders: ".member-0003.partial.HOST.PID".
std::string partial_prefix(const std::string& member) { return "." + member + ".partial."; }

// The reason for a failed read is dropped, because the caller wants the text only to build a
// message and falls back on another explanation when there is none.
std::string file_or_empty(const fs::path& path) {
  std::string text, reason;
  read_input_file(path, text, reason);
  return text;
}

// Closing comes first in the last test so that the file is closed even after a short write. Its
// result counts too, since buffered bytes may fail to reach the disk only at that point.
bool write_file(const fs::path& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

// Temporary member folders: ".member-0003.partial.HOST.PID"; a member folder
// moved aside to be replaced: ".member-0003.replaced.HOST.PID".
std::string replaced_prefix(const std::string& member) { return "." + member + ".replaced."; }

}  // namespace

// The text that status_from_json reads back, so a key renamed here must be renamed there. A
// missing best seed is written as null rather than left out, because the reader requires the key.
// Bytes that are not UTF-8, which a message taken from standard error may hold, are replaced
// instead of making dump throw.
std::string status_json_text(const MemberStatus& status) {
  json j = {{"outcome", outcome_name(status.outcome)}, {"exit_status", status.exit_status},
            {"message", status.message},              {"seed", status.seed},
            {"report_bytes", status.report_bytes},    {"report_checksum", status.report_checksum},
            {"report_ending", status.outcome == MemberStatus::Outcome::done ? "closing line" : ""}};
  j["best_seed"] = status.best_seed ? json(*status.best_seed) : json(nullptr);
  j["warning_count"] = status.warning_count;
  j["warnings"] = status.warnings;
  j["deck_sha256"] = status.deck_sha256;
  j["files"] = json::object();
  for (const auto& [name, sha] : status.files) j["files"][name] = sha;
  return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// Gives nothing for text that is not a JSON object, lacks a required key, holds a value of the
// wrong type or names an unknown outcome. Parsing is told not to throw, so a cut-off text comes
// back as discarded and is tested for, while the field reads below report through exceptions.
std::optional<MemberStatus> status_from_json(const std::string& text) {
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  try {
    MemberStatus status;
    const std::string outcome = j.at("outcome").get<std::string>();
    bool known = false;
    // The words are compared through outcome_name, so writer and reader share one spelling. An
    // outcome added to the enum must be added to this list as well, or its statuses will be
    // refused when read back.
    for (auto candidate : {MemberStatus::Outcome::done, MemberStatus::Outcome::stopped,
                           MemberStatus::Outcome::unreadable, MemberStatus::Outcome::failed}) {
      if (outcome == outcome_name(candidate)) {
        status.outcome = candidate;
        known = true;
      }
    }
    if (!known) return std::nullopt;
    status.exit_status = static_cast<int>(whole_number(j.at("exit_status"), -1, 255, "exit_status"));
    status.message = j.at("message").get<std::string>();
    status.seed = whole_number(j.at("seed"), INT32_MIN, INT32_MAX, "seed");
    status.report_bytes =
        static_cast<std::uint64_t>(whole_number(j.at("report_bytes"), 0, INT64_MAX, "report_bytes"));
    status.report_checksum = j.at("report_checksum").get<std::string>();
    if (!j.at("best_seed").is_null()) status.best_seed = whole_number(j.at("best_seed"), INT32_MIN, INT32_MAX, "best_seed");
    // A member recorded before its warnings were: none known.
    if (j.contains("warnings")) {
      status.warning_count = static_cast<std::size_t>(whole_number(j.at("warning_count"), 0, INT64_MAX, "warning_count"));
      status.warnings = j.at("warnings").get<std::vector<std::string>>();
    }
    // A member recorded before its files were proved has neither: it is
    // not complete.
    if (j.contains("files")) {
      status.deck_sha256 = j.at("deck_sha256").get<std::string>();
      for (const auto& [name, sha] : j.at("files").items()) status.files.emplace_back(name, sha.get<std::string>());
    }
    return status;
  } catch (const std::bad_alloc&) {
    // Running out of memory is passed on, because the handler below would catch it too and make a
    // sound status look like a malformed one.
    throw;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Components count from 0, and a number outside 0 to 2 gives "?" instead of reading past the
// table. The labels go to the child's --component option and, in lower case, into folder names.
const char* component_label(int component) {
  static const char* const kLabels[] = {"H1", "H2", "V"};
  return component >= 0 && component < 3 ? kLabels[component] : "?";
}

// Two members of three components each read "2 sets (6 motions)", while five single motions read
// "5 members".
std::string suite_size_text(const SuiteDescription& suite) {
  if (suite.components == 1) return std::to_string(suite.members) + (suite.members == 1 ? " member" : " members");
  return std::to_string(suite.members) + (suite.members == 1 ? " set (" : " sets (") + std::to_string(suite.runs()) +
         " motions)";
}

// Run i takes the seed base_seed + i, so the whole range is judged before any member exists. A
// base of 2147483647 with 2 runs is refused because the last seed would be 2147483648. A base of
// -2 passes with 2 runs (-2, -1) but is refused with 3, which would reach 0.
std::string seed_range_refusal(std::int64_t base_seed, std::int64_t runs) {
  if (runs < 1) return "a suite needs at least one member";
  // Outside these no range can fit, and the sum below cannot overflow.
  if (base_seed < INT32_MIN || base_seed > INT32_MAX || runs > std::int64_t{1} << 32) {
    return "the seeds from " + std::to_string(base_seed) + " on, " + std::to_string(runs) +
           " of them, leave the 32-bit seeds (" + std::to_string(INT32_MIN) + " .. " + std::to_string(INT32_MAX) + ")";
  }
  const std::int64_t last = base_seed + (runs - 1);
  if (base_seed < INT32_MIN || last > INT32_MAX) {
    return "the seeds " + std::to_string(base_seed) + " .. " + std::to_string(last) +
           " leave the 32-bit seeds (" + std::to_string(INT32_MIN) + " .. " + std::to_string(INT32_MAX) + ")";
  }
  if (base_seed <= 0 && last >= 0) {
    return "the seeds " + std::to_string(base_seed) + " .. " + std::to_string(last) +
           " include 0, which the program replaces with a fixed seed; choose another --base-seed";
  }
  return "";
}

// These words are stored in status.json and compared when it is read, so changing one makes the
// statuses already on disk unreadable.
const char* outcome_name(MemberStatus::Outcome outcome) {
  switch (outcome) {
    case MemberStatus::Outcome::done: return "done";
    case MemberStatus::Outcome::stopped: return "stopped";
    case MemberStatus::Outcome::unreadable: return "unreadable";
    case MemberStatus::Outcome::failed: return "failed";
  }
  return "failed";
}

// Parses the deck once so that text() can produce the deck of any seed cheaply. It throws
// runtime_error when the reader did not get as far as the counts line, which load turns into a
// reason.
MemberDeck::MemberDeck(const std::string& deck_text) {
  // The lines the program's reader took for RANDOM_SEED and the five
  // counts, and the six values it read there.
  const DeckLayout layout = read_deck_layout(deck_text);
  const DeckLineSpan span = layout[DeckGroup::COUNTS];
  if (span.last_line < 1) throw std::runtime_error("the deck cannot be read up to its counts line");
  const DeckValues& d = layout.as_read;

  lines_ = lines_keeping_ends(deck_text);
  // The layout counts lines from 1 and lines_ from 0. The test above for a last line below 1 keeps
  // this subtraction from wrapping round.
  first_ = static_cast<std::size_t>(span.first_line - 1);
  last_ = static_cast<std::size_t>(span.last_line - 1);
  // Usually the seed is the first token of the line, a plain integer:
  // only that token changes. Any other form (a null value, a repeat count,
  // values spread over lines) is written out as one plain line of the six
  // values the program read, which it reads the same way.
  const std::string& line = lines_[first_];
  const std::size_t start = line.find_first_not_of(" \t");
  std::size_t end = start;
  if (end != std::string::npos && (line[end] == '+' || line[end] == '-')) ++end;
  const std::size_t digits = end;
  while (end != std::string::npos && end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
  // The token must have at least one digit after an optional sign and be followed on the same line
  // by a blank, a tab or a comma. For " 123 5 2" start is 1 and end is 4, so just "123" is
  // replaced. "2*7" fails at the asterisk, ",5" has no digits before the comma, and a seed alone
  // on its line is followed by the line end, so these take the written-out form.
  plain_ = start != std::string::npos && end > digits && end < line.size() &&
           (line[end] == ' ' || line[end] == '\t' || line[end] == ',') && first_ == last_;
  if (plain_) {
    start_ = start;
    end_ = end;
  } else {
    // The replacement line ends as the last line it replaces did, so a deck with CR LF endings
    // keeps them throughout.
    const std::string ending = lines_[last_].size() >= 2 && lines_[last_].ends_with("\r\n") ? "\r\n" : "\n";
    std::ostringstream values;
    // The five counts follow the seed in the order the reader expects. The seed itself is left out
    // here, since text() writes it in front, and the leading blank separates the two.
    values << ' ' << d.N_DAMP_RATIOS << ' ' << d.N_ITER_MATCH << ' ' << d.N_MOTIONS << ' ' << d.N_PERIODS_SPECT << ' '
           << d.N_PTS_TARGET_SPECT << ending;
    rest_ = values.str();
  }
}

std::string MemberDeck::text(std::int32_t seed) const {
  std::string text;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i == first_) {
      if (plain_) {
        text.append(lines_[i], 0, start_).append(std::to_string(seed)).append(lines_[i], end_, std::string::npos);
      } else {
        text.append(std::to_string(seed)).append(rest_);
      }
    } else if (plain_ || i < first_ || i > last_) {
      text += lines_[i];
    }
  }
  return text;
}

std::string member_deck_text(const std::string& deck_text, std::int32_t seed) { return MemberDeck(deck_text).text(seed); }

// Fills suite field by field, so after a failure it may be partly changed and must not be used.
// Optional keys missing from the text are set to their defaults rather than left alone, so a
// description used before does not leak old values into this one.
std::string description_from_json(const std::string& text, SuiteDescription& suite) {
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("members") || !j.contains("base_seed")) return "not JSON";
  try {
    suite.members = whole_number(j.at("members"), 1, kMostMembers, "members");
    suite.base_seed = whole_number(j.at("base_seed"), INT32_MIN, INT32_MAX, "base_seed");
    // Suites made before sets of components hold single motions.
    suite.components = j.contains("components") ? static_cast<int>(whole_number(j.at("components"), 1, 3, "components")) : 1;
    suite.scale_factor = j.contains("scale_factor") ? finite_number(j.at("scale_factor"), 0, 1e300, "scale_factor") : 1.0;
    // Written as a negated comparison so that anything not greater than zero is refused. A factor
    // of zero would flatten every motion.
    if (!(suite.scale_factor > 0)) return "scale_factor must be a positive number";
    // A suite of recorded motions: how its members were made and its sets.
    suite.records = j.contains("records") ? j.at("records").get<std::string>() : std::string();
    if (!suite.records.empty() && suite.records != "matched" && suite.records != "as recorded") {
      return "records must be \"matched\" or \"as recorded\"";
    }
    suite.record_sets = j.contains("record_sets") ? j.at("record_sets").get<std::vector<std::string>>()
                                                  : std::vector<std::string>();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& failure) {
    return failure.what();
  }
  return "";
}

// Returns "" or the reason, and although const it refreshes the folder's cached state. The
// caller's suite may be partly filled on failure.
std::string SuiteFolder::load(SuiteDescription& suite) const {
  // A scale killed before it was done is finished first, so that every
  // command sees one factor on every file.
  const std::string interrupted = settle_interrupted_scale(*this);
  if (!interrupted.empty()) return interrupted;
  std::string description, reason;
  if (!read_input_file(root_ / "suite.json", description, reason)) return "not a suite folder: " + reason;
  reason = description_from_json(description, suite);
  if (!reason.empty()) return (root_ / "suite.json").string() + " is not a suite description (" + reason + ")";
  if (!read_input_file(root_ / "suite.deck", suite.deck_text, reason)) return reason;
  suite.vertical_deck_text.clear();
  if (suite.components == 3 && !read_input_file(root_ / "suite-vertical.deck", suite.vertical_deck_text, reason)) {
    return reason;
  }
  // The members of a suite of records were made without seeds.
  if (suite.records.empty()) reason = seed_range_refusal(suite.base_seed, suite.runs());
  if (!reason.empty()) return reason;
  components_ = suite.components;
  try {
    // Both decks are parsed here, so a deck without a readable counts line is reported at loading
    // and not when the first member needs its hash. The vertical deck exists only for sets of
    // three, and is otherwise null.
    horizontal_ = std::make_shared<const MemberDeck>(suite.deck_text);
    vertical_ = suite.components == 3 ? std::make_shared<const MemberDeck>(suite.vertical_deck_text) : nullptr;
  } catch (const std::runtime_error&) {
    return (root_ / "suite.deck").string() + ": the deck cannot be read up to its counts line";
  }
  // The cached copy is set last, after every check has passed, so description() never takes a
  // first load that failed halfway for a loaded suite.
  suite_ = std::make_shared<const SuiteDescription>(suite);
  return "";
}

// Loads on first use and afterwards answers from the cached copy, so a change to suite.json shows
// only after another load. That first use writes to the object, so a folder shared by threads
// should be loaded before they start. Failure is thrown, because a reference leaves no room for a
// reason.
const SuiteDescription& SuiteFolder::description() const {
  if (!suite_) {
    SuiteDescription suite;
    const std::string reason = load(suite);
    if (!reason.empty()) throw std::runtime_error(reason);
  }
  return *suite_;
}

std::int64_t SuiteFolder::seed_of(std::int64_t index) const { return description().base_seed + index; }

std::string SuiteFolder::deck_sha256_of(std::int64_t index) const {
  // The members of a suite of records each run on the suite's deck with
  // their record's step and length: their status names that deck, proved
  // against member.deck and run.json, and the check ties it to the
  // suite's deck through the run's record of its target.
  if (!description().records.empty()) return "";
  // The call to description() above must come first, since it loads the decks these pointers refer
  // to. Component 2 exists only in sets of three, exactly when the vertical deck is set. The hash
  // is of the deck as rewritten for this member's seed, so members of one suite have different
  // hashes.
  const MemberDeck& deck = component_of(index) == 2 ? *vertical_ : *horizontal_;
  return sha256_hex(deck.text(static_cast<std::int32_t>(seed_of(index))));
}

namespace {

// The number of runs and the two "by" entries are for information: description_from_json does not
// read them. The record keys are written only for a suite of records, and the reader takes their
// absence to mean artificial motions.
json description_json(const SuiteDescription& suite) {
  json description = {{"members", suite.members},
                      {"base_seed", suite.base_seed},
                      {"components", suite.components},
                      {"scale_factor", suite.scale_factor},
                      {"runs", suite.runs()},
                      {"made_by", "synthoseis-kit " + std::string(program_version())},
                      {"members_run_by", kit_program().string()}};
  if (!suite.records.empty()) {
    description["records"] = suite.records;
    description["record_sets"] = suite.record_sets;
  }
  return description;
}

}  // namespace

// Works on a copy, so the text for another factor can be prepared without changing the description
// in use.
std::string SuiteFolder::description_text(const SuiteDescription& suite, double factor) const {
  SuiteDescription scaled = suite;
  scaled.scale_factor = factor;
  return description_json(scaled).dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// An existing suite may change only its number of members: records, components, decks and base
// seed must match, because the members already there depend on them. Asking for 20 members where
// 10 exist rewrites the description with 20 and leaves the 10 in place. system_failure is set only
// when a folder or file cannot be written, which lets the caller tell that from a refused request.
std::string SuiteFolder::create_or_extend(const SuiteDescription& suite, bool* system_failure) const {
  std::error_code error;
  fs::create_directories(root_ / "members", error);
  if (error) {
    if (system_failure != nullptr) *system_failure = true;
    return "cannot create " + (root_ / "members").string() + ": " + error.message();
  }
  // Another process may be scaling the suite or writing its description:
  // the factor kept is the one in place once it is done.
  const SuiteLock lock(root_, SuiteLock::Mode::exclusive);
  SuiteDescription kept = suite;
  if (fs::exists(root_ / "suite.json", error)) {
    SuiteDescription existing;
    const std::string reason = load(existing);
    if (!reason.empty()) return reason;
    if (existing.records != suite.records || existing.record_sets != suite.record_sets) {
      return root_.string() + (existing.records.empty()
                                   ? " holds a suite of artificial motions; choose another folder"
                                   : " holds a suite of records (" + existing.records +
                                         "), made by suite from-records; its members are not run from seeds");
    }
    if (existing.components != suite.components) {
      return root_.string() + " holds a suite of " + std::to_string(existing.components) +
             " component(s) per set; choose another folder or --components " + std::to_string(existing.components);
    }
    if (existing.deck_text != suite.deck_text || existing.vertical_deck_text != suite.vertical_deck_text) {
      return root_.string() + " holds a suite of another deck; choose another folder";
    }
    if (existing.base_seed != suite.base_seed) {
      return root_.string() + " holds a suite with base seed " + std::to_string(existing.base_seed) +
             "; choose another folder or --base-seed " + std::to_string(existing.base_seed);
    }
    // The factor comes from the disk and not from the request, since the exports of existing
    // members are already scaled by it.
    kept.scale_factor = existing.scale_factor;
  }
  components_ = suite.components;
  std::vector<OutputFile> files = {{root_ / "suite.deck", suite.deck_text},
                                   {root_ / "suite.json", description_text(kept, kept.scale_factor)}};
  if (suite.components == 3) files.push_back({root_ / "suite-vertical.deck", suite.vertical_deck_text});
  const std::string failure = write_all_or_nothing(files);
  if (!failure.empty()) {
    if (system_failure != nullptr) *system_failure = true;
    return failure;
  }
  // Reading the files back brings the cache into line with what was just written, so seeds and
  // names asked of this object afterwards belong to the new suite.
  SuiteDescription now;
  return load(now);
}

// The work folder sits beside its target so that the final move is a rename within one directory.
// For a set this gives "members/member-0003/.h1.partial.HOST.PID". Host and process keep processes
// apart, but two threads of one process must not work on the same member at once. Leftovers under
// the same name are deleted first.
std::string SuiteFolder::fresh_work_folder(Started& started) const {
  const fs::path target = member_folder(started.index);
  started.work = target.parent_path() /
                 (partial_prefix(target.filename().string()) + host_name() + "." + std::to_string(process_id()));
  std::error_code error;
  fs::remove_all(started.work, error);
  fs::create_directories(started.work, error);
  if (!error) return "";
  const std::string reason = "cannot create " + started.work.string() + ": " + error.message();
  fs::remove_all(started.work, error);
  return reason;
}

// Stores a run computed in this process, which the caller must know to be finished, since the
// outcome is set to done without a test. Returns "" also when another process had already placed a
// done member, in which case that one stays and this work is discarded.
std::string SuiteFolder::keep_member(std::int64_t index, const std::vector<std::pair<std::string, std::string>>& files,
                                     const FinishedRun& run) const {
  Started started;
  started.index = index;
  started.seed = seed_of(index);
  if (std::string reason = fresh_work_folder(started); !reason.empty()) return reason;
  std::error_code error;
  MemberStatus status;
  status.outcome = MemberStatus::Outcome::done;
  status.exit_status = kExitDone;
  status.seed = started.seed;
  status.report_bytes = run.report.size();
  status.report_checksum = text_checksum(run.report);
  const RunNotices notices = run_notices(run);
  status.warning_count = notices.count;
  status.warnings = notices.lines;
  std::vector<OutputFile> all;
  for (const auto& [name, content] : files) all.push_back({started.work / name, content});
  all.push_back({started.work / kMemberDeckName, run.deck_text});
  // As for a member run as a child: a scale waits while the member is put
  // into place with the scaled exports of the factor it finds.
  const SuiteLock lock(root_, SuiteLock::Mode::shared);
  // Read by a folder of its own: members are kept from several threads.
  SuiteDescription now;
  std::string failure = SuiteFolder(root_, components_).load(now);
  if (failure.empty() && now.scale_factor != 1) {
    std::vector<std::string> warnings;
    fs::create_directories(started.work / kScaledFolder, error);
    if (error) {
      failure = "cannot create " + (started.work / kScaledFolder).string() + ": " + error.message();
    } else {
      // Scaled exports join the same list as the plain files, so the single write below delivers
      // both or neither.
      for (OutputFile& file : scaled_files(run, started.work, member_stem(index), now.scale_factor, warnings)) {
        all.push_back(std::move(file));
      }
    }
  }
  if (failure.empty()) failure = write_all_or_nothing(all);
  // Sealing waits until every file is in the work folder and comes before the rename, so nobody
  // can see a member that has not been sealed.
  if (failure.empty()) failure = seal_member(started.work, status);
  if (!failure.empty()) {
    fs::remove_all(started.work, error);
    return failure;
  }
  const MemberStatus placed = place_member(started, status);
  return placed.outcome == MemberStatus::Outcome::done ? "" : placed.message;
}

// Lists folders whose number is no longer below the count given: for 5 members, member-0005 is
// listed and member-0004 is not. A missing members folder gives an empty list. Names are sorted
// because a directory is read in no fixed order.
std::vector<std::string> SuiteFolder::former_members(std::int64_t members) const {
  std::vector<std::string> former;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(root_ / "members", error)) {
    const std::string name = entry.path().filename().string();
    // Eleven characters are "member-" and the four digits that set_name writes at least.
    if (!name.starts_with("member-") || name.size() < 11) continue;
    const long long index = std::strtoll(name.c_str() + 7, nullptr, 10);
    if (index >= members) former.push_back(name);
  }
  std::sort(former.begin(), former.end());
  return former;
}

// Numbers are padded to four digits but never cut: 12 gives "member-0012" and 12345 gives
// "member-12345".
std::string set_name(std::int64_t set) {
  char name[48];
  std::snprintf(name, sizeof name, "member-%04lld", static_cast<long long>(set));
  return name;
}

// An index counts motions, not sets: with three components, index 10 is set 3, component 1, hence
// "member-0003/h2". It depends on components_, so the folder must have been loaded or built with
// the right number.
std::string SuiteFolder::member_name(std::int64_t index) const {
  const std::string name = set_name(set_of(index));
  if (components_ == 1) return name;
  std::string label = component_label(component_of(index));
  for (char& c : label) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name + "/" + label;
}

fs::path SuiteFolder::member_folder(std::int64_t index) const { return root_ / "members" / member_name(index); }

// The message puts the command directly before the folder, so the caller's text must bring its own
// separator.
bool SuiteFolder::load_for(const std::string& command, SuiteDescription& suite, std::ostream& err) const {
  const std::string reason = load(suite);
  if (reason.empty()) return true;
  err << command << root_.string() << ": " << reason << "\n";
  return false;
}

// The slash becomes a hyphen so that the name can begin a file name: "member-0003/h2" gives
// "member-0003-h2".
std::string SuiteFolder::member_stem(std::int64_t index) const {
  std::string stem = member_name(index);
  std::replace(stem.begin(), stem.end(), '/', '-');
  return stem;
}

// Gives the status only when read_member finds the folder proven for this seed and deck, whatever
// the outcome, including failed. Use complete_member to leave failures out.
std::optional<MemberStatus> SuiteFolder::recorded_member(std::int64_t index) const {
  MemberReading reading = read_member(member_folder(index), seed_of(index), deck_sha256_of(index), false);
  if (reading.state != MemberReading::State::proven) return std::nullopt;
  return std::move(reading.status);
}

// Stopped and unreadable members count as complete here, as in place_member, which keeps them too.
// A caller that needs a motion must also test for done.
std::optional<MemberStatus> SuiteFolder::complete_member(std::int64_t index) const {
  auto status = recorded_member(index);
  if (status && status->outcome == MemberStatus::Outcome::failed) return std::nullopt;
  return status;
}

// Stricter than complete_member: only a done member gives "", and a stopped one gives its outcome
// and message.
std::string SuiteFolder::incomplete_reason(std::int64_t index) const {
  const MemberReading reading = read_member(member_folder(index), seed_of(index), deck_sha256_of(index), false);
  if (reading.state != MemberReading::State::proven) return reading.problem;
  if (reading.status.outcome == MemberStatus::Outcome::done) return "";
  return std::string(outcome_name(reading.status.outcome)) + ": " + reading.status.message;
}

void SuiteFolder::remove_abandoned_work() const {
  std::error_code error;
  const std::string host = host_name();
  std::vector<fs::path> places = {root_ / "members"};
  if (components_ > 1) {
    // In a suite of sets the temporary folders lie inside each set's folder, so those are searched
    // as well. components_ must be right by now, or they are missed.
    for (const auto& entry : fs::directory_iterator(root_ / "members", error)) {
      if (entry.is_directory(error) && entry.path().filename().string().starts_with("member-")) places.push_back(entry.path());
    }
  }
  for (const fs::path& place : places) {
    for (const auto& entry : fs::directory_iterator(place, error)) {
      // A member's temporary folder or one moved aside to be replaced, of
      // a process of this machine that is gone.
      const std::string name = entry.path().filename().string();
      std::size_t mark = name.find(".partial.");
      std::size_t skip = 9;
      if (mark == std::string::npos) {
        mark = name.find(".replaced.");
        skip = 10;
      }
      if (name.empty() || name[0] != '.' || mark == std::string::npos) continue;
      // For ".member-0003.partial.node7.4321" the mark is at 12, and skipping the 9 characters of
      // ".partial." leaves "node7.4321". The split is made at the last dot because a host name may
      // contain dots itself. Folders of other hosts are left alone, as a process number means
      // nothing outside its own machine.
      const std::string owner = name.substr(mark + skip);
      const std::size_t dot = owner.rfind('.');
      if (dot == std::string::npos || owner.substr(0, dot) != host) continue;
      const long pid = std::strtol(owner.c_str() + dot + 1, nullptr, 10);
      if (pid > 0 && process_alive(pid)) continue;
      fs::remove_all(entry.path(), error);
    }
  }
}

// Returns without waiting: the caller waits for the pid and hands the result to finish. When
// failure is not empty there is no child to wait for. The suite passed in must be the one this
// folder was loaded with, since the component comes from components_ and the deck and seed from
// the argument.
SuiteFolder::Started SuiteFolder::start(const SuiteDescription& suite, std::int64_t index, const fs::path& program,
                                        const std::vector<int>& cores) const {
  Started started;
  started.index = index;
  started.seed = suite.base_seed + index;
  // The files of the run are named after it: member-0003, member-0003-h2.
  const std::string member = member_stem(index);
  started.failure = fresh_work_folder(started);
  if (!started.failure.empty()) return started;
  std::error_code error;
  const fs::path deck = started.work / kMemberDeckName;
  const std::string& deck_text = component_of(index) == 2 ? suite.vertical_deck_text : suite.deck_text;
  if (!write_file(deck, member_deck_text(deck_text, static_cast<std::int32_t>(started.seed)))) {
    started.failure = "cannot write " + deck.string() + ": " + std::strerror(errno);
    fs::remove_all(started.work, error);
    return started;
  }
  std::vector<std::string> arguments = {"run", deck.string(), "--out", started.work.string(), "--name", member};
  if (components_ > 1) arguments.insert(arguments.end(), {"--component", component_label(component_of(index))});
  // The child's standard error goes into the work folder, where finish looks for the reason of a
  // failure.
  const StartedProcess child = start_process(program, arguments, started.work / "stderr.txt", cores);
  if (!child.failure.empty()) {
    started.failure = child.failure;
    return started;
  }
  started.pid = child.pid;
  return started;
}

// Takes the status as the system's wait call reports it, not a plain exit code. Branches that set
// only a message leave the outcome as MemberStatus starts out, so its default matters here.
// Failures are sealed and placed like successes, which keeps their reason on disk.
MemberStatus SuiteFolder::finish(const Started& started, int wait_status) const {
  MemberStatus status;
  status.seed = started.seed;
  const std::string errors = file_or_empty(started.work / "stderr.txt");
  FinishedRun run;
  const std::string unreadable = load_run_folder(started.work, run);
  status.report_bytes = run.report.size();
  status.report_checksum = text_checksum(run.report);
  // The signal is tested first because WEXITSTATUS has a meaning only for a process that exited by
  // itself.
  if (WIFSIGNALED(wait_status)) {
    status.message = std::string("ended by signal ") + std::to_string(WTERMSIG(wait_status)) + " (" +
                     strsignal(WTERMSIG(wait_status)) + ")";
  } else if (!WIFEXITED(wait_status)) {
    status.message = "ended without an exit status";
  } else if (!unreadable.empty()) {
    status.exit_status = WEXITSTATUS(wait_status);
    const std::string line = failure_line(errors);
    status.message = "exit status " + std::to_string(status.exit_status) + ", no run recorded" +
                     (line.empty() ? ": " + unreadable : ": " + line);
  } else {
    status.exit_status = WEXITSTATUS(wait_status);
    const bool same_status = status.exit_status == run.exit_status;
    // A run that stopped, or ended with warnings, ends `run` with status 1
    // once its files are written; a write that failed leaves no run.json.
    const bool warned = run.exit_status == kExitDone && status.exit_status == kExitWarnings;
    switch (run.end) {
      case RunEnd::complete:
        // Two independent signs must agree before a member is done: the process ended as its
        // record says, apart from the allowance for warnings, and the report has its closing line.
        if (!(same_status || warned) || !is_finished_report(run.report)) {
          status.message = "the report is cut short (no closing line) or the run's status differs";
        } else {
          status.outcome = MemberStatus::Outcome::done;
          if (run.has_motion) status.best_seed = run.seed_best;
          {
            const RunNotices notices = run_notices(run);
            status.warning_count = notices.count;
            status.warnings = notices.lines;
          }
        }
        break;
      case RunEnd::stopped:
        status.outcome = same_status || warned ? MemberStatus::Outcome::stopped : MemberStatus::Outcome::failed;
        status.message = run.stop_message;
        break;
      case RunEnd::unreadable:
        status.outcome = same_status ? MemberStatus::Outcome::unreadable : MemberStatus::Outcome::failed;
        status.message = first_line(run.standard_error);
        break;
      case RunEnd::failed:
        status.message = "exit status " + std::to_string(status.exit_status) + ": " + first_line(run.standard_error);
        break;
    }
    // The files of the run, beside the report, must have been written too.
    if (status.outcome == MemberStatus::Outcome::done && status.exit_status != kExitDone && !warned) {
      // Reached when record and process agree on a status other than kExitDone: the report is
      // complete, yet the run did not end well, so the member is not accepted.
      status.outcome = MemberStatus::Outcome::failed;
      status.message = "exit status " + std::to_string(status.exit_status) + ": " + failure_line(errors);
    }
  }

  std::error_code error;
  // A scale waits while this member is put into place with the scaled
  // exports of the factor it finds, and the member then is one the scale
  // sees (or it finds the scale's factor).
  const SuiteLock lock(root_, SuiteLock::Mode::shared);
  // Only a done member gets scaled exports. The factor is read again under the lock, since it may
  // have changed while the child was running.
  if (status.outcome == MemberStatus::Outcome::done) {
    SuiteDescription now;
    std::string failure = load(now);
    if (failure.empty() && now.scale_factor != 1) {
      std::vector<std::string> warnings;
      fs::create_directories(started.work / kScaledFolder, error);
      failure = error ? "cannot create " + (started.work / kScaledFolder).string() + ": " + error.message()
                      : write_all_or_nothing(scaled_files(run, started.work, member_stem(started.index),
                                                          now.scale_factor, warnings));
      if (!failure.empty()) failure = "its scaled exports: " + failure;
    }
    if (!failure.empty()) {
      status.outcome = MemberStatus::Outcome::failed;
      status.message = failure;
    }
  }
  const std::string unsealed = seal_member(started.work, status);
  if (!unsealed.empty()) {
    // Nothing half-written stays: the member is as if it had not run.
    fs::remove_all(started.work, error);
    status.outcome = MemberStatus::Outcome::failed;
    status.message = unsealed;
    return status;
  }
  return place_member(started, status);
}

MemberStatus SuiteFolder::place_member(const Started& started, MemberStatus status) const {
  // Into place: a member that is already complete (another process ran it
  // meanwhile, or a requeued task) is kept and this work discarded; an
  // incomplete one is moved aside and replaced. The folder is read once per
  // decision, and each step is one rename that only one process can make:
  // when another process's folder comes first, the decision is made again.
  std::error_code error;
  const fs::path target = member_folder(started.index);
  const std::string seed_deck = deck_sha256_of(started.index);
  const std::string owner = host_name() + "." + std::to_string(process_id());
  for (int attempt = 0; attempt < 16; ++attempt) {
    // Only a proven member that did not fail stops the move, and its status is returned in place
    // of the caller's, so the result may describe another process's run. A failed or unproven one
    // is replaced.
    MemberReading there = read_member(target, started.seed, seed_deck, false);
    if (there.state == MemberReading::State::proven && there.status.outcome != MemberStatus::Outcome::failed) {
      fs::remove_all(started.work, error);
      return std::move(there.status);
    }
    fs::path aside;
    if (there.state != MemberReading::State::missing) {
      aside = target.parent_path() /
              (replaced_prefix(target.filename().string()) + owner + "." + std::to_string(attempt));
      // The old folder has to go first, because a rename cannot replace a directory that is not
      // empty. If this move fails, aside is cleared so that nothing is deleted below on the
      // strength of it.
      fs::rename(target, aside, error);  // another process may have moved it first
      if (error) aside.clear();
    }
    std::error_code placed;
    fs::rename(started.work, target, placed);
    if (!aside.empty()) fs::remove_all(aside, error);
    if (!placed) return status;
    std::error_code gone;
    // Once the work folder itself is gone, no further attempt can succeed, so the loop ends early.
    if (!fs::exists(started.work, gone)) break;
  }
  fs::remove_all(started.work, error);
  status.outcome = MemberStatus::Outcome::failed;
  status.message = "cannot put " + started.work.string() + " into place as " + target.string() +
                   ": other processes kept replacing it";
  return status;
}

namespace {

// A deck of a suite, read and checked to run to its first motion.
std::string suite_deck(const std::string& path, std::string& text, PreparedDeck& prepared) {
  std::string reason;
  if (!read_input_file(path, text, reason)) return reason;
  prepared = prepare_deck(text);
  if (prepared.status == PreparedDeck::Status::unreadable) return path + ": " + prepared.message;
  if (prepared.status == PreparedDeck::Status::stopped) {
    return path + ": every member would stop before its first motion: " + prepared.message;
  }
  return "";
}

}  // namespace

// Every check of the request and its decks comes before create_or_extend, so a refused request
// leaves no folder behind. The suite may be partly filled when a reason is returned.
std::string open_suite(const SuiteRequest& request, const fs::path& folder, SuiteDescription& suite,
                       bool* system_failure) {
  if (request.components < 1 || request.components > 3) return "--components must be 1, 2 or 3";
  if (request.components == 3 && request.vertical_deck_path.empty()) {
    return "a set of three components needs the vertical component's deck: --vertical-deck VDECK";
  }
  if (request.components != 3 && !request.vertical_deck_path.empty()) {
    return "--vertical-deck belongs to sets of three components: --components 3";
  }
  PreparedDeck prepared;
  std::string reason = suite_deck(request.deck_path, suite.deck_text, prepared);
  if (!reason.empty()) return reason;
  if (request.components == 3) {
    PreparedDeck vertical;
    reason = suite_deck(request.vertical_deck_path, suite.vertical_deck_text, vertical);
    if (!reason.empty()) return reason;
    // The time steps are compared exactly, with no tolerance. The negated equality also refuses a
    // step that is not a number, which is equal to nothing.
    if (vertical.deck.N_PTS_SIGNAL != prepared.deck.N_PTS_SIGNAL ||
        !(vertical.deck.DT_SIGNAL == prepared.deck.DT_SIGNAL)) {
      return request.vertical_deck_path + ": the vertical component must have the horizontals' time step and samples (" +
             exact_text(prepared.deck.DT_SIGNAL) + " s, " + std::to_string(prepared.deck.N_PTS_SIGNAL) + ")";
    }
  }
  if (request.members < 1 || request.members > kMostMembers) {
    return "--members must be a whole number between 1 and " + std::to_string(kMostMembers);
  }
  suite.members = request.members;
  suite.components = request.components;
  // Without a base seed in the request the deck's own is used. Members and components are set
  // before this because runs() needs them: 5 sets of 3 from base 100 take the seeds 100 to 114.
  suite.base_seed = request.base_seed.value_or(prepared.deck.RANDOM_SEED);
  reason = seed_range_refusal(suite.base_seed, suite.runs());
  if (!reason.empty()) return reason;
  return SuiteFolder(folder).create_or_extend(suite, system_failure);
}

// Linux's link to the running executable, so the path does not depend on how the program was
// called. It is empty when the link cannot be read.
fs::path kit_program() {
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error);
}

bool is_suite_folder(const fs::path& folder) {
  std::error_code error;
  return fs::is_regular_file(folder / "suite.json", error);
}

// Finds the suite from a path alone: ".../members/member-0003/h2" in a suite of three components
// gives index 3 * 3 + 1 = 10 and stem "member-0003-h2". Links and dots in the path are resolved
// first, because the names of the parent folders are tested.
std::optional<SuiteMemberPlace> suite_member_of(const fs::path& folder) {
  std::error_code error;
  const fs::path place = fs::weakly_canonical(folder, error);
  if (error) return std::nullopt;
  fs::path set_folder = place;
  std::string component_folder;
  const std::string last = place.filename().string();
  if (last == "h1" || last == "h2" || last == "v") {
    component_folder = last;
    set_folder = place.parent_path();
  }
  const std::string set = set_folder.filename().string();
  // At most 20 characters leaves 13 digits after "member-", which fit a 64-bit integer, so the
  // conversion below cannot overflow.
  if (!set.starts_with("member-") || set.size() < 11 || set.size() > 20 ||
      set.find_first_not_of("0123456789", 7) != std::string::npos || set_folder.parent_path().filename() != "members") {
    return std::nullopt;
  }
  SuiteMemberPlace member;
  member.root = set_folder.parent_path().parent_path();
  if (!is_suite_folder(member.root)) return std::nullopt;
  const SuiteFolder suite_folder(member.root);
  // Loading also gives suite_folder the number of components that member_name needs further down.
  if (!suite_folder.load(member.suite).empty()) return std::nullopt;
  const std::int64_t set_index = std::strtoll(set.c_str() + 7, nullptr, 10);
  int component = 0;
  if (member.suite.components > 1) {
    // The folder of a whole set is not a member, and neither is a component the suite lacks, such
    // as "v" in a suite of two.
    if (component_folder.empty()) return std::nullopt;
    component = component_folder == "h1" ? 0 : component_folder == "h2" ? 1 : 2;
    if (component >= member.suite.components) return std::nullopt;
    member.component = component_label(component);
  } else if (!component_folder.empty()) {
    return std::nullopt;
  }
  // A folder left from a time when the suite had more members is no longer one of its members.
  if (set_index < 0 || set_index >= member.suite.members) return std::nullopt;
  member.index = set_index * member.suite.components + component;
  member.stem = suite_folder.member_name(member.index);
  std::replace(member.stem.begin(), member.stem.end(), '/', '-');
  return member;
}

}  // namespace synthoseis::kit
