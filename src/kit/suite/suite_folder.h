// A suite: many motions for one target spectrum, one member per random
// seed, all kept in one folder:
//
//   DIR/suite.deck            the deck the suite was made from
//   DIR/suite.json            its members and base seed
//   DIR/members/member-0000/  member 0: member.deck (the deck with
//                             RANDOM_SEED = base seed), and what
//                             `synthoseis-kit run` writes for it
//                             (report.txt, run.json, the exports, the
//                             page), its standard error (stderr.txt) and
//                             status.json
//   DIR/check/                what the last check wrote
//
// Each member runs as a child process of its own (`synthoseis-kit run`), so
// a member that crashes or is killed is that member alone. A member folder
// appears under its name only once everything in it is written (it is built
// under a hidden temporary name and then renamed). A member counts as
// complete only on evidence: its status records the child's exit status,
// how the report ends (its closing line, or the stop), the SHA-256 of its
// deck and of every file its run wrote (member_proof.h), so a member killed
// by a signal, ended by a failure, or any of whose files was cut short or
// changed afterwards, is run again, and never judged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace synthoseis::kit {

struct FinishedRun;

// A suite: `members` sets of `components` motions each. A set of one is a
// single motion (the folder layout of every suite before sets); a set of
// two is a pair of horizontals H1 and H2, both from the suite's deck; a
// set of three adds the vertical V, from the vertical deck. Every motion
// is a run of its own, run r (0-based: set r / components, component
// r % components) with the seed base_seed + r, so that no two motions of
// a suite share a seed.
struct SuiteDescription {
  std::string deck_text;           // the deck, byte for byte
  std::string vertical_deck_text;  // three components: the vertical one's deck
  std::int64_t members = 0;        // sets
  std::int64_t base_seed = 0;
  int components = 1;              // 1, 2 or 3
  double scale_factor = 1;         // the uniform factor `suite scale` set
  // A suite of recorded motions (`suite from-records`): "matched" or "as
  // recorded", and the names of its sets of records ("RSN175", ...); every
  // member is a run of a record on the suite's deck, made by that command,
  // not by a seed. "" for a suite of artificial motions.
  std::string records;
  std::vector<std::string> record_sets;
  std::int64_t runs() const { return members * components; }
};

// "H1", "H2", "V" for components 0, 1, 2.
const char* component_label(int component);

// The suite's size as people count it: "7 members" for single motions,
// "7 sets (21 motions)" for sets of components.
std::string suite_size_text(const SuiteDescription& suite);

// The name of a set (a member) of a suite: "member-0003" for set 3.
std::string set_name(std::int64_t set);

// The most sets a suite holds: far beyond any design code's count, and
// small enough that member names and seeds never overflow. A suite.json
// naming more is not a suite description.
inline constexpr std::int64_t kMostMembers = 1000000;

// Why the seeds base .. base + runs - 1 cannot be used ("" when they can):
// the seeds are 32-bit signed integers, and seed 0 is replaced by the
// program with a fixed one. Any base and count are judged without overflow.
std::string seed_range_refusal(std::int64_t base_seed, std::int64_t runs);

// The deck with RANDOM_SEED set to seed and every other line unchanged.
// The deck must be readable up to its counts line.
std::string member_deck_text(const std::string& deck_text, std::int32_t seed);

// The same for many seeds of one deck: the deck read once, each member's
// text made from it.
class MemberDeck {
 public:
  explicit MemberDeck(const std::string& deck_text);
  std::string text(std::int32_t seed) const;

 private:
  std::vector<std::string> lines_;
  std::size_t first_ = 0, last_ = 0;  // the lines of the seed and counts
  bool plain_ = false;                // the seed is a plain first token
  std::size_t start_ = 0, end_ = 0;   // the seed's token in lines_[first_]
  std::string rest_;                  // the five counts after the seed, when not plain
};

