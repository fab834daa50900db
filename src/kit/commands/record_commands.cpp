/*
 * Carries out the spectra and measures commands on recorded motions, and decides whether a
 * command's words name records and what a period text asks for. Both commands take one path: the
 * damping ratios are checked, read_records turns the files into records, record_components splits
 * these into components, the library calls compute, and write_or_print sends one CSV to standard
 * output or to a file with its provenance beside it. A refusal ends the command with kExitUnusable
 * before any CSV is written. Warnings let it finish and turn kExitDone into kExitWarnings.
 */
#include "kit/commands/record_commands.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/capacities.h"
#include "base/version.h"
#include "kit/commands/command_line.h"
#include "kit/files/export.h"
#include "kit/files/output_files.h"
#include "kit/files/own_files.h"
#include "kit/files/quoting.h"
#include "kit/files/record_tables.h"
#include "kit/files/records/units.h"
#include "kit/run/exit_status.h"
#include "kit/run/input_files.h"
#include "kit/run/library_calls.h"
#include "kit/run/sha256.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;

namespace {

// The extensions that name a record file whatever it holds.
bool record_extension(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  // Lower case makes .AT2 and .at2 the same. The cast to unsigned char is needed because tolower
  // is undefined for a negative char.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".at2" || extension == ".smc" || extension == ".bbp" || extension == ".csv" ||
         extension == ".json";
}

// The damping ratios of a command, each from 0 (undamped) to 1 (critically
// damped) as a deck and `spectra` of a run take them, at most as many
// as the program's spectra hold; "" or the reason.
std::string damping_refusal(const std::vector<double>& damping) {
  // Ratios are counted as given, so one named twice counts twice.
  if (damping.size() > static_cast<std::size_t>(MAX_DAMP_VALS)) {
    return "at most " + std::to_string(MAX_DAMP_VALS) + " damping ratios";
  }
  for (double ratio : damping) {
    // The test is written as a negation so that NaN, which fails every comparison, is refused too.
    // 0 and 1 themselves pass.
    if (!(ratio >= 0 && ratio <= 1)) return "a damping ratio must lie from 0 to 1 (" + exact_number_text(ratio) + ")";
  }
  return "";
}

// The CSV on standard output, or in its file with, beside it, where its
// numbers come from (the records read, as their files say), as every CSV
// the companion writes; never over a file the companion did not write,
// unless `force`.
int write_or_print(const std::string& command, const std::string& text, const std::string& holds,
                   const std::vector<records::Record>& records, const std::string& output, bool force,
                   std::ostream& out, std::ostream& err) {
  // Standard output gets the bare CSV and no provenance, so that it can be piped into another
  // program.
  if (output.empty()) {
    out << text;
    return kExitDone;
  }
  const std::string prefix = "synthoseis-kit " + command + ": ";
  std::vector<OutputFile> files = {{output, text}};
  nlohmann::ordered_json record;
  record["format"] = kProvenanceFormat;
  record["made_by"] = "synthoseis-kit " + std::string(program_version());
  record["source"] = "recorded motions";
  nlohmann::ordered_json read = nlohmann::ordered_json::array();
  for (const records::Record& one : records) {
    const records::Provenance& p = one.provenance;
    // dump() throws on a string that is not valid UTF-8, and these texts come from paths and
    // record files, so they go through utf8_text first.
    read.push_back({{"file", utf8_text(p.file)},
                    {"format", p.format},
                    {"name", utf8_text(p.name)},
                    {"event", utf8_text(p.event)},
                    {"station", utf8_text(p.station)},
                    {"component", utf8_text(p.component)},
                    {"samples", one.samples_per_component()},
                    {"time_step", one.time_step}});
  }
  record["records"] = std::move(read);
  // The hash is taken over the same text that goes into the CSV file, so the two can be compared
  // later. The name is stored without its folder, which keeps it true when both files are moved
  // together.
  record["files"] = nlohmann::ordered_json::array(
      {{{"file", utf8_text(fs::path(output).filename().string())}, {"holds", holds}, {"sha256", sha256_hex(text)}}});
  // The provenance takes the stem of the CSV: out/a.csv gets out/a followed by kProvenanceSuffix,
  // in the same folder.
  files.push_back({fs::path(output).parent_path() / (fs::path(output).stem().string() + kProvenanceSuffix),
                   record.dump(1) + "\n"});
  // Both files are put to this check before either is written, so a refusal leaves the folder as
  // it was.
  if (const std::string refusal = replacement_refusal(files, force); !refusal.empty()) {
    err << prefix << refusal << "\n";
    return kExitUnusable;
  }
  const std::string failure = write_all_or_nothing(files);
  if (!failure.empty()) {
    err << prefix << failure << "\n";
    // A failed write is kExitWarnings, not kExitUnusable: the input was good and the numbers were
    // computed.
    return kExitWarnings;
  }
  return kExitDone;
}

}  // namespace

