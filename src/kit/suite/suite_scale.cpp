/*
 * Multiplies the motions of a suite by one factor as a transaction over many files: scale_suite
 * takes the suite's exclusive lock, and scale_locked writes every new file under a temporary name
 * before it renames one. The state in the journal decides the way out of an interruption:
 * "writing" leads to remove_scaling_files, "renaming" to finish_renames. scale_locked and
 * settle_interrupted_scale share these two helpers, so a resumed scale follows the same steps as
 * an undisturbed one. mend_scaled_exports works without the journal, member by member, with the
 * factor the suite already has.
 */
#include "kit/suite/suite_scale.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "kit/files/output_files.h"
#include "kit/run/exit_status.h"
#include "kit/run/input_files.h"
#include "kit/run/json_values.h"
#include "kit/run/text_fields.h"
#include "kit/suite/member_proof.h"
#include "kit/suite/suite_lock.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Both words are stored in the journal and compared when it is read back; a journal with any other
// state is reported as damaged.
constexpr const char* kWriting = "writing";
constexpr const char* kRenaming = "renaming";
// The temporary name of a file the scale writes, beside it.
constexpr const char* kScalingSuffix = ".scaling";

// For example members/a/scaled/x.csv becomes members/a/scaled/.x.csv.scaling. Staying in the same
// folder lets a plain rename put the file in place, and both remove_scaling_files and
// finish_renames depend on this exact form.
fs::path scaling_name(const fs::path& path) { return path.parent_path() / ("." + path.filename().string() + kScalingSuffix); }

// Writes a whole file; "" or the reason.
std::string write_whole(const fs::path& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return "cannot write " + path.string() + ": " + std::strerror(errno);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Kept before fclose, which may set errno itself.
  const int cause = errno;
  // fclose comes first in the condition so that the file is closed even after a short write. It
  // also flushes the buffer, so a full disk may show up only here.
  if (std::fclose(file) != 0 || !written) {
    return "cannot write " + path.string() + ": " + std::strerror(written ? errno : cause);
  }
  return "";
}

fs::path journal_of(const SuiteFolder& folder) { return folder.root() / kScaleJournalName; }

// The journal replaced whole: written beside it under its temporary name,
// then renamed over it.
std::string write_journal(const fs::path& journal, const std::string& text) {
  // The old journal stays valid until the rename, so a failed or interrupted write never leaves a
  // half-written journal under the real name.
  const fs::path temporary = scaling_name(journal);
  std::string failure = write_whole(temporary, text);
  std::error_code error;
  if (failure.empty()) {
    fs::rename(temporary, journal, error);
    if (error) failure = "cannot rename " + temporary.string() + " to " + journal.string() + ": " + error.message();
  }
  if (!failure.empty()) fs::remove(temporary, error);
  return failure;
}

std::string journal_text(double factor, const char* state, const std::vector<std::pair<std::string, std::string>>& renames) {
  json j = {{"factor", factor}, {"state", state}, {"renames", json::array()}};
  // Each pair becomes a two-element array, the shape finish_renames reads with at(0) and at(1).
  for (const auto& [from, to] : renames) j["renames"].push_back({from, to});
  return j.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

// The scaled folders a scale may have written into: members/*/scaled and
// members/*/*/scaled.
std::vector<fs::path> scaled_folders(const fs::path& root) {
  std::vector<fs::path> folders;
  std::error_code error;
  for (const auto& member : fs::directory_iterator(root / "members", error)) {
    if (!member.is_directory(error)) continue;
    // Added without checking that it exists; remove_scaling_files opens it with an error code,
    // which makes a missing folder an empty one.
    folders.push_back(member.path() / kScaledFolder);
    for (const auto& component : fs::directory_iterator(member.path(), error)) {
      if (component.is_directory(error) && component.path().filename() != kScaledFolder) {
        folders.push_back(component.path() / kScaledFolder);
      }
    }
  }
  return folders;
}

// Removes every file a scale that never reached its renames wrote.
void remove_scaling_files(const fs::path& root) {
  std::error_code error;
  for (const fs::path& folder : scaled_folders(root)) {
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      // Only temporary names go, so scaled exports already in place from an earlier factor survive
      // a rollback.
      if (name.starts_with(".") && name.ends_with(kScalingSuffix)) fs::remove(entry.path(), error);
    }
  }
  // These two lie in the root, which scaled_folders does not cover. The journal itself is left to
  // the caller, to be removed after this: a kill in between then leaves the journal, and the
  // cleanup is simply repeated.
  fs::remove(scaling_name(root / "suite.json"), error);
  fs::remove(scaling_name(root / kScaleJournalName), error);
}