// The outcome of one member's run. done, stopped and unreadable are what
// any new run of the member would give again; failed (killed, a failure of
// the system, a report cut short) is not, and the member is run again.
struct MemberStatus {
  enum class Outcome { done, stopped, unreadable, failed };
  Outcome outcome = Outcome::failed;
  int exit_status = -1;       // -1 when killed by a signal
  std::string message;        // the program's stop message or diagnostic, or the cause of a failure
  std::int64_t seed = 0;
  std::optional<std::int64_t> best_seed;  // Phase 1's best seed, from the report
  std::uint64_t report_bytes = 0;
  std::string report_checksum;
  // The SHA-256 of the deck the run read, and of every file of the member
  // folder its run wrote (run.json, member.deck, the report and each
  // export run.json lists), by name: a member whose files are not these is
  // not complete. Empty for a member that failed before it had a run.
  std::string deck_sha256;
  std::vector<std::pair<std::string, std::string>> files;
  // What the engineer must hear of the run (kit/files/run_notices.h): how
  // many warnings, and each kind once.
  std::size_t warning_count = 0;
  std::vector<std::string> warnings;
};
const char* outcome_name(MemberStatus::Outcome outcome);

// status.json of a member, and back; nothing when the text is not one
// (every number checked into its range).
std::string status_json_text(const MemberStatus& status);
std::optional<MemberStatus> status_from_json(const std::string& text);

// The runs of a suite are numbered 0 .. runs() - 1; every method taking an
// index takes a run's. A folder names its runs by the number of components
// of its suite, which load() and create_or_extend() learn.
class SuiteFolder {
 public:
  explicit SuiteFolder(std::filesystem::path root, int components = 1)
      : root_(std::move(root)), components_(components) {}
  const std::filesystem::path& root() const { return root_; }

  // Writes suite.deck and suite.json, or checks that the folder already
  // holds the same deck and base seed (its member count is updated).
  // Returns "" or the reason the folder cannot take this suite;
  // `system_failure` is set when the reason is a folder or file that
  // cannot be written.
  std::string create_or_extend(const SuiteDescription& suite, bool* system_failure = nullptr) const;
  // Reads the suite's description; "" or the reason.
  std::string load(SuiteDescription& suite) const;
  // The same for a command: false after the reason, in one line on `err`
  // after `command` ("synthoseis-kit suite scale: ") and the folder.
  bool load_for(const std::string& command, SuiteDescription& suite, std::ostream& err) const;

  // "member-0003" for a suite of single motions; "member-0003/h2" for the
  // second horizontal of set 3.
  std::string member_name(std::int64_t index) const;
  // The stem of the member's files: "member-0003", "member-0003-h2".
  std::string member_stem(std::int64_t index) const;
  std::filesystem::path member_folder(std::int64_t index) const;
  // The set a run belongs to and its component.
  std::int64_t set_of(std::int64_t index) const { return index / components_; }
  int component_of(std::int64_t index) const { return static_cast<int>(index % components_); }
  int components() const { return components_; }
  // The folders under members/ that belong to no run of a suite of this
  // many sets (the suite shrank): their names.
  std::vector<std::string> former_members(std::int64_t members) const;
  // The member's recorded status when its folder is in place and every file
  // of it is the one its run wrote, its deck the suite's with the member's
  // seed; nothing otherwise. Uses the description load() read (and reads it
  // when none was).
  std::optional<MemberStatus> recorded_member(std::int64_t index) const;
  // The same, when its outcome is final (not failed): the members a resumed
  // suite leaves alone and a check may count.
  std::optional<MemberStatus> complete_member(std::int64_t index) const;
  // Why member index is not complete ("" when it is): "not run",
  // "incomplete", its outcome, or the file that is not its run's.
  std::string incomplete_reason(std::int64_t index) const;

  // What the run of member index must be: its seed, and the SHA-256 of its
  // deck (the suite's deck with that seed).
  std::int64_t seed_of(std::int64_t index) const;
  std::string deck_sha256_of(std::int64_t index) const;