// Appends to `records` in the order of the files, which the later component order rests on. It
// stops at the first file refused, with the earlier ones already in `records`, so a caller must
// look at the status before using them.
int read_records(const std::string& command, const std::vector<std::string>& files, const RecordOptions& given,
                 std::vector<records::Record>& records, std::ostream& err) {
  const std::string prefix = "synthoseis-kit " + command + ": ";
  records::ReadOptions options;
  const std::string reason = records::read_options(given, options);
  if (!reason.empty()) {
    // The reason is printed straight after the two dashes, so it has to begin with the option's
    // bare name.
    err << prefix << "--" << reason << "\n";
    return kExitUnusable;
  }
  for (const std::string& file : files) {
    std::string refusal;
    records::Record record = records::read_record_file(file, options, refusal);
    if (!refusal.empty()) {
      err << prefix << refusal << "\n";
      return kExitUnusable;
    }
    records.push_back(std::move(record));
  }
  return kExitDone;
}

bool names_records(const std::vector<std::string>& words, const RecordOptions& given) {
  // Reader options mean nothing to a run, so one of them decides the matter even when there are no
  // words.
  if (given.dt || !given.unit.empty() || !given.format.empty() || !given.component.empty()) return true;
  if (words.empty()) return false;
  std::error_code error;
  // Folders are tested before extensions, so a folder named site.csv still counts as a run. With
  // the error_code form, a path that cannot be queried is simply no folder and nothing is thrown.
  if (fs::is_directory(words[0], error)) return false;
  if (record_extension(words[0])) return true;
  std::string text, reason;
  // A file that cannot be read at all: the run's reading names it.
  if (!read_input_file(words[0], text, reason)) return false;
  // A report, a deck the program reads (or stops on): a run's input.
  if (text.starts_with(std::string(80, '*'))) return false;
  // The costly test comes last: the whole text goes through the deck reader, and any status but
  // unreadable makes it a run's input.
  return prepare_deck(text).status == PreparedDeck::Status::unreadable;
}

// Digits alone are a count, anything else a list: "25" sets count to 25 and leaves periods empty,
// "0.5,1" gives two periods and count 0. After a refusal periods may hold the fields before the
// bad one.
std::string period_list(const std::string& text, std::vector<double>& periods, int& count) {
  periods.clear();
  count = 0;
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    long long whole = 0;
    // A lone "2" may have been meant as a period. It is refused as a count below 11, and the
    // message offers "2.0", which takes the list path.
    if (!integer_in_range("--periods", text, 11, 1000000, whole).empty()) {
      return "--periods " + text + ": a count of periods must be between 11 and 1000000 (give a period with its "
             "decimal point, " + text + ".0, for one period of " + text + " s)";
    }
    count = static_cast<int>(whole);
    return "";
  }
  std::size_t start = 0;
  // The <= gives one more turn after a trailing comma: for "1," start reaches 2, the size, and the
  // empty field is refused. An empty text is refused the same way.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string field = trimmed(text.substr(start, comma - start));
    double value = 0;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    // The number must use up the whole field, so "1.0s" is refused. from_chars also reads "inf"
    // and "nan", which the last condition turns away.
    if (field.empty() || result.ec != std::errc() || result.ptr != field.data() + field.size() ||
        !(value > 0 && std::isfinite(value))) {
      return "--periods: \"" + field + "\" is not a positive period in seconds (give T1,T2,... or a count)";
    }
    periods.push_back(value);
    start = comma + 1;
  }
  return "";
}