// The renames of a journal in state "renaming", done; "" or what is wrong.
std::string finish_renames(const fs::path& root, const json& renames, double factor) {
  for (const auto& pair : renames) {
    const fs::path relative_from = pair.at(0).get<std::string>(), relative_to = pair.at(1).get<std::string>();
    // Only the renames a scale makes: a file's temporary name beside it,
    // inside the suite.
    bool inside = !relative_to.is_absolute() && !relative_to.empty();
    for (const auto& part : relative_to) inside = inside && part != "..";
    // The temporary name is computed again rather than believed: for "suite.json" the only source
    // accepted is ".suite.json.scaling".
    if (!inside || relative_from != scaling_name(relative_to)) throw FileValueError("the journal is damaged");
    const fs::path from = root / relative_from, to = root / relative_to;
    std::error_code error;
    // Makes the list repeatable. A temporary file still there is renamed; one that is gone while
    // its target exists counts as renamed by an earlier attempt; with both gone there is nothing
    // to finish from.
    if (fs::exists(from, error)) {
      fs::rename(from, to, error);
      if (error) return "cannot rename " + from.string() + " to " + to.string() + ": " + error.message();
    } else if (!fs::exists(to, error)) {
      return to.string() + " is missing: run synthoseis-kit suite scale " + root.string() + " --factor " +
             exact_text(factor) + " again";
    }
  }
  return "";
}

// The journalled scale, under the suite's exclusive lock.
int scale_locked(const fs::path& root, double factor, std::ostream& out, std::ostream& err) {
  const std::string command = "synthoseis-kit suite scale: ";
  const SuiteFolder folder(root);
  SuiteDescription suite;
  if (!folder.load_for(command, suite, err)) return kExitUnusable;
  std::string reason;
  const fs::path journal = journal_of(folder);
  // Comes before any scaled file, so a kill during the loop below finds a journal that says
  // "writing". If this write fails, the loop and the later writes are skipped and control falls
  // through to the common rollback.
  std::string failure = write_journal(journal, journal_text(factor, kWriting, {}));
  std::vector<std::pair<std::string, std::string>> renames;
  // The journal holds paths relative to the suite's root, because finish_renames refuses absolute
  // targets and joins each path to the root itself.
  auto relative = [&root](const fs::path& path) { return path.lexically_relative(root).string(); };
  auto roll_back = [&] {
    remove_scaling_files(root);
    std::error_code error;
    fs::remove(journal, error);
  };
  // Member by member: proved, read, scaled and written under temporary
  // names; nothing is in place before every file of every member is.
  for (std::int64_t i = 0; failure.empty() && i < suite.runs(); ++i) {
    MemberReading reading = read_member(folder.member_folder(i), folder.seed_of(i), folder.deck_sha256_of(i), true);
    // Both conditions must hold: a proven member may still have ended in another way than done,
    // and then its outcome and message are the reason given; otherwise it is the reading's
    // problem.
    if (reading.state != MemberReading::State::proven || reading.status.outcome != MemberStatus::Outcome::done) {
      roll_back();
      const std::string why = reading.state == MemberReading::State::proven
                                  ? std::string(outcome_name(reading.status.outcome)) + ": " + reading.status.message
                                  : reading.problem;
      err << command << folder.member_name(i) << " is not complete (" << why << "): run the suite first\n";
      return kExitUnusable;
    }
    FinishedRun run;
    reason = run_of_reading(folder.member_folder(i), reading, run);
    if (!reason.empty()) {
      roll_back();
      err << command << folder.member_name(i) << ": " << reason << "\n";
      return kExitUnusable;
    }
    std::vector<std::string> warnings;
    const std::vector<OutputFile> files = scaled_files(run, folder.member_folder(i), folder.member_stem(i), factor, warnings);
    std::error_code error;
    fs::create_directories(folder.member_folder(i) / kScaledFolder, error);
    if (error) failure = "cannot create " + (folder.member_folder(i) / kScaledFolder).string() + ": " + error.message();
    for (const OutputFile& file : files) {
      // Also catches a failure to create the folder above, so nothing more is written after the
      // first failure.
      if (!failure.empty()) break;
      failure = write_whole(scaling_name(file.path), file.content);
      // A file whose write just failed is listed too, which does no harm: the list is used only
      // when nothing failed.
      renames.emplace_back(relative(scaling_name(file.path)), relative(file.path));
    }
  }
  if (failure.empty()) {
    const fs::path description = root / "suite.json";
    failure = write_whole(scaling_name(description), folder.description_text(suite, factor));
    // Last in the list, and the renames run in order, so suite.json is replaced only after all the
    // scaled exports are in place.
    renames.emplace_back(relative(scaling_name(description)), relative(description));
  }
  // Every file is written: the journal says so, and from here on the scale
  // is finished whatever happens.
  if (failure.empty()) failure = write_journal(journal, journal_text(factor, kRenaming, renames));
  if (!failure.empty()) {
    roll_back();
    err << command << failure << "\n";
    out << "Suite " << root.string() << ": nothing scaled; it keeps its factor " << exact_text(suite.scale_factor)
        << " (the same command scales it once the files can be written)\n";
    return kExitWarnings;
  }
  json list = json::array();
  for (const auto& [from, to] : renames) list.push_back({from, to});
  // The list has the same form as in the journal, so the helper serves both this path and a
  // resumed scale.
  failure = finish_renames(root, list, factor);
  if (!failure.empty()) {
    // No rollback here, as some targets may already be replaced. The journal stays in state
    // "renaming" so that settle_interrupted_scale can finish the rest.
    err << command << failure << "\n";
    return kExitWarnings;
  }
  std::error_code error;
  // Removed only after the last rename. A kill just before this leaves a list whose targets all
  // exist, which finish_renames accepts without doing anything.
  fs::remove(journal, error);
  out << "Suite " << root.string() << ": " << suite.runs() << " motions scaled by " << exact_text(factor)
      << " (members/*/scaled/); suite check now judges the scaled motions\n";
  return kExitDone;
}

}  // namespace