  // Removes what interrupted runs on this machine left behind: temporary
  // member folders whose process is gone.
  void remove_abandoned_work() const;

  // suite.json for the suite with the scale factor.
  std::string description_text(const SuiteDescription& suite, double factor) const;

  // Puts a member made in this process in place, as finish() does for a
  // member run as a child: its files (named relative to the member's
  // folder), its deck, the scaled exports of the suite's factor, and a
  // status sealing them, written under a temporary name and renamed into
  // place. The member of a suite of records. "" or the reason.
  std::string keep_member(std::int64_t index, const std::vector<std::pair<std::string, std::string>>& files,
                          const FinishedRun& run) const;

  // Runs member index as a child `synthoseis-kit run` (the member deck is
  // written first), keeps its files, standard error and status, and renames
  // the member folder into place. `start` only starts the child and returns
  // its process id; `finish` judges the member once the child has ended.
  struct Started {
    std::int64_t index = 0;
    int pid = -1;
    std::filesystem::path work;  // the temporary member folder
    std::int64_t seed = 0;
    std::size_t slot = 0;        // the run's slot, for its cores
    std::string failure;         // set when the child could not be started
  };
  //
  // The program's response spectrum spreads over the cores the process may
  // run on: `cores`, when not empty, are the only ones the member's
  // process is given (and their count is its SYNTHOSEIS_THREADS), so that
  // members run side by side do not crowd each other's cores. `program` is
  // the synthoseis-kit to run (kit_program()).
  Started start(const SuiteDescription& suite, std::int64_t index, const std::filesystem::path& program,
                const std::vector<int>& cores) const;
  MemberStatus finish(const Started& started, int wait_status) const;

 private:
  const SuiteDescription& description() const;
  MemberStatus place_member(const Started& started, MemberStatus status) const;
  // A fresh temporary folder for the member started.index, named after
  // the member, this host and this process: "" or the reason.
  std::string fresh_work_folder(Started& started) const;
  std::filesystem::path root_;
  mutable int components_ = 1;
  // The description load() read, with its decks ready for the members'.
  mutable std::shared_ptr<const SuiteDescription> suite_;
  mutable std::shared_ptr<const MemberDeck> horizontal_, vertical_;
};

// Reads suite.json's text into a description ("" or the reason): every
// number in its range, at most kMostMembers sets. The decks are not read.
std::string description_from_json(const std::string& text, SuiteDescription& suite);

// What a suite is made from on the command line.
struct SuiteRequest {
  std::string deck_path;
  std::string vertical_deck_path;  // three components
  std::int64_t members = 0;
  int components = 1;
  std::optional<std::int64_t> base_seed;  // the deck's seed when absent
};

// Reads the decks, checks that they run to their first motion and that the
// seeds can be used, and writes or extends the suite folder. "" or the
// reason, naming the deck or folder; `system_failure` is set when the
// reason is the system's (a folder or file that cannot be written: a full
// disk), not the request's.
std::string open_suite(const SuiteRequest& request, const std::filesystem::path& folder, SuiteDescription& suite,
                       bool* system_failure = nullptr);

// The running synthoseis-kit, which runs the members.
std::filesystem::path kit_program();

// True when the folder holds a suite (suite.json).
bool is_suite_folder(const std::filesystem::path& folder);

// A run folder that is a member of a suite (DIR/members/member-0003, or
// DIR/members/member-0003/h2 of a set): the suite's folder and
// description, the run's index and its name ("member-0003-h2", the stem of
// its files).
struct SuiteMemberPlace {
  std::filesystem::path root;
  SuiteDescription suite;
  std::int64_t index = 0;
  std::string stem;
  std::string component;  // "H1", "H2", "V"; "" for single motions
};
std::optional<SuiteMemberPlace> suite_member_of(const std::filesystem::path& folder);

}  // namespace synthoseis::kit