int run_record_spectra(const std::vector<std::string>& files, const RecordOptions& given, int per_decade, int count,
                       const std::vector<double>& periods, const std::vector<double>& damping,
                       const std::string& output, bool force, std::ostream& out, std::ostream& err) {
  const std::string prefix = "synthoseis-kit spectra: ";
  const std::vector<double> ratios = damping.empty() ? std::vector<double>{0.05} : damping;
  if (const std::string reason = damping_refusal(ratios); !reason.empty()) {
    err << prefix << reason << "\n";
    return kExitUnusable;
  }
  std::vector<records::Record> records;
  if (const int status = read_records("spectra", files, given, records, err); status != kExitDone) return status;
  std::vector<double> grid = periods;
  if (grid.empty()) {
    // 0.01 to 10 s: the range of the design codes' spectra and of the
    // NGA-West2 tables' short and middle periods.
    if (count <= 0) count = static_cast<int>(3 * per_decade) + 1;
    // The default range spans three decades, so per_decade 100 gives 3 * 100 + 1 = 301 periods,
    // the extra one closing the range.
    grid = log_spaced(0.01, 10.0, count);
  }
  const std::vector<RecordComponent> components = record_components(records);
  RecordSpectra spectra;
  const std::string reason = record_spectra(components, grid, ratios, spectra);
  if (!reason.empty()) {
    err << prefix << reason << "\n";
    return kExitUnusable;
  }
  // Notes are printed but leave the exit status alone; warnings count towards it below.
  for (const std::string& note : spectra.notes) err << prefix << "note: " << note << "\n";
  for (const std::string& warning : spectra.warnings) err << prefix << "warning: " << warning << "\n";
  const int status = write_or_print("spectra", record_spectra_csv(components, spectra),
                                    "CSV: response spectra of the records", records, output, force, out, err);
  // A warning replaces kExitDone and nothing else, so a refused or failed write keeps its own
  // status.
  return status == kExitDone && !spectra.warnings.empty() ? kExitWarnings : status;
}

int run_measures(const std::vector<std::string>& files, const RecordOptions& given, const std::vector<double>& damping,
                 const std::string& output, bool force, std::ostream& out, std::ostream& err) {
  const std::string prefix = "synthoseis-kit measures: ";
  if (damping.size() > 1) {
    err << prefix << "--damping takes one ratio here, the Housner intensity's\n";
    return kExitUnusable;
  }
  const std::vector<double> ratios = damping.empty() ? std::vector<double>{0.05} : damping;
  if (const std::string reason = damping_refusal(ratios); !reason.empty()) {
    err << prefix << reason << "\n";
    return kExitUnusable;
  }
  std::vector<records::Record> records;
  if (const int status = read_records("measures", files, given, records, err); status != kExitDone) return status;
  const std::vector<RecordComponent> components = record_components(records);
  std::vector<MotionMeasures> measures;
  bool warned = false;
  for (const RecordComponent& component : components) {
    // The CSV is written after this loop, so one refused component means no output at all, even
    // for the components measured before it.
    MotionMeasures measured = record_measures(component, ratios[0]);
    if (!measured.refusal.empty()) {
      err << prefix << component.label << ": " << measured.refusal << "\n";
      return kExitUnusable;
    }
    for (const RunWarning& warning : measured.warnings) {
      // The first line of a warning is enough here; front() relies on there being one.
      err << prefix << "warning: " << component.label << ": " << warning.lines.front() << "\n";
      warned = true;
    }
    measures.push_back(std::move(measured));
  }
  const int status = write_or_print("measures", record_measures_csv(components, measures),
                                    "CSV: measures of the records", records, output, force, out, err);
  return status == kExitDone && warned ? kExitWarnings : status;
}

}  // namespace synthoseis::kit
