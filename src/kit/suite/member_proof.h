// What a member folder must hold to count, and the proof that each file in
// it is the one its run wrote. The proof is a function of the folder alone,
// whoever made it (`suite run`, `suite member`, a cluster's task, a suite
// made from records):
//
//   status.json   the outcome, the seed, the SHA-256 of the deck the run
//                 read and the SHA-256 of every file below, by name
//   run.json      the run value (kit/run/run_json.h), sealed; its "files"
//                 name the files written with it
//   member.deck   the deck of the run: the suite's deck with the seed (a
//                 member of a suite of records: with its record's step and
//                 length, the status naming it, the check tying it to the
//                 suite's deck through run.json's record of its target)
//   report.txt    the report, and every export run.json names
//   scaled/       when the suite has a scale factor: the scaled exports and
//                 scale.json, the factor and the SHA-256 of each
//
// A member is complete when status.json can be read, names the member's
// seed and the SHA-256 of the suite's deck with that seed, and every file
// it lists has that SHA-256; a member recorded as failed needs no files.
// Anything else makes the member incomplete: `suite run` runs it again, and
// no check, scale, export or page reads it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/files/output_files.h"
#include "kit/run/finished_run.h"
#include "kit/suite/suite_folder.h"

namespace synthoseis::kit {

inline constexpr const char* kStatusFileName = "status.json";
inline constexpr const char* kMemberDeckName = "member.deck";
inline constexpr const char* kScaledFolder = "scaled";
inline constexpr const char* kScaleRecordName = "scale.json";

// Writes status.json into a member folder whose run is there: `status`
// with the SHA-256 of run.json, of every file it lists and of member.deck,
// and the SHA-256 of the deck the run read. "" or why it cannot be written.
std::string seal_member(const std::filesystem::path& folder, MemberStatus& status);

// A member folder read once, every file through one handle of the folder
// (a folder another process renames into place meanwhile is never read
// half from the one and half from the other).
struct MemberReading {
  enum class State { missing, unproven, proven };
  State state = State::missing;
  MemberStatus status;      // proven: as recorded (failed members too)
  std::string status_text;  // status.json as read ("" when there is none)
  std::string problem;      // unproven: why, in a few words
  std::string run_json, report;  // proven and kept (keep_run): the texts proven
};
// `seed` and `deck_sha256` are what the member's run must have been (an
// empty `deck_sha256`: the deck its status names, proved against its files).
MemberReading read_member(const std::filesystem::path& folder, std::int64_t seed, const std::string& deck_sha256,
                          bool keep_run);

// A member folder by itself (an export or page of one member): its files
// proved against its own status, the texts kept.
MemberReading read_member_folder(const std::filesystem::path& folder);

// True when the folder is a member of a suite (it holds status.json).
bool is_member_folder(const std::filesystem::path& folder);

// The run of a proven member from the texts read with it. "" or the reason.
std::string run_of_reading(const std::filesystem::path& folder, MemberReading& reading, FinishedRun& run);

// The scaled exports of a member (its run scaled by `factor`) and their
// record, scaled/scale.json, which is written last.
std::vector<OutputFile> scaled_files(const FinishedRun& run, const std::filesystem::path& member_folder,
                                     const std::string& stem, double factor, std::vector<std::string>& warnings);

// Why the member has no scaled exports of `factor` ("" when it has them,
// every file the one the scale wrote).
std::string scaled_problem(const std::filesystem::path& member_folder, double factor);

}  // namespace synthoseis::kit
