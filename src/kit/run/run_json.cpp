#include "kit/run/run_json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/version.h"
#include "kit/run/input_files.h"
#include "kit/run/sha256.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

namespace {

using nlohmann::ordered_json;

constexpr const char* kFormat = "synthoseis-kit run";
// Format 2 names the measures by the keys of the measure table; a run of
// format 1 (the former keys) is still read.
constexpr int kFormatVersion = 2;

// JSON has no NaN or infinity: those are written as the strings the deck
// would use ("NaN", "Inf", "-Inf").
ordered_json number(double value) {
  if (std::isfinite(value)) return value;
  return exact_number_text(value);
}

void append_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += '"' + exact_number_text(value) + '"';
    return;
  }
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

void append_array(std::string& out, const char* name, const std::vector<double>& values, const char* indent) {
  out.append(",\n").append(indent).append("\"").append(name).append("\": [");
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    append_number(out, values[i]);
  }
  out += ']';
}

double as_number(const ordered_json& j) {
  if (j.is_number()) return j.get<double>();
  const std::string text = j.get<std::string>();
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (text == "Inf") return std::numeric_limits<double>::infinity();
  if (text == "-Inf") return -std::numeric_limits<double>::infinity();
  throw std::runtime_error("\"" + text + "\" is not a number");
}

std::vector<double> as_numbers(const ordered_json& j) {
  std::vector<double> values;
  values.reserve(j.size());
  for (const auto& item : j) values.push_back(as_number(item));
  return values;
}

ordered_json measures_json(const RunMeasures& m) {
  ordered_json j = ordered_json::object();
  for (const Measure& measure : measure_table()) j[std::string(measure.key)] = number(m.*measure.value);
  return j;
}

// Format 1 named the measures by their former keys.
RunMeasures measures_from(const ordered_json& j, int format_version) {
  RunMeasures m;
  for (const Measure& measure : measure_table()) {
    m.*measure.value = as_number(j.at(std::string(format_version == 1 ? measure.former_key : measure.key)));
  }
  return m;
}

ordered_json figures_json(const MatchFigures& f) {
  return {{"mean_overall", number(f.mean_overall)},
          {"mean_top5", number(f.mean_top5)},
          {"std_dev", number(f.std_dev)},
          {"equivalent", number(f.equivalent)}};
}

MatchFigures figures_from(const ordered_json& j) {
  return {as_number(j.at("mean_overall")), as_number(j.at("mean_top5")), as_number(j.at("std_dev")),
          as_number(j.at("equivalent"))};
}

}  // namespace

std::string run_json(const FinishedRun& run, const std::vector<std::string>& files) {
  ordered_json j;
  j["format"] = kFormat;
  j["format_version"] = kFormatVersion;
  j["made_by"] = run.made_by;
  j["version"] = std::string(program_version());
  j["title"] = trimmed(run.deck.deck.TITLE);
  j["deck"] = {{"file", run.deck_name}, {"sha256", run.deck_sha256}, {"text", run.deck_text}};
  j["source"] = source_name(run.source);
  if (run.source == RunSource::report) j["report_file"] = run.report_name;
  j["report"] = {{"file", kReportFileName}, {"bytes", run.report.size()}, {"checksum", text_checksum(run.report)}};
  j["end"] = end_name(run.end);
  j["exit_status"] = run.exit_status;
  j["standard_error"] = run.standard_error;
  j["stop_message"] = run.stop_message;
  j["seeds"] = {{"given", run.seed_given}, {"best", run.seed_best}};
  j["motion_best"] = run.motion_best;
  j["iteration_best"] = run.iteration_best;
  j["time_step"] = number(run.time_step());
  j["gravity"] = number(run.gravity());
  j["samples"] = run.samples();
  j["has_motion"] = run.has_motion;
  j["measures"] = measures_json(run.measures);
  j["match"] = {{"after_phase1", figures_json(run.after_phase1)},
                {"final", figures_json(run.final_match)},
                {"phase2_ran", run.phase2_ran}};
  j["warnings"] = run.warnings;
  if (!run.component.empty()) j["component"] = run.component;
  j["files"] = files;
  // The arrays are written straight into the text, as the exports are.
  std::string text = j.dump(1);
  text.pop_back();
  text.pop_back();
  append_array(text, "periods", run.periods(), " ");
  append_array(text, "target_sv", run.target_sv(), " ");
  text += ",\n \"spectra\": [";
  for (std::size_t d = 0; d < run.spectra.size(); ++d) {
    text += d == 0 ? "\n  {\"damping\": " : ",\n  {\"damping\": ";
    append_number(text, run.spectra[d].damping);
    append_array(text, "sv", run.spectra[d].sv, "   ");
    append_array(text, "time_max", run.spectra[d].time_max, "   ");
    text += "}";
  }
  text += "]";
  append_array(text, "acceleration", run.acceleration, " ");
  append_array(text, "velocity", run.velocity, " ");
  append_array(text, "displacement", run.displacement, " ");
  append_array(text, "husid", run.husid, " ");
  return text + "\n}\n";
}