std::string settle_interrupted_scale(const SuiteFolder& folder) {
  std::error_code error;
  const fs::path journal = journal_of(folder);
  // A scale killed while it wrote its first journal never began.
  const auto begun = [&] { return fs::exists(journal, error) || fs::exists(scaling_name(journal), error); };
  // A first look without the lock, so that a suite with nothing to settle does not wait for it;
  // the test is repeated once the lock is taken.
  if (!begun()) return "";
  const SuiteLock lock(folder.root(), SuiteLock::Mode::exclusive);
  std::string text, reason;
  // Settled meanwhile by another process.
  if (!begun()) return "";
  // Only the journal's temporary file exists, and remove_scaling_files deletes that as well.
  if (!fs::exists(journal, error)) {
    remove_scaling_files(folder.root());
    return "";
  }
  const std::string interrupted = "a suite scale was interrupted (" + journal.string() + "): ";
  if (!read_input_file(journal, text, reason)) return interrupted + reason;
  // Parsing without exceptions yields a discarded value for bad JSON, which is tested inside the
  // try block.
  const json j = json::parse(text, nullptr, false);
  try {
    if (j.is_discarded() || !j.is_object()) throw FileValueError("the journal is damaged");
    // Used only for the message of finish_renames; the factor the suite takes comes from the
    // suite.json already written under its temporary name.
    const double factor = finite_number(j.at("factor"), 0, 1e300, "its factor");
    const std::string state = j.at("state").get<std::string>();
    if (state == kWriting) {
      remove_scaling_files(folder.root());
    } else if (state == kRenaming) {
      const std::string failure = finish_renames(folder.root(), j.at("renames"), factor);
      if (!failure.empty()) return interrupted + failure;
    } else {
      throw FileValueError("the journal is damaged");
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory says nothing about the journal, so it is not reported as damage.
    throw;
  } catch (const std::exception& failure) {
    // Missing keys and values of the wrong type, thrown by the JSON library, end here too. The
    // journal is left in place.
    return interrupted + failure.what() + "; remove it and run synthoseis-kit suite scale again";
  }
  fs::remove(journal, error);
  if (error) return interrupted + "cannot remove it: " + error.message();
  return "";
}

int scale_suite(const fs::path& root, double factor, std::ostream& out, std::ostream& err) {
  const std::string command = "synthoseis-kit suite scale: ";
  // Written as a negation so that NaN is refused too: NaN > 0 is false. Infinity passes the first
  // test and fails the second.
  if (!(factor > 0 && std::isfinite(factor))) {
    err << command << "--factor must be a positive number\n";
    return kExitUnusable;
  }
  if (!is_suite_folder(root)) {
    err << command << root.string() << ": not a suite folder (no suite.json)\n";
    return kExitUnusable;
  }
  const SuiteLock lock(root, SuiteLock::Mode::exclusive);
  if (!lock.failure().empty()) {
    err << command << lock.failure() << "\n";
    return kExitWarnings;
  }
  return scale_locked(root, factor, out, err);
}

// Stops at the first failure, with `mended` counting the members finished before it. Members
// already in order are passed over, so a repeated call goes on where the last one stopped.
std::string mend_scaled_exports(const SuiteFolder& folder, const SuiteDescription& suite, std::int64_t& mended) {
  mended = 0;
  if (suite.scale_factor == 1) return "";
  const SuiteLock lock(folder.root(), SuiteLock::Mode::exclusive);
  for (std::int64_t i = 0; i < suite.runs(); ++i) {
    const fs::path place = folder.member_folder(i);
    if (scaled_problem(place, suite.scale_factor).empty()) continue;
    MemberReading reading = read_member(place, folder.seed_of(i), folder.deck_sha256_of(i), true);
    // Unlike in scale_locked, an incomplete member is no error here: it is skipped and the others
    // are still mended.
    if (reading.state != MemberReading::State::proven || reading.status.outcome != MemberStatus::Outcome::done) continue;
    FinishedRun run;
    std::string reason = run_of_reading(place, reading, run);
    if (!reason.empty()) return folder.member_name(i) + ": " + reason;
    std::vector<std::string> warnings;
    std::error_code error;
    fs::create_directories(place / kScaledFolder, error);
    if (error) return "cannot create " + (place / kScaledFolder).string() + ": " + error.message();
    // Its record last: a member whose files are only partly renamed has no
    // record of the factor, and is mended again.
    reason = write_all_or_nothing(scaled_files(run, place, folder.member_stem(i), suite.scale_factor, warnings));
    if (!reason.empty()) return reason;
    ++mended;
  }
  return "";
}

}  // namespace synthoseis::kit
