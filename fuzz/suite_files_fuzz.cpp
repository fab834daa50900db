// Fuzz target of the files of a suite folder, each through the reader the
// companion has for it: suite.json, a member's status.json, run.json (with
// its report), the check's last.json (its reader, the page drawn from what
// it accepts, and the request a page checks again with) and records.csv (through the record readers' CSV
// reader, the one reader of CSV tables the companion has). Every reader
// must end in a value whose numbers are in their ranges or in a refusal,
// without a crash, a hang, an allocation without bound or a sanitizer
// report.
//
// The first byte chooses the file (its value modulo 6): 0 suite.json, 1
// status.json, 2 run.json as it is, 3 run.json sealed here (the fuzzer
// cannot forge a SHA-256: the harness seals the bytes, so that the reader's
// other checks are reached), 4 last.json, 5 records.csv. For run.json the
// bytes after a NUL are the report.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kit/files/export.h"
#include "kit/files/page.h"
#include "kit/files/records/read_record.h"
#include "kit/run/run_json.h"
#include "kit/run/sha256.h"
#include "kit/suite/check_files.h"
#include "kit/suite/check_options.h"
#include "kit/suite/suite_folder.h"
#include "kit/suite/suite_page.h"

namespace {

using namespace synthoseis::kit;
using namespace synthoseis::kit::records;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void suite_json(const std::string& text) {
  SuiteDescription suite;
  if (!description_from_json(text, suite).empty()) return;
  require(suite.members >= 1 && suite.members <= kMostMembers);
  require(suite.base_seed >= INT32_MIN && suite.base_seed <= INT32_MAX);
  require(suite.components >= 1 && suite.components <= 3);
  require(std::isfinite(suite.scale_factor) && suite.scale_factor > 0);
  seed_range_refusal(suite.base_seed, suite.runs());
}

void status_json(const std::string& text) {
  const auto status = status_from_json(text);
  if (!status) return;
  require(status->exit_status >= -1 && status->exit_status <= 255);
  require(status->seed >= INT32_MIN && status->seed <= INT32_MAX);
  // Written again and read back, the same status.
  const auto again = status_from_json(status_json_text(*status));
  require(again && again->seed == status->seed && again->outcome == status->outcome && again->files == status->files);
}

void run_json(std::string text, bool seal) {
  const std::size_t split = text.find('\0');
  std::string report = split == std::string::npos ? std::string() : text.substr(split + 1);
  if (split != std::string::npos) text.resize(split);
  if (seal) text += ",\n \"seal\": \"" + sha256_hex(text) + "\"\n}\n";
  FinishedRun run;
  if (!read_run_json(text, std::move(report), run).empty()) return;
  const std::size_t n = run.samples();
  require(run.velocity.size() == n && run.displacement.size() == n);
  require(run.husid.empty() || run.husid.size() == n);
  require(!run.has_motion || n == static_cast<std::size_t>(run.deck.deck.N_PTS_SIGNAL));
  for (const DampedSpectrum& spectrum : run.spectra) require(spectrum.sv.size() == run.periods().size());
  if (!motion_refusal(run).empty() || !export_unit(run.deck.deck).refusal.empty()) return;
  std::vector<std::string> warnings;
  for (const OutputFile& file : export_files(run, "fuzz-out", "fuzz", kExportFormats, warnings)) {
    require(!file.content.empty());
  }
  require(!report_page(run).empty());
}

// The check's file through the reader the page has for it: as it is, and
// sealed here (the fuzzer cannot forge the seal) with the fingerprint it
// names, so that its shapes are checked and, when they pass, it is drawn.
void last_json(const std::string& text) {
  bool stale = false;
  if (check_json_problem(text, "", stale).empty()) require(!suite_page({text}).empty());
  std::string body = text;
  while (!body.empty() && (body.back() == '\n' || body.back() == ' ')) body.pop_back();
  if (!body.empty() && body.back() == '}') body.pop_back();
  const std::string sealed = body + ",\"seal\":\"" + sha256_hex(body + "}") + "\"}\n";
  const nlohmann::json j = nlohmann::json::parse(sealed, nullptr, false);
  const std::string fingerprint =
      j.is_object() && j.contains("fingerprint") && j["fingerprint"].is_string() ? j["fingerprint"].get<std::string>() : "";
  if (check_json_problem(sealed, fingerprint, stale).empty()) require(!suite_page({sealed}).empty());
  CheckRequest request;
  if (request_from_json(text, request)) (void)request.arguments();
}

void records_csv(const std::string& text) {
  ReadOptions options;
  options.format = RecordFormat::csv;
  options.dt = 0.01;
  std::string refusal;
  const Record record = read_record(text, "records.csv", options, refusal);
  require(refusal.empty() != record.components.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 6) {
    case 0: suite_json(text); break;
    case 1: status_json(text); break;
    case 2: run_json(text, false); break;
    case 3: run_json(text, true); break;
    case 4: last_json(text); break;
    default: records_csv(text); break;
  }
  return 0;
}