std::string read_run_json(std::string_view json_text, std::string report_text, FinishedRun& run) {
  const ordered_json j = ordered_json::parse(json_text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || j.value("format", "") != kFormat) {
    return "not a run written by synthoseis-kit run";
  }
  try {
    const int format_version = j.at("format_version").get<int>();
    if (format_version != kFormatVersion && format_version != 1) return "a run of another format version";
    const ordered_json& report = j.at("report");
    if (report.at("bytes").get<std::size_t>() != report_text.size() ||
        report.at("checksum").get<std::string>() != text_checksum(report_text)) {
      return "its report.txt is not the report the run wrote";
    }
    FinishedRun loaded;
    const std::string source = j.at("source").get<std::string>();
    loaded.source = source == source_name(RunSource::report) ? RunSource::report : RunSource::in_process;
    loaded.made_by = j.at("made_by").get<std::string>();
    loaded.deck_name = j.at("deck").at("file").get<std::string>();
    loaded.deck_text = j.at("deck").at("text").get<std::string>();
    loaded.deck_sha256 = j.at("deck").at("sha256").get<std::string>();
    if (loaded.deck_sha256 != sha256_hex(loaded.deck_text)) return "its deck is not the one the run recorded";
    loaded.report_name = j.value("report_file", "");
    loaded.deck = prepare_deck(loaded.deck_text);
    const std::string end = j.at("end").get<std::string>();
    for (RunEnd candidate : {RunEnd::complete, RunEnd::stopped, RunEnd::unreadable, RunEnd::failed}) {
      if (end == end_name(candidate)) loaded.end = candidate;
    }
    loaded.exit_status = j.at("exit_status").get<int>();
    loaded.standard_error = j.at("standard_error").get<std::string>();
    loaded.stop_message = j.at("stop_message").get<std::string>();
    loaded.report = std::move(report_text);
    loaded.seed_given = j.at("seeds").at("given").get<std::int64_t>();
    loaded.seed_best = j.at("seeds").at("best").get<std::int64_t>();
    loaded.motion_best = j.at("motion_best").get<std::int32_t>();
    loaded.iteration_best = j.at("iteration_best").get<std::int32_t>();
    loaded.has_motion = j.at("has_motion").get<bool>();
    loaded.measures = measures_from(j.at("measures"), format_version);
    loaded.after_phase1 = figures_from(j.at("match").at("after_phase1"));
    loaded.final_match = figures_from(j.at("match").at("final"));
    loaded.phase2_ran = j.at("match").at("phase2_ran").get<bool>();
    loaded.warnings = j.at("warnings").get<std::vector<std::string>>();
    loaded.component = j.value("component", "");
    for (const auto& one : j.at("spectra")) {
      loaded.spectra.push_back({as_number(one.at("damping")), as_numbers(one.at("sv")), as_numbers(one.at("time_max"))});
    }
    loaded.acceleration = as_numbers(j.at("acceleration"));
    loaded.velocity = as_numbers(j.at("velocity"));
    loaded.displacement = as_numbers(j.at("displacement"));
    loaded.husid = as_numbers(j.at("husid"));
    const std::size_t n = loaded.acceleration.size();
    if (loaded.velocity.size() != n || loaded.displacement.size() != n || (!loaded.husid.empty() && loaded.husid.size() != n)) {
      return "its motion's series differ in length";
    }
    for (const DampedSpectrum& one : loaded.spectra) {
      if (one.sv.size() != loaded.periods().size() || one.time_max.size() != loaded.periods().size()) {
        return "its spectra are not at the deck's spectrum periods";
      }
    }
    run = std::move(loaded);
    return "";
  } catch (const std::exception& failure) {
    return std::string("not a complete run: ") + failure.what();
  }
}

bool is_run_folder(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_regular_file(folder / kRunFileName, error);
}

std::string load_run_folder(const std::filesystem::path& folder, FinishedRun& run) {
  std::string json_text, report_text, reason;
  if (!read_input_file(folder / kRunFileName, json_text, reason)) return reason;
  if (!read_input_file(folder / kReportFileName, report_text, reason)) return reason;
  reason = read_run_json(json_text, std::move(report_text), run);
  if (!reason.empty()) return (folder / kRunFileName).string() + ": " + reason;
  return "";
}

}  // namespace synthoseis::kit
