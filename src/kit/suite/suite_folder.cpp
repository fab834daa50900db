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
#include "kit/run/text_fields.h"
#include "kit/suite/member_process.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Temporary member folders: ".member-0003.partial.HOST.PID".
std::string partial_prefix(const std::string& member) { return "." + member + ".partial."; }

std::string file_or_empty(const fs::path& path) {
  std::string text, reason;
  read_input_file(path, text, reason);
  return text;
}

bool write_file(const fs::path& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

json status_json(const MemberStatus& status) {
  json j = {{"outcome", outcome_name(status.outcome)}, {"exit_status", status.exit_status},
            {"message", status.message},              {"seed", status.seed},
            {"report_bytes", status.report_bytes},    {"report_checksum", status.report_checksum},
            {"report_ending", status.outcome == MemberStatus::Outcome::done ? "closing line" : ""}};
  j["best_seed"] = status.best_seed ? json(*status.best_seed) : json(nullptr);
  j["warning_count"] = status.warning_count;
  j["warnings"] = status.warnings;
  return j;
}

std::optional<MemberStatus> status_from_json(const std::string& text) {
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  try {
    MemberStatus status;
    const std::string outcome = j.at("outcome").get<std::string>();
    bool known = false;
    for (auto candidate : {MemberStatus::Outcome::done, MemberStatus::Outcome::stopped,
                           MemberStatus::Outcome::unreadable, MemberStatus::Outcome::failed}) {
      if (outcome == outcome_name(candidate)) {
        status.outcome = candidate;
        known = true;
      }
    }
    if (!known) return std::nullopt;
    status.exit_status = j.at("exit_status").get<int>();
    status.message = j.at("message").get<std::string>();
    status.seed = j.at("seed").get<std::int64_t>();
    status.report_bytes = j.at("report_bytes").get<std::uint64_t>();
    status.report_checksum = j.at("report_checksum").get<std::string>();
    if (!j.at("best_seed").is_null()) status.best_seed = j.at("best_seed").get<std::int64_t>();
    // A member recorded before its warnings were: none known.
    if (j.contains("warnings")) {
      status.warning_count = j.at("warning_count").get<std::size_t>();
      status.warnings = j.at("warnings").get<std::vector<std::string>>();
    }
    return status;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

const char* component_label(int component) {
  static const char* const kLabels[] = {"H1", "H2", "V"};
  return component >= 0 && component < 3 ? kLabels[component] : "?";
}

std::string suite_size_text(const SuiteDescription& suite) {
  if (suite.components == 1) return std::to_string(suite.members) + (suite.members == 1 ? " member" : " members");
  return std::to_string(suite.members) + (suite.members == 1 ? " set (" : " sets (") + std::to_string(suite.runs()) +
         " motions)";
}

std::string seed_range_refusal(std::int64_t base_seed, std::int64_t runs) {
  if (runs < 1) return "a suite needs at least one member";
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

const char* outcome_name(MemberStatus::Outcome outcome) {
  switch (outcome) {
    case MemberStatus::Outcome::done: return "done";
    case MemberStatus::Outcome::stopped: return "stopped";
    case MemberStatus::Outcome::unreadable: return "unreadable";
    case MemberStatus::Outcome::failed: return "failed";
  }
  return "failed";
}

std::string member_deck_text(const std::string& deck_text, std::int32_t seed) {
  // The lines the program's reader took for RANDOM_SEED and the five
  // counts, and the six values it read there.
  const DeckLayout layout = read_deck_layout(deck_text);
  const DeckLineSpan span = layout[DeckGroup::COUNTS];
  if (span.last_line < 1) throw std::runtime_error("the deck cannot be read up to its counts line");
  const DeckValues& d = layout.as_read;

  std::vector<std::string> lines = lines_keeping_ends(deck_text);
  const auto first = static_cast<std::size_t>(span.first_line - 1);
  const auto last = static_cast<std::size_t>(span.last_line - 1);
  // Usually the seed is the first token of the line, a plain integer:
  // only that token changes. Any other form (a null value, a repeat count,
  // values spread over lines) is written out as one plain line of the six
  // values the program read, which it reads the same way.
  std::string& line = lines[first];
  const std::size_t start = line.find_first_not_of(" \t");
  std::size_t end = start;
  if (end != std::string::npos && (line[end] == '+' || line[end] == '-')) ++end;
  const std::size_t digits = end;
  while (end != std::string::npos && end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
  const bool plain = start != std::string::npos && end > digits && end < line.size() &&
                     (line[end] == ' ' || line[end] == '\t' || line[end] == ',') && first == last;
  if (plain) {
    line.replace(start, end - start, std::to_string(seed));
  } else {
    std::string ending = lines[last].size() >= 2 && lines[last].ends_with("\r\n") ? "\r\n" : "\n";
    std::ostringstream values;
    values << seed << ' ' << d.N_DAMP_RATIOS << ' ' << d.N_ITER_MATCH << ' ' << d.N_MOTIONS << ' '
           << d.N_PERIODS_SPECT << ' ' << d.N_PTS_TARGET_SPECT << ending;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                lines.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    lines[first] = values.str();
  }
  std::string text;
  for (const auto& l : lines) text += l;
  return text;
}


std::string SuiteFolder::load(SuiteDescription& suite) const {
  std::string description, reason;
  if (!read_input_file(root_ / "suite.json", description, reason)) return "not a suite folder: " + reason;
  const json j = json::parse(description, nullptr, false);
  const std::string not_a_suite = (root_ / "suite.json").string() + " is not a suite description";
  if (j.is_discarded() || !j.is_object() || !j.contains("members") || !j.contains("base_seed")) return not_a_suite;
  try {
    suite.members = j.at("members").get<std::int64_t>();
    suite.base_seed = j.at("base_seed").get<std::int64_t>();
    // Suites made before sets of components hold single motions.
    suite.components = j.value("components", 1);
    suite.scale_factor = j.value("scale_factor", 1.0);
    suite.records = j.value("records", std::string());
    suite.record_sets = j.value("record_sets", std::vector<std::string>());
  } catch (const json::exception&) {
    return not_a_suite;
  }
  if (suite.components < 1 || suite.components > 3 || !(suite.scale_factor > 0) || suite.members < 1 ||
      suite.members > (std::int64_t{1} << 40)) {
    return not_a_suite;
  }
  if (!read_input_file(root_ / "suite.deck", suite.deck_text, reason)) return reason;
  if (suite.components == 3 && !read_input_file(root_ / "suite-vertical.deck", suite.vertical_deck_text, reason)) {
    return reason;
  }
  components_ = suite.components;
  // The members of a suite of records were made without seeds.
  if (!suite.records.empty()) return "";
  return seed_range_refusal(suite.base_seed, suite.runs());
}

namespace {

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

std::string SuiteFolder::create_or_extend(const SuiteDescription& suite) const {
  std::error_code error;
  fs::create_directories(root_ / "members", error);
  if (error) return "cannot create " + (root_ / "members").string() + ": " + error.message();
  SuiteDescription kept = suite;
  if (fs::exists(root_ / "suite.json")) {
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
    kept.scale_factor = existing.scale_factor;
  }
  components_ = suite.components;
  std::vector<OutputFile> files = {{root_ / "suite.deck", suite.deck_text},
                                   {root_ / "suite.json", description_json(kept).dump(2) + "\n"}};
  if (suite.components == 3) files.push_back({root_ / "suite-vertical.deck", suite.vertical_deck_text});
  return write_all_or_nothing(files);
}

std::string SuiteFolder::keep_member(std::int64_t index, const std::vector<std::pair<std::string, std::string>>& files,
                                     const std::string& report) const {
  const fs::path target = member_folder(index);
  const fs::path work = target.parent_path() /
                        (partial_prefix(target.filename().string()) + host_name() + "." + std::to_string(process_id()));
  std::error_code error;
  fs::remove_all(work, error);
  fs::create_directories(work, error);
  if (error) return "cannot create " + work.string() + ": " + error.message();
  MemberStatus status;
  status.outcome = MemberStatus::Outcome::done;
  status.exit_status = 0;
  status.report_bytes = report.size();
  status.report_checksum = text_checksum(report);
  std::vector<std::pair<std::string, std::string>> all = files;
  all.emplace_back("status.json", status_json(status).dump(2) + "\n");
  for (const auto& [name, content] : all) {
    if (!write_file(work / name, content)) {
      const std::string reason = "cannot write " + (work / name).string() + ": " + std::strerror(errno);
      fs::remove_all(work, error);
      return reason;
    }
  }
  fs::remove_all(target, error);
  fs::rename(work, target, error);
  if (error) {
    const std::string reason = "cannot rename " + work.string() + " to " + target.string() + ": " + error.message();
    fs::remove_all(work, error);
    return reason;
  }
  return "";
}

std::string SuiteFolder::record_scale_factor(const SuiteDescription& suite, double factor) const {
  SuiteDescription scaled = suite;
  scaled.scale_factor = factor;
  return write_all_or_nothing({{root_ / "suite.json", description_json(scaled).dump(2) + "\n"}});
}

std::vector<std::string> SuiteFolder::former_members(std::int64_t members) const {
  std::vector<std::string> former;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(root_ / "members", error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("member-") || name.size() < 11) continue;
    const long long index = std::strtoll(name.c_str() + 7, nullptr, 10);
    if (index >= members) former.push_back(name);
  }
  std::sort(former.begin(), former.end());
  return former;
}

std::string set_name(std::int64_t set) {
  char name[48];
  std::snprintf(name, sizeof name, "member-%04lld", static_cast<long long>(set));
  return name;
}

std::string SuiteFolder::member_name(std::int64_t index) const {
  const std::string name = set_name(set_of(index));
  if (components_ == 1) return name;
  std::string label = component_label(component_of(index));
  for (char& c : label) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name + "/" + label;
}

fs::path SuiteFolder::member_folder(std::int64_t index) const { return root_ / "members" / member_name(index); }

std::optional<MemberStatus> SuiteFolder::recorded_member(std::int64_t index) const {
  const fs::path folder = member_folder(index);
  std::string text, reason;
  if (!read_input_file(folder / "status.json", text, reason)) return std::nullopt;
  auto status = status_from_json(text);
  if (!status) return std::nullopt;
  // A failed member may have no report at all: its status names the cause.
  if (status->outcome == MemberStatus::Outcome::failed) return status;
  std::string report;
  if (!read_input_file(folder / "report.txt", report, reason)) return std::nullopt;
  if (report.size() != status->report_bytes || text_checksum(report) != status->report_checksum) return std::nullopt;
  // A member recorded as done must hold a finished report.
  if (status->outcome == MemberStatus::Outcome::done && !is_finished_report(report)) return std::nullopt;
  return status;
}

std::optional<MemberStatus> SuiteFolder::complete_member(std::int64_t index) const {
  auto status = recorded_member(index);
  if (status && status->outcome == MemberStatus::Outcome::failed) return std::nullopt;
  return status;
}

void SuiteFolder::remove_abandoned_work() const {
  std::error_code error;
  const std::string host = host_name();
  std::vector<fs::path> places = {root_ / "members"};
  if (components_ > 1) {
    for (const auto& entry : fs::directory_iterator(root_ / "members", error)) {
      if (entry.is_directory(error) && entry.path().filename().string().starts_with("member-")) places.push_back(entry.path());
    }
  }
  for (const fs::path& place : places) {
  for (const auto& entry : fs::directory_iterator(place, error)) {
    const std::string name = entry.path().filename().string();
    const std::size_t mark = name.find(".partial.");
    if (name.empty() || name[0] != '.' || mark == std::string::npos) continue;
    const std::string owner = name.substr(mark + 9);
    const std::size_t dot = owner.rfind('.');
    if (dot == std::string::npos || owner.substr(0, dot) != host) continue;
    const long pid = std::strtol(owner.c_str() + dot + 1, nullptr, 10);
    if (pid > 0 && process_alive(pid)) continue;
    fs::remove_all(entry.path(), error);
  }
  }
}

SuiteFolder::Started SuiteFolder::start(const SuiteDescription& suite, std::int64_t index, const fs::path& program,
                                        const std::vector<int>& cores) const {
  Started started;
  started.index = index;
  started.seed = suite.base_seed + index;
  const fs::path target = member_folder(index);
  // The files of the run are named after it: member-0003, member-0003-h2.
  std::string member = member_name(index);
  std::replace(member.begin(), member.end(), '/', '-');
  started.work = target.parent_path() /
                 (partial_prefix(target.filename().string()) + host_name() + "." + std::to_string(process_id()));
  std::error_code error;
  fs::remove_all(started.work, error);
  fs::create_directories(started.work, error);
  if (error) {
    started.failure = "cannot create " + started.work.string() + ": " + error.message();
    return started;
  }
  const fs::path deck = started.work / "member.deck";
  const std::string& deck_text = component_of(index) == 2 ? suite.vertical_deck_text : suite.deck_text;
  if (!write_file(deck, member_deck_text(deck_text, static_cast<std::int32_t>(started.seed)))) {
    started.failure = "cannot write " + deck.string() + ": " + std::strerror(errno);
    return started;
  }
  std::vector<std::string> arguments = {"run", deck.string(), "--out", started.work.string(), "--name", member};
  if (components_ > 1) arguments.insert(arguments.end(), {"--component", component_label(component_of(index))});
  const StartedProcess child = start_process(program, arguments, started.work / "stderr.txt", cores);
  if (!child.failure.empty()) {
    started.failure = child.failure;
    return started;
  }
  started.pid = child.pid;
  return started;
}

MemberStatus SuiteFolder::finish(const Started& started, int wait_status) const {
  MemberStatus status;
  status.seed = started.seed;
  const std::string errors = file_or_empty(started.work / "stderr.txt");
  FinishedRun run;
  const std::string unreadable = load_run_folder(started.work, run);
  status.report_bytes = run.report.size();
  status.report_checksum = text_checksum(run.report);
  if (WIFSIGNALED(wait_status)) {
    status.message = std::string("ended by signal ") + std::to_string(WTERMSIG(wait_status)) + " (" +
                     strsignal(WTERMSIG(wait_status)) + ")";
  } else if (!WIFEXITED(wait_status)) {
    status.message = "ended without an exit status";
  } else if (!unreadable.empty()) {
    status.exit_status = WEXITSTATUS(wait_status);
    const std::string line = first_line(errors);
    status.message = "exit status " + std::to_string(status.exit_status) + ", no run recorded" +
                     (line.empty() ? ": " + unreadable : ": " + line);
  } else {
    status.exit_status = WEXITSTATUS(wait_status);
    const bool same_status = status.exit_status == run.exit_status;
    // A complete run with warnings ends `run` with status 1 once its files
    // are written; a write that failed leaves no run.json to read.
    const bool warned = run.exit_status == kExitDone && status.exit_status == kExitWarnings;
    switch (run.end) {
      case RunEnd::complete:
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
        status.outcome = same_status ? MemberStatus::Outcome::stopped : MemberStatus::Outcome::failed;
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
      status.outcome = MemberStatus::Outcome::failed;
      status.message = "exit status " + std::to_string(status.exit_status) + ": " + first_line(errors);
    }
  }

  if (!write_file(started.work / "status.json", status_json(status).dump(2) + "\n")) {
    status.outcome = MemberStatus::Outcome::failed;
    status.message = "cannot write " + (started.work / "status.json").string() + ": " + std::strerror(errno);
  }

  // Into place: a member that is already complete (another process ran it
  // meanwhile, or a requeued task) is kept and this work discarded; an
  // incomplete one is replaced.
  std::error_code error;
  const fs::path target = member_folder(started.index);
  if (complete_member(started.index)) {
    fs::remove_all(started.work, error);
    return *complete_member(started.index);
  }
  fs::remove_all(target, error);
  fs::rename(started.work, target, error);
  if (error) {
    if (auto kept = complete_member(started.index)) {
      fs::remove_all(started.work, error);
      return *kept;
    }
    status.outcome = MemberStatus::Outcome::failed;
    status.message = "cannot rename " + started.work.string() + " to " + target.string() + ": " + error.message();
  }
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

std::string open_suite(const SuiteRequest& request, const fs::path& folder, SuiteDescription& suite) {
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
    if (vertical.deck.N_PTS_SIGNAL != prepared.deck.N_PTS_SIGNAL ||
        !(vertical.deck.DT_SIGNAL == prepared.deck.DT_SIGNAL)) {
      return request.vertical_deck_path + ": the vertical component must have the horizontals' time step and samples (" +
             exact_text(prepared.deck.DT_SIGNAL) + " s, " + std::to_string(prepared.deck.N_PTS_SIGNAL) + ")";
    }
  }
  suite.members = request.members;
  suite.components = request.components;
  suite.base_seed = request.base_seed.value_or(prepared.deck.RANDOM_SEED);
  reason = seed_range_refusal(suite.base_seed, suite.runs());
  if (!reason.empty()) return reason;
  return SuiteFolder(folder).create_or_extend(suite);
}

fs::path kit_program() {
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error);
}

bool is_suite_folder(const fs::path& folder) {
  std::error_code error;
  return fs::is_regular_file(folder / "suite.json", error);
}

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
  if (!set.starts_with("member-") || set.size() < 11 || set.size() > 20 ||
      set.find_first_not_of("0123456789", 7) != std::string::npos || set_folder.parent_path().filename() != "members") {
    return std::nullopt;
  }
  SuiteMemberPlace member;
  member.root = set_folder.parent_path().parent_path();
  if (!is_suite_folder(member.root)) return std::nullopt;
  const SuiteFolder suite_folder(member.root);
  if (!suite_folder.load(member.suite).empty()) return std::nullopt;
  const std::int64_t set_index = std::strtoll(set.c_str() + 7, nullptr, 10);
  int component = 0;
  if (member.suite.components > 1) {
    if (component_folder.empty()) return std::nullopt;
    component = component_folder == "h1" ? 0 : component_folder == "h2" ? 1 : 2;
    if (component >= member.suite.components) return std::nullopt;
    member.component = component_label(component);
  } else if (!component_folder.empty()) {
    return std::nullopt;
  }
  if (set_index < 0 || set_index >= member.suite.members) return std::nullopt;
  member.index = set_index * member.suite.components + component;
  member.stem = suite_folder.member_name(member.index);
  std::replace(member.stem.begin(), member.stem.end(), '/', '-');
  return member;
}

}  // namespace synthoseis::kit
