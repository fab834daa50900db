/*
 * Seals a member folder by recording the SHA-256 of its files in its status, and later proves the
 * folder by hashing the same files again. Sealing and reading mirror each other: the list
 * seal_member writes is the list read_member_as walks. A proven reading that kept its texts is
 * then turned into a run by run_of_reading, which consumes them. Scaled exports follow the same
 * pattern with a record of their own, written by way of scaled_files and tested by scaled_problem.
 * Problems come back as text, and an empty text means success.
 */
#include "kit/suite/member_proof.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>

#include "kit/files/export.h"
#include "kit/run/input_files.h"
#include "kit/run/json_values.h"
#include "kit/run/library_calls.h"
#include "kit/run/run_json.h"
#include "kit/run/sha256.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;

namespace {

// A folder held open while its files are read.
struct FolderHandle {
  int fd = -1;
  explicit FolderHandle(const fs::path& folder) {
    // A signal can interrupt the open without anything being wrong with the folder, so EINTR alone
    // is tried again; any other error stays in errno for the caller to read.
    do {
      fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
  }
  ~FolderHandle() {
    if (fd >= 0) ::close(fd);
  }
  // The destructor closes the descriptor, so a copy would close it twice.
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
};

// A file of the folder, by a plain name: nothing outside it is proved.
bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

// The hashes are taken from the files on disk, so the run's files must all be written before this
// is called. Whatever list and deck hash the status carried in are dropped first.
std::string seal_member(const fs::path& folder, MemberStatus& status) {
  status.files.clear();
  status.deck_sha256.clear();
  std::string text, reason;
  if (read_input_file(folder / kRunFileName, text, reason)) {
    std::vector<std::string> listed;
    reason = run_json_files(text, listed, status.deck_sha256);
    if (!reason.empty()) return (folder / kRunFileName).string() + ": " + reason;
    status.files.emplace_back(kRunFileName, sha256_hex(text));
    // The deck is not left to the names run.json gives: the reader refuses a status that lacks
    // either run.json or the deck.
    listed.insert(listed.begin(), kMemberDeckName);
    for (const std::string& name : listed) {
      // run.json is already in the list, and status.json cannot hold its own hash. A name that is
      // not plain is left out, since the reader takes such an entry as damage.
      if (!plain_name(name) || name == kRunFileName || name == kStatusFileName) continue;
      std::string content;
      if (!read_input_file(folder / name, content, reason)) return reason;
      status.files.emplace_back(name, sha256_hex(content));
    }
  } else if (status.outcome != MemberStatus::Outcome::failed) {
    // Only a failed member may lack a readable run.json; its status is then written with no files
    // and an empty deck hash.
    return reason;
  }
  // Written after every hash is known, so an unreadable file returns earlier and leaves no new
  // status behind.
  return write_all_or_nothing({{folder / kStatusFileName, status_json_text(status)}});
}

namespace {

// The reading; with no seed and deck given, the member's own status says
// what its run must be.
MemberReading read_member_as(const fs::path& folder, const std::int64_t* expected_seed,
                             const std::string* expected_deck, bool keep_run) {
  MemberReading reading;
  const FolderHandle handle(folder);
  if (handle.fd < 0) {
    reading.state = errno == ENOENT ? MemberReading::State::missing : MemberReading::State::unproven;
    reading.problem = errno == ENOENT ? "not run" : std::string("cannot be read: ") + std::strerror(errno);
    return reading;
  }
  reading.state = MemberReading::State::unproven;
  std::string reason;
  if (!read_input_file_at(handle.fd, kStatusFileName, folder, reading.status_text, reason)) {
    reading.status_text.clear();
    reading.problem = "incomplete";
    return reading;
  }
  auto status = status_from_json(reading.status_text);
  if (!status) {
    reading.problem = "its status.json is damaged";
    return reading;
  }
  // Without an expected seed the status is compared with itself, so the next test passes for a
  // folder read on its own.
  const std::int64_t seed = expected_seed != nullptr ? *expected_seed : status->seed;
  // An empty expected deck: the member's own, as its status names it (a
  // member of a suite of records runs on a deck of its record's own).
  const std::string deck_sha256 = expected_deck != nullptr && !expected_deck->empty() ? *expected_deck : status->deck_sha256;
  if (status->seed != seed) {
    reading.problem = "its status is of seed " + std::to_string(status->seed) + ", not " + std::to_string(seed);
    return reading;
  }
  // A failed member may have no run at all: its status names the cause.
  if (status->outcome == MemberStatus::Outcome::failed) {
    // Proven here speaks of the status, not of success: callers must look at the outcome as well
    // before they use a run.
    reading.status = std::move(*status);
    reading.state = MemberReading::State::proven;
    return reading;
  }
  if (status->files.empty()) {
    reading.problem = "made by an earlier version of synthoseis-kit, its files unproven";
    return reading;
  }
  if (status->deck_sha256 != deck_sha256) {
    reading.problem = "its deck is not the suite's deck with its seed";
    return reading;
  }
  bool has_run = false, has_deck = false;
  for (const auto& [name, sha] : status->files) {
    if (!plain_name(name)) {
      reading.problem = "its status.json is damaged";
      return reading;
    }
    std::string content;
    if (!read_input_file_at(handle.fd, name, folder, content, reason)) {
      reading.problem = name + " is missing";
      return reading;
    }
    // The hash is taken of the bytes just read, and those same bytes are kept below, so what the
    // caller receives is what was proved and not a second reading.
    if (sha256_hex(content) != sha) {
      reading.problem = name + " is not the file its run wrote";
      return reading;
    }
    if (name == kMemberDeckName) {
      has_deck = true;
      // Matching its own entry is not enough for the deck: a deck and its entry changed together
      // would agree with each other, but not with the deck hash checked above.
      if (sha != deck_sha256) {
        reading.problem = "its deck is not the suite's deck with its seed";
        return reading;
      }
    }
    if (name == kRunFileName) {
      has_run = true;
      if (keep_run) reading.run_json = std::move(content);
    } else if (name == kReportFileName) {
      // The closing line is asked only of a member recorded as done.
      if (status->outcome == MemberStatus::Outcome::done && !is_finished_report(content)) {
        reading.problem = "its report has no closing line";
        return reading;
      }
      if (keep_run) reading.report = std::move(content);
    }
  }
  if (!has_run || !has_deck) {
    reading.problem = "its status.json is damaged";
    return reading;
  }
  // Moved out only here, because the loop above still walks the status's file list.
  reading.status = std::move(*status);
  reading.state = MemberReading::State::proven;
  return reading;
}

}  // namespace

MemberReading read_member(const fs::path& folder, std::int64_t seed, const std::string& deck_sha256, bool keep_run) {
  return read_member_as(folder, &seed, &deck_sha256, keep_run);
}

MemberReading read_member_folder(const fs::path& folder) { return read_member_as(folder, nullptr, nullptr, true); }

// The error_code form makes an unreachable path count as no member instead of throwing.
bool is_member_folder(const fs::path& folder) {
  std::error_code error;
  return fs::is_regular_file(folder / kStatusFileName, error);
}

// Works once per reading: the report is moved out and the JSON text is released after parsing,
// which keeps memory low when many members are read in turn.
std::string run_of_reading(const fs::path& folder, MemberReading& reading, FinishedRun& run) {
  const std::string reason = read_run_json(reading.run_json, std::move(reading.report), run);
  reading.run_json.clear();
  reading.run_json.shrink_to_fit();
  if (!reason.empty()) return (folder / kRunFileName).string() + ": " + reason;
  if (run.deck_sha256 != reading.status.deck_sha256) {
    return (folder / kRunFileName).string() + ": its deck is not the one its status records";
  }
  return "";
}

// Nothing is written here; the caller gets the files with their contents. The record goes last in
// the list because it names the hashes of all those before it, keyed by bare file name.
std::vector<OutputFile> scaled_files(const FinishedRun& run, const fs::path& member_folder, const std::string& stem,
                                     double factor, std::vector<std::string>& warnings) {
  const fs::path place = member_folder / kScaledFolder;
  std::vector<OutputFile> files = export_files(scaled_run(run, factor), place, stem, kExportFormats, warnings);
  nlohmann::json record = {{"factor", factor}, {"files", nlohmann::json::object()}};
  for (const OutputFile& file : files) record["files"][file.path.filename().string()] = sha256_hex(file.content);
  files.push_back({place / kScaleRecordName, record.dump(2) + "\n"});
  return files;
}

std::string scaled_problem(const fs::path& member_folder, double factor) {
  const fs::path place = member_folder / kScaledFolder;
  const FolderHandle handle(place);
  if (handle.fd < 0) return "no scaled exports";
  std::string text, reason;
  if (!read_input_file_at(handle.fd, kScaleRecordName, place, text, reason)) return "no scaled exports";
  const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
  try {
    if (record.is_discarded() || !record.is_object()) return "its scale.json is damaged";
    const double recorded = finite_number(record.at("factor"), 0, 1e300, "factor");
    // The comparison is exact, so exports made with 1.25 do not serve a factor of 1.2500001.
    if (recorded != factor) return "scaled exports of the factor " + exact_text(recorded);
    for (const auto& [name, sha] : record.at("files").items()) {
      std::string content;
      if (!plain_name(name) || !read_input_file_at(handle.fd, name, place, content, reason)) {
        return "scaled/" + name + " is missing";
      }
      if (sha256_hex(content) != sha.get<std::string>()) return "scaled/" + name + " is not the file the scale wrote";
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory says nothing about the file, so it is passed on; the other exceptions,
    // such as a missing key or a value of the wrong type, mean a damaged record.
    throw;
  } catch (const std::exception&) {
    return "its scale.json is damaged";
  }
  return "";
}

}  // namespace synthoseis::kit
