/*
 * Turns a finished run into the text of run.json and back. run_json builds the small values as a
 * JSON object, then writes the long arrays behind it as plain text and closes with a seal over
 * everything before. read_run_json goes the other way: it parses, proves the seal, the report and
 * the deck's text, prepares the deck again, and fills a local run that replaces the caller's only
 * once the checks have passed. load_run_folder feeds it the two files of a folder. A refusal comes
 * back as a reason and success as an empty string, while running out of memory is passed on as an
 * exception.
 */
#include "kit/run/run_json.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cmath>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/version.h"
#include "kit/run/input_files.h"
#include "kit/run/json_values.h"
#include "kit/run/sha256.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

namespace {

using nlohmann::ordered_json;

constexpr const char* kFormat = "synthoseis-kit run";
// Format 2 names the measures by the keys of the measure table; format 3
// ends with the file's seal. Runs of formats 1 (the former keys) and 2 are
// still read.
constexpr int kFormatVersion = 3;

// The seal: the SHA-256 of every byte before its own line, on the file's
// last line but one, so that a file changed after the run wrote it (a
// sample edited, an array cut, the motion rescaled by a script) is told
// from the one the run wrote.
constexpr std::string_view kSealStart = ",\n \"seal\": \"";
// Closes the root object too, whose own brace run_json takes off before it adds the arrays.
// seal_refusal looks for exactly these bytes, so a blank or line end changed here makes the sealed
// files already written fail their check.
constexpr std::string_view kSealEnd = "\"\n}\n";
constexpr std::size_t kSealDigits = 64;

// Strings of a run the program or the user made (the deck's name and text,
// the program's standard error, the run's warnings) may hold bytes that are
// not UTF-8, which JSON cannot carry: they are written as U+FFFD, except
// the deck's text, which must come back byte for byte (its SHA-256 proves
// it): a deck that is not UTF-8 is written as the hexadecimal digits of its
// bytes.
bool carried_by_json(const std::string& text) {
  // A plain dump is strict and throws type_error on bytes that are not UTF-8, so the library
  // itself is the judge here. run_json's own dump replaces such bytes instead and would not tell.
  try {
    (void)ordered_json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

std::string hex_digits(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Taken as unsigned, so that a byte above 0x7f does not become a negative index: 0xE9 gives
  // kHex[14] and kHex[9], "e9".
  for (const unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0xf]);
  }
  return out;
}

// The inverse of hex_digits, for lowercase digits only: "e9" gives 14 * 16 + 9 = 233, the byte
// 0xE9, while "E9" is refused. An empty text gives no bytes.
std::string bytes_of_hex(const std::string& digits) {
  const auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  // An even count means that digits[i + 1] below is a digit of the text at every step.
  if (digits.size() % 2 != 0) throw FileValueError("the deck's bytes are not pairs of hexadecimal digits");
  std::string bytes;
  bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = value(digits[i]), low = value(digits[i + 1]);
    if (high < 0 || low < 0) throw FileValueError("the deck's bytes are not pairs of hexadecimal digits");
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

// "" when the text ends with a seal that matches the bytes before it.
std::string seal_refusal(std::string_view text) {
  // The tail has a fixed length, 12 + 64 + 4 = 80 bytes, so it is found by counting from the end.
  // In a file of 1000 bytes the first 920 are hashed and the digits stand at 932 to 995.
  const std::size_t tail = kSealStart.size() + kSealDigits + kSealEnd.size();
  // The length is tested first: in a text shorter than the tail, text.size() - tail would wrap
  // round to a huge position and substr would throw.
  if (text.size() < tail || !text.ends_with(kSealEnd) ||
      text.substr(text.size() - tail, kSealStart.size()) != kSealStart) {
    return "it has no seal: it is not the file its run wrote";
  }
  const std::string_view sealed = text.substr(0, text.size() - tail);
  const std::string_view seal = text.substr(text.size() - kSealEnd.size() - kSealDigits, kSealDigits);
  if (sha256_hex(sealed) != seal) return "its seal does not match its content: it was changed after its run wrote it";
  return "";
}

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
  // The shortest text that reads back as the same double takes at most 24 characters
  // (-2.2250738585072014e-308), so 32 hold any finite value. 1.0 comes out as "1", which parses as
  // an integer; as_number takes it all the same, since is_number covers both kinds.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

// Opens with a comma, so a member must already stand before it in the same object. The name goes
// in without escaping and must need none. Values 0.5 and 1 under "sv" give "sv": [0.5,1], and an
// empty list gives [].
void append_array(std::string& out, const char* name, const std::vector<double>& values, const char* indent) {
  out.append(",\n").append(indent).append("\"").append(name).append("\": [");
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    append_number(out, values[i]);
  }
  out += ']';
}

// Reads what number and append_number write. Any other text throws here, and a value that is
// neither number nor text makes get throw; read_run_json turns both into a reason.
double as_number(const ordered_json& j) {
  if (j.is_number()) return j.get<double>();
  const std::string text = j.get<std::string>();
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (text == "Inf") return std::numeric_limits<double>::infinity();
  if (text == "-Inf") return -std::numeric_limits<double>::infinity();
  throw std::runtime_error("\"" + text + "\" is not a number");
}

// Checks no length: read_run_json compares the series with one another and with the deck once they
// are loaded.
std::vector<double> as_numbers(const ordered_json& j) {
  std::vector<double> values;
  values.reserve(j.size());
  for (const auto& item : j) values.push_back(as_number(item));
  return values;
}

ordered_json measures_json(const RunMeasures& m) {
  ordered_json j = ordered_json::object();
  // The table's pointers to members drive both writing and reading, so a new row in the table
  // needs no change here. The reader asks for every key with at(), though, so files written before
  // that row was added would no longer load.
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

// Fills MatchFigures by position, so the order of the values must follow the order of its fields,
// not the names of the keys.
MatchFigures figures_from(const ordered_json& j) {
  return {as_number(j.at("mean_overall")), as_number(j.at("mean_top5")), as_number(j.at("std_dev")),
          as_number(j.at("equivalent"))};
}

// origin_from asks for each of these keys with at(), so one renamed or dropped here makes the
// whole run unreadable.
ordered_json origin_json(const RecordOrigin& o) {
  return {{"file", o.file},
          {"format", o.format},
          {"name", o.name},
          {"event", o.event},
          {"date", o.date},
          {"station", o.station},
          {"component", o.component},
          {"unit", o.unit},
          {"unit_from", o.unit_from},
          {"time_step_from", o.time_step_from},
          {"notes", o.notes},
          {"unit_factor", number(o.unit_factor)},
          {"conversion", o.conversion},
          {"samples", o.samples},
          {"time_step", number(o.time_step)}};
}

RecordOrigin origin_from(const ordered_json& j) {
  RecordOrigin o;
  o.file = j.at("file").get<std::string>();
  o.format = j.at("format").get<std::string>();
  o.name = j.at("name").get<std::string>();
  o.event = j.at("event").get<std::string>();
  o.date = j.at("date").get<std::string>();
  o.station = j.at("station").get<std::string>();
  o.component = j.at("component").get<std::string>();
  o.unit = j.at("unit").get<std::string>();
  o.unit_from = j.at("unit_from").get<std::string>();
  o.time_step_from = j.at("time_step_from").get<std::string>();
  o.notes = j.at("notes").get<std::vector<std::string>>();
  o.unit_factor = as_number(j.at("unit_factor"));
  o.conversion = j.at("conversion").get<std::string>();
  // The lower bound of 0 matters because of the cast: a negative count would turn into a huge
  // std::size_t.
  o.samples = static_cast<std::size_t>(whole_number(j.at("samples"), 0, INT64_MAX, "the record's samples"));
  o.time_step = as_number(j.at("time_step"));
  return o;
}

// The record a run was made from, its arrays apart (written after the
// run's own).
ordered_json record_json(const RecordSeed& r) {
  return {{"origin", origin_json(r.origin)},
          {"matched", r.matched},
          {"target_deck", {{"file", r.target_deck_name}, {"sha256", r.target_deck_sha256}}},
          {"scale_factor", number(r.scale_factor)},
          {"t_rms", number(r.t_rms)},
          {"measures", measures_json(r.measures)},
          {"match", figures_json(r.match)}};
}

void append_spectra(std::string& text, const char* name, const std::vector<DampedSpectrum>& spectra) {
  text += ",\n \"";
  text += name;
  text += "\": [";
  for (std::size_t d = 0; d < spectra.size(); ++d) {
    // The damping comes first because append_array opens with a comma and needs a member before
    // it. Only the entries after the first have a comma before their brace.
    text += d == 0 ? "\n  {\"damping\": " : ",\n  {\"damping\": ";
    append_number(text, spectra[d].damping);
    append_array(text, "sv", spectra[d].sv, "   ");
    append_array(text, "time_max", spectra[d].time_max, "   ");
    text += "}";
  }
  text += "]";
}

std::vector<DampedSpectrum> spectra_from(const ordered_json& j) {
  std::vector<DampedSpectrum> spectra;
  for (const auto& one : j) {
    spectra.push_back({as_number(one.at("damping")), as_numbers(one.at("sv")), as_numbers(one.at("time_max"))});
  }
  return spectra;
}

}  // namespace

std::string run_json(const FinishedRun& run, const std::vector<std::string>& files) {
  ordered_json j;
  j["format"] = kFormat;
  j["format_version"] = kFormatVersion;
  j["made_by"] = run.made_by;
  j["version"] = std::string(program_version());
  j["title"] = trimmed(run.deck.deck.TITLE);
  j["deck"] = {{"file", run.deck_name}, {"sha256", run.deck_sha256}};
  // The dump below replaces bytes that are not UTF-8, after which the deck's hash would no longer
  // match. Such a deck goes under a key of its own, by which read_run_json knows how to decode it.
  if (carried_by_json(run.deck_text)) {
    j["deck"]["text"] = run.deck_text;
  } else {
    j["deck"]["text_hex"] = hex_digits(run.deck_text);
  }
  j["source"] = source_name(run.source);
  // Left out for the other sources; read_run_json then takes an empty name, as it does for a
  // missing component.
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
  if (run.record) j["record"] = record_json(*run.record);
  if (!run.component.empty()) j["component"] = run.component;
  j["files"] = files;
  // The arrays are written straight into the text, as the exports are.
  std::string text = j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
  // With an indent of 1 the dump ends in a line feed and a brace. These two calls take off the
  // brace, then the line feed, so that the arrays carry on inside the root object.
  text.pop_back();
  text.pop_back();
  // read_run_json does not read these two arrays back: it measures the spectra against
  // loaded.periods() instead.
  append_array(text, "periods", run.periods(), " ");
  append_array(text, "target_sv", run.target_sv(), " ");
  append_spectra(text, "spectra", run.spectra);
  append_array(text, "acceleration", run.acceleration, " ");
  append_array(text, "velocity", run.velocity, " ");
  append_array(text, "displacement", run.displacement, " ");
  append_array(text, "husid", run.husid, " ");
  // The seed's arrays become members of the root object, not of "record", which the dump has
  // already closed. read_run_json looks for them there.
  if (run.record) {
    append_spectra(text, "seed_spectra", run.record->spectra);
    append_array(text, "seed_acceleration", run.record->acceleration, " ");
    append_array(text, "seed_velocity", run.record->velocity, " ");
    append_array(text, "seed_displacement", run.record->displacement, " ");
  }
  // After this hash nothing but the seal may be added: seal_refusal hashes every byte before the
  // tail, so one more member behind this point would make the file refuse itself.
  const std::string seal = sha256_hex(text);
  text.append(kSealStart).append(seal).append(kSealEnd);
  return text;
}

std::string read_run_json(std::string_view json_text, std::string report_text, FinishedRun& run) {
  // The false turns parse exceptions off, as this stands outside the try: damaged text comes back
  // as a discarded value, which the next test refuses.
  const ordered_json j = ordered_json::parse(json_text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || text_value(j, "format") != kFormat) {
    return "not a run written by synthoseis-kit run";
  }
  try {
    const auto format_version = whole_number(j.at("format_version"), 0, INT32_MAX, "format_version");
    if (format_version != kFormatVersion && format_version != 2 && format_version != 1) {
      return "a run of another format version";
    }
    // Only format 3 has a seal. It is tested on the text as read, because the parsed value no
    // longer holds the layout of the bytes that were hashed.
    if (format_version == kFormatVersion) {
      const std::string unsealed = seal_refusal(json_text);
      if (!unsealed.empty()) return unsealed;
    }
    const ordered_json& report = j.at("report");
    if (whole_number(report.at("bytes"), 0, INT64_MAX, "the report's bytes") !=
            static_cast<std::int64_t>(report_text.size()) ||
        report.at("checksum").get<std::string>() != text_checksum(report_text)) {
      return "its report.txt is not the report the run wrote";
    }
    FinishedRun loaded;
    const std::string source = j.at("source").get<std::string>();
    // The starting value stands for every name that is not one of the two candidates below.
    loaded.source = RunSource::in_process;
    for (RunSource candidate : {RunSource::report, RunSource::record}) {
      if (source == source_name(candidate)) loaded.source = candidate;
    }
    loaded.made_by = j.at("made_by").get<std::string>();
    const ordered_json& deck = j.at("deck");
    loaded.deck_name = deck.at("file").get<std::string>();
    loaded.deck_text = deck.contains("text_hex") ? bytes_of_hex(deck.at("text_hex").get<std::string>())
                                                 : deck.at("text").get<std::string>();
    loaded.deck_sha256 = deck.at("sha256").get<std::string>();
    // The hash is taken over the decoded bytes, so it proves both ways of writing the deck, and it
    // comes before prepare_deck works on them.
    if (loaded.deck_sha256 != sha256_hex(loaded.deck_text)) return "its deck is not the one the run recorded";
    loaded.report_name = j.value("report_file", "");
    // The deck's values are not stored in the file but worked out again from its text. The tests
    // of samples, damping ratios and periods below hold the file against them.
    loaded.deck = prepare_deck(loaded.deck_text);
    const std::string end = j.at("end").get<std::string>();
    for (RunEnd candidate : {RunEnd::complete, RunEnd::stopped, RunEnd::unreadable, RunEnd::failed}) {
      if (end == end_name(candidate)) loaded.end = candidate;
    }
    loaded.exit_status = static_cast<int>(whole_number(j.at("exit_status"), 0, 255, "exit_status"));
    loaded.standard_error = j.at("standard_error").get<std::string>();
    loaded.stop_message = j.at("stop_message").get<std::string>();
    // Moved only here, because the tests of size and checksum above still need the text.
    loaded.report = std::move(report_text);
    loaded.seed_given = whole_number(j.at("seeds").at("given"), INT32_MIN, INT32_MAX, "the seed given");
    loaded.seed_best = whole_number(j.at("seeds").at("best"), INT32_MIN, INT32_MAX, "the best seed");
    loaded.motion_best = static_cast<std::int32_t>(whole_number(j.at("motion_best"), 0, INT32_MAX, "motion_best"));
    loaded.iteration_best =
        static_cast<std::int32_t>(whole_number(j.at("iteration_best"), 0, INT32_MAX, "iteration_best"));
    loaded.has_motion = j.at("has_motion").get<bool>();
    loaded.measures = measures_from(j.at("measures"), static_cast<int>(format_version));
    loaded.after_phase1 = figures_from(j.at("match").at("after_phase1"));
    loaded.final_match = figures_from(j.at("match").at("final"));
    loaded.phase2_ran = j.at("match").at("phase2_ran").get<bool>();
    loaded.warnings = j.at("warnings").get<std::vector<std::string>>();
    loaded.spectra = spectra_from(j.at("spectra"));
    loaded.component = j.value("component", "");
    loaded.acceleration = as_numbers(j.at("acceleration"));
    loaded.velocity = as_numbers(j.at("velocity"));
    loaded.displacement = as_numbers(j.at("displacement"));
    loaded.husid = as_numbers(j.at("husid"));
    const std::size_t n = loaded.acceleration.size();
    // The Husid series may be empty beside a motion, but if it holds values there must be n of
    // them.
    if (loaded.velocity.size() != n || loaded.displacement.size() != n || (!loaded.husid.empty() && loaded.husid.size() != n)) {
      return "its motion's series differ in length";
    }
    // A motion is the deck's samples, every one: a series cut short or
    // grown is not the run's.
    if (loaded.has_motion) {
      const DeckValues& values = loaded.deck.deck;
      // The deck's values can be relied on only when it was prepared as ready, so this goes before
      // the tests that use N_PTS_SIGNAL and N_DAMP_RATIOS.
      if (loaded.end != RunEnd::complete || loaded.deck.status != PreparedDeck::Status::ready) {
        return "it holds a motion, but its run did not end normally";
      }
      // For formats 1 and 2, which have no seal, this is what finds series all cut to the same
      // length: 4000 samples under a deck of 4096 are refused. Both sides are compared as 64-bit
      // signed numbers, so that a negative deck value cannot match.
      if (n == 0 || static_cast<std::int64_t>(n) != values.N_PTS_SIGNAL ||
          whole_number(j.at("samples"), 0, INT64_MAX, "samples") != static_cast<std::int64_t>(n)) {
        return "its motion holds " + std::to_string(n) + " samples, not the deck's " +
               std::to_string(values.N_PTS_SIGNAL);
      }
      if (loaded.spectra.size() != static_cast<std::size_t>(values.N_DAMP_RATIOS)) {
        return "its spectra are not at the deck's damping ratios";
      }
    } else if (n != 0) {
      return "it holds samples, but no motion";
    }
    if (j.contains("record")) {
      const ordered_json& r = j.at("record");
      RecordSeed seed;
      seed.origin = origin_from(r.at("origin"));
      seed.matched = r.at("matched").get<bool>();
      seed.target_deck_name = r.at("target_deck").at("file").get<std::string>();
      seed.target_deck_sha256 = r.at("target_deck").at("sha256").get<std::string>();
      seed.scale_factor = as_number(r.at("scale_factor"));
      seed.t_rms = as_number(r.at("t_rms"));
      seed.measures = measures_from(r.at("measures"), kFormatVersion);
      seed.match = figures_from(r.at("match"));
      seed.spectra = spectra_from(j.at("seed_spectra"));
      seed.acceleration = as_numbers(j.at("seed_acceleration"));
      seed.velocity = as_numbers(j.at("seed_velocity"));
      seed.displacement = as_numbers(j.at("seed_displacement"));
      // n is 0 for a run without a motion, so the series of its seed must then be empty as well.
      if (seed.acceleration.size() != n || seed.velocity.size() != n || seed.displacement.size() != n) {
        return "its seed's series are not of the motion's length";
      }
      loaded.record = std::move(seed);
    }
    // Pointers into loaded, taken once its record is in place, so that one loop checks both lists
    // without copying them. They must not be used after loaded is moved from below.
    std::vector<const std::vector<DampedSpectrum>*> all_spectra = {&loaded.spectra};
    if (loaded.record) all_spectra.push_back(&loaded.record->spectra);
    for (const auto* spectra : all_spectra) {
      for (const DampedSpectrum& one : *spectra) {
        if (one.sv.size() != loaded.periods().size() || one.time_max.size() != loaded.periods().size()) {
          return "its spectra are not at the deck's spectrum periods";
        }
      }
    }
    run = std::move(loaded);
    return "";
  } catch (const std::bad_alloc&) {
    throw;  // not enough memory is not a damaged run: the command says so
  } catch (const std::exception& failure) {
    // Missing keys and values of the wrong type, thrown by at() and get(), end here with the
    // library's message as the reason.
    return std::string("not a complete run: ") + failure.what();
  }
}

// Reads only the list of files and the deck's hash, without testing the format version, the seal
// or the report, so it needs no report.txt. files is set before the hash is read: use both results
// only when the return is empty.
std::string run_json_files(std::string_view json_text, std::vector<std::string>& files, std::string& deck_sha256) {
  const ordered_json j = ordered_json::parse(json_text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || text_value(j, "format") != kFormat) {
    return "not a run written by synthoseis-kit run";
  }
  try {
    files = j.at("files").get<std::vector<std::string>>();
    deck_sha256 = j.at("deck").at("sha256").get<std::string>();
    return "";
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& failure) {
    return std::string("not a complete run: ") + failure.what();
  }
}

bool is_run_folder(const std::filesystem::path& folder) {
  std::error_code error;
  // With an error_code the call does not throw: a folder that is missing or cannot be read gives
  // false. The content of run.json is not looked at.
  return std::filesystem::is_regular_file(folder / kRunFileName, error);
}

std::string load_run_folder(const std::filesystem::path& folder, FinishedRun& run) {
  std::string json_text, report_text, reason;
  // The reasons of read_input_file go out as they stand; only those of read_run_json get the path
  // of run.json put before them, even when the report is at fault.
  if (!read_input_file(folder / kRunFileName, json_text, reason)) return reason;
  if (!read_input_file(folder / kReportFileName, report_text, reason)) return reason;
  reason = read_run_json(json_text, std::move(report_text), run);
  if (!reason.empty()) return (folder / kRunFileName).string() + ": " + reason;
  return "";
}

}  // namespace synthoseis::kit
