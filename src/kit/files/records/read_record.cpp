/*
 * Turns the bytes of a record, or a file on disk, into one Record or a one-line refusal.
 * read_record checks the options and the raw bytes, picks a row of the format table by the format
 * given or by tell_format, and runs that row's reader. finish then settles the step, the unit and
 * the component between what the reader found and what the caller gave. Everything below
 * read_record reports failure by throwing through refuse, and read_record turns the throw into
 * text. read_options and capacity_refusal are called outside that path and return their reason as
 * a string.
 */
#include "kit/files/records/read_record.h"

#include <cmath>
#include <cstring>

#include "base/capacities.h"
#include "kit/files/records/record_readers.h"
#include "kit/files/records/record_text.h"
#include "kit/run/input_files.h"

namespace synthoseis::kit::records {

namespace detail {

// finish() comes first because it refuses a single time without a dt, which has no step to hand
// on. It lets a column with no rows through, so the caller must refuse that case before, as
// read_plain does. `step_checked` keeps take_step from comparing the step with dt again: each row
// was already held against it.
void take_time_column(const TimeColumn& time, const ReadOptions& options, ParsedRecord& parsed) {
  time.finish();
  parsed.step = time.step();
  parsed.step_line = time.first_line();
  parsed.step_from = options.dt ? "the dt given, checked against the time column" : "the time column";
  parsed.step_checked = true;
  parsed.start_time = time.start();
}

}  // namespace detail

namespace {

using detail::ParsedRecord;
using detail::refuse;
using detail::shown;

// One row ties a format to its name, its reader and its file extension. Names and extensions are
// compared with lower-cased input, so a capital letter here would never match.
struct FormatRow {
  RecordFormat format;
  const char* name;
  ParsedRecord (*read)(std::string_view, const ReadOptions&);
  const char* extension;  // lower case, "" for none
};

// The order here is the order in which format_names lists the formats. Plain has no extension of
// its own, so tell_format reaches it by content alone.
constexpr FormatRow kFormats[] = {
    {RecordFormat::at2, "at2", detail::read_at2, ".at2"},     {RecordFormat::smc, "smc", detail::read_smc, ".smc"},
    {RecordFormat::bbp, "bbp", detail::read_bbp, ".bbp"},     {RecordFormat::plain, "plain", detail::read_plain, ""},
    {RecordFormat::csv, "csv", detail::read_csv, ".csv"},     {RecordFormat::json, "json", detail::read_json, ".json"},
};

// A format added to RecordFormat needs its row in the table: a value without one falls back to the
// first row, at2.
const FormatRow& row_of(RecordFormat format) {
  for (const FormatRow& row : kFormats) {
    if (row.format == format) return row;
  }
  return kFormats[0];
}

using detail::lower;

bool has_npts(std::string_view line) { return detail::upper(line).find("NPTS") != std::string::npos; }

// Eight whole numbers: the first line of an SMC integer header.
bool is_integer_row(std::string_view line) {
  std::vector<std::string_view> fields;
  detail::blank_fields(line, fields);
  if (fields.size() != 8) return false;
  for (std::string_view field : fields) {
    // One minus sign is allowed and a plus sign is not. A lone "-" is empty once the sign is gone
    // and fails the test below.
    if (!field.empty() && field.front() == '-') field.remove_prefix(1);
    if (field.empty() || field.find_first_not_of("0123456789") != std::string_view::npos) return false;
  }
  return true;
}

// A byte no text file holds: a control character other than tab, line
// feed, carriage return and form feed.
void refuse_binary(std::string_view bytes) {
  std::size_t line = 1;
  for (char c : bytes) {
    // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and pass for
    // a control character.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n') ++line;
    if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f') || byte == 0x7F) {
      char text[8];
      std::snprintf(text, sizeof text, "0x%02X", byte);
      refuse(line, std::string("byte ") + text + " is not text: the file is not a record in any format read here");
    }
  }
}

// The format of a file by the extension of its name (".AT2", ".smc", ...),
// else by its content: a JSON object, an AT2 count line on line 4, an SMC
// integer header on line 12, rows of numbers, a header row with commas. A
// .bbp file is told only by its name.
RecordFormat tell_format(std::string_view bytes, const std::string& file) {
  const std::string name = lower(file);
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.rfind('/');
  // A dot before the last slash belongs to a directory: "runs.v2/record" has no extension and is
  // told by its content.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    const std::string extension = name.substr(dot);
    for (const FormatRow& row : kFormats) {
      // A known extension decides at once, whatever the file holds. The empty extension is
      // skipped, and an unlisted one such as ".txt" falls through to the content.
      if (*row.extension && extension == row.extension) return row.format;
    }
  }
  const std::size_t first_character = bytes.find_first_not_of(" \t\r\n\f\v");
  if (first_character != std::string_view::npos && bytes[first_character] == '{') return RecordFormat::json;
  detail::LineCursor lines(bytes);
  std::string_view line, first_data;
  std::vector<std::string_view> fields;
  std::size_t first_data_line = 0;
  while (lines.next(line)) {
    const std::string_view plain = detail::trim_blanks(line);
    if (lines.number() == 4 && !detail::is_comment_line(line) && has_npts(line)) return RecordFormat::at2;
    if (lines.number() == 12 && is_integer_row(line)) return RecordFormat::smc;
    if (first_data_line == 0 && !plain.empty() && plain.front() != '#') {
      first_data = plain;
      first_data_line = lines.number();
    }
    if (lines.number() >= 12 && first_data_line != 0) break;
  }
  if (first_data_line != 0) {
    // Rows of numbers are a plain file's (whose reader refuses more than two
    // columns); a first row with commas that is not all numbers is a CSV
    // file's header row.
    detail::blank_fields(first_data, fields);
    // `first_data` is trimmed and not empty, so there is at least one field and `numbers` cannot
    // stay true for want of any.
    bool numbers = true;
    for (std::string_view field : fields) numbers = numbers && detail::is_number(field);
    if (numbers) return RecordFormat::plain;
    std::vector<std::string> unquoted;
    detail::comma_fields(first_data, fields, unquoted);
    bool comma_numbers = true;
    for (std::string_view field : fields) comma_numbers = comma_numbers && detail::is_number(field);
    // "time,acc" splits into two fields that are not numbers and is a CSV header. "0.01,0.02" is
    // all numbers, so it has no header row and is refused below.
    if (fields.size() > 1 && !comma_numbers) return RecordFormat::csv;
  }
  refuse(first_data_line,
         "cannot tell the format of the file: not a PEER AT2 (no NPTS count on line 4), a USGS SMC (no integer "
         "header on line 12), JSON (no object), plain columns (line " +
             std::to_string(first_data_line) + " is not numbers) or CSV (no header row with commas); a "
             ".bbp file is told by its name; name the format (" + format_names() + ")");
}

std::string where(const std::string& file, std::size_t line) {
  std::string shown_file;
  for (char c : file) shown_file += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  if (line > 0) shown_file.append(":").append(std::to_string(line));
  return shown_file.append(": ");
}

// Called for a stated unit that is not an acceleration's, when the caller gave none to read the
// values in. The default case is the unknown unit.
std::string unit_refusal(const std::string& text, UnitReading::Kind kind) {
  switch (kind) {
    case UnitReading::Kind::velocity:
      return shown(text) + " is a unit of velocity, not of acceleration; give the unit if the values are accelerations";
    case UnitReading::Kind::length:
      return shown(text) + " is a unit of length, not of acceleration; give the unit if the values are accelerations";
    case UnitReading::Kind::time:
      return shown(text) + " is a unit of time, not of acceleration; give the unit if the values are accelerations";
    default:
      return "unknown unit " + shown(text) + ": the units read are " + known_unit_names() + "; give the unit";
  }
}

// The step comes from dt alone, from the file alone, or from both once they agree. dt is used here
// without a test of its own, so check_options must have passed it first.
void take_step(ParsedRecord& parsed, const ReadOptions& options, Record& record) {
  Provenance& provenance = record.provenance;
  if (!parsed.step) {
    if (!options.dt) refuse(0, "the file does not state its time step: give dt");
    record.time_step = *options.dt;
    provenance.time_step_from = "the dt given";
    return;
  }
  const double stated = *parsed.step;
  // Written as a negation so that a NaN is refused too.
  if (!(stated > 0) || !std::isfinite(stated)) {
    refuse(parsed.step_line, "the time step " + detail::number_text(stated) + " s (" + parsed.step_from +
                                 ") is not a positive number of seconds");
  }
  record.time_step = stated;
  provenance.time_step_from = parsed.step_from;
  if (options.dt && !parsed.step_checked) {
    // The tolerance is a fraction of the stated step. For 0.005 s and 1e-6 the two may differ by
    // 5e-9 s, so a dt of 0.00500001 is refused.
    if (!(std::fabs(*options.dt - stated) <= options.time_tolerance * stated)) {
      refuse(parsed.step_line, "the file's time step " + detail::number_text(stated) + " s (" + parsed.step_from +
                                   ") is not the dt given, " + detail::number_text(*options.dt) + " s");
    }
    record.time_step = *options.dt;
    provenance.time_step_from = "the dt given, which agrees with " + parsed.step_from;
  }
}

// Sources are tried in a fixed order: an acceleration unit the file states, another unit it
// states, the unit its format fixes, then the unit given. The values are never converted here;
// only the unit they are labelled with is settled.
void take_unit(ParsedRecord& parsed, const ReadOptions& options, Record& record) {
  Provenance& provenance = record.provenance;
  provenance.unit_text = parsed.unit_text;
  const UnitReading reading = parsed.unit_stated ? read_unit(parsed.unit_text) : UnitReading{UnitReading::Kind::none};
  if (reading.kind == UnitReading::Kind::acceleration) {
    // The given unit may repeat what the file states but not override it, as that would silently
    // rescale the record.
    if (options.unit && *options.unit != reading.unit) {
      refuse(parsed.unit_line, "the file states the unit " + shown(parsed.unit_text) + " (" + unit_name(reading.unit) +
                                   "); the unit given is " + unit_name(*options.unit));
    }
    record.unit = reading.unit;
    provenance.unit_from = parsed.unit_from;
    return;
  }
  // Here the given unit does win, because the file's own words name no acceleration. The note
  // keeps the disagreement visible in the provenance.
  if (reading.kind != UnitReading::Kind::none) {
    if (!options.unit) refuse(parsed.unit_line, unit_refusal(parsed.unit_text, reading.kind));
    record.unit = *options.unit;
    provenance.unit_from = "the unit given";
    provenance.notes.push_back("the file states the unit " + shown(parsed.unit_text) + " (" + parsed.unit_from +
                               "); read in the unit given, " + unit_name(*options.unit));
    return;
  }
  if (parsed.format_unit) {
    if (options.unit && *options.unit != *parsed.format_unit) {
      refuse(0, "the file's unit is " + std::string(unit_name(*parsed.format_unit)) + " (" + parsed.unit_from +
                    "); the unit given is " + unit_name(*options.unit));
    }
    record.unit = *parsed.format_unit;
    provenance.unit_from = parsed.unit_from;
    return;
  }
  if (!options.unit) refuse(0, std::string("the file does not state its unit: give the unit (") + known_unit_names() + ")");
  record.unit = *options.unit;
  provenance.unit_from = "the unit given";
}

// An empty option keeps every component. Otherwise names, whatever their case, and 1-based numbers
// are tried together, and the first match in file order wins: with "NS" and "EW", both "ew" and
// "2" pick the second.
void take_component(const ReadOptions& options, Record& record) {
  if (options.component.empty()) return;
  const std::string wanted = lower(options.component);
  // The size serves as "none found", being one past the last valid index.
  std::size_t chosen = record.components.size();
  for (std::size_t i = 0; i < record.components.size(); ++i) {
    if (lower(record.components[i].name) == wanted || std::to_string(i + 1) == wanted) {
      chosen = i;
      break;
    }
  }
  if (chosen == record.components.size()) {
    std::string names;
    for (std::size_t i = 0; i < record.components.size(); ++i) {
      const std::string& name = record.components[i].name;
      if (i > 0) names += ", ";
      names += std::to_string(i + 1);
      if (!name.empty()) names.append(" ").append(shown(name));
    }
    refuse(0, "no component " + shown(options.component) + ": the file's components are " + names);
  }
  // The chosen component is taken out first, because assign replaces the elements and its source
  // must not be one of them.
  Component kept = std::move(record.components[chosen]);
  record.components.assign(1, std::move(kept));
}

// The provenance is moved before anything is written to it, or the move would wipe the file name
// and the origins that take_step and take_unit record.
Record finish(ParsedRecord&& parsed, const std::string& file, const ReadOptions& options) {
  Record record;
  record.provenance = std::move(parsed.provenance);
  record.provenance.file = file;
  record.components = std::move(parsed.components);
  record.start_time = parsed.start_time;
  take_step(parsed, options, record);
  take_unit(parsed, options, record);
  take_component(options, record);
  return record;
}

// Runs before any reader, which may then rely on a positive dt to divide by. A tolerance below
// half a step means a time can lie close enough to one row only. Both tests are negated so that
// NaN fails them.
void check_options(const ReadOptions& options) {
  if (options.dt && !(*options.dt > 0 && std::isfinite(*options.dt))) {
    refuse(0, "dt " + detail::number_text(*options.dt) + " is not a positive finite time step in seconds");
  }
  if (!(options.time_tolerance >= 0 && options.time_tolerance < 0.5)) {
    refuse(0, "the time tolerance " + detail::number_text(options.time_tolerance) +
                  " is not a fraction of a step from 0 up to 0.5");
  }
}

}  // namespace

const char* format_name(RecordFormat format) { return row_of(format).name; }

// Letter case does not matter: "AT2" finds at2. An unknown name gives nullopt, which read_options
// turns into a reason.
std::optional<RecordFormat> format_by_name(std::string_view name) {
  const std::string wanted = lower(name);
  for (const FormatRow& row : kFormats) {
    if (wanted == row.name) return row.format;
  }
  return std::nullopt;
}

std::string format_names() {
  std::string names;
  for (const FormatRow& row : kFormats) names += (names.empty() ? "" : ", ") + std::string(row.name);
  return names;
}

Record read_record(std::string_view bytes, const std::string& file, const ReadOptions& options,
                   std::string& refusal) {
  refusal.clear();
  try {
    check_options(options);
    // Removed before the tests below, so that a file of the mark alone counts as empty and a
    // leading '{' or '#' is seen as the first character.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);  // a UTF-8 byte-order mark
    if (bytes.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) refuse(0, "the file is empty");
    // This must precede refuse_binary: ASCII characters in UTF-16 carry zero bytes, which would be
    // refused there with a less helpful message.
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
      refuse(0, "the file is UTF-16 text: save it as UTF-8 or ASCII");
    }
    refuse_binary(bytes);
    // A format given by the caller skips detection and so outranks the file's extension.
    const RecordFormat format = options.format ? *options.format : tell_format(bytes, file);
    return finish(row_of(format).read(bytes, options), file, options);
  } catch (const detail::RecordRefusal& refused) {
    // One line, whatever of the file the message quotes.
    refusal = where(file, refused.line) + refused.message;
    for (char& c : refusal) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
  } catch (const std::bad_alloc&) {
    refusal = where(file, 0) + "the record is too large to hold in memory";
  }
  // Reached only after a refusal. The record has no components, so callers tell failure by
  // `refusal` not being empty.
  return {};
}

// `content` must live until read_record returns, since the readers work on views into it.
Record read_record_file(const std::filesystem::path& path, const ReadOptions& options, std::string& refusal) {
  refusal.clear();
  std::string content;
  if (!read_input_file(path, content, refusal)) return {};
  return read_record(content, path.string(), options, refusal);
}

// Options are set one by one, so a returned reason can leave some already changed: a good dt stays
// set when the unit is then refused. The component is passed on unchecked, as its names are known
// only once the file is read.
std::string read_options(const OptionTexts& given, ReadOptions& options) {
  if (given.dt) {
    if (!(*given.dt > 0 && std::isfinite(*given.dt))) {
      return "dt must be a positive time step in seconds, not " + detail::number_text(*given.dt);
    }
    options.dt = given.dt;
  }
  if (!given.unit.empty()) {
    options.unit = acceleration_unit(given.unit);
    if (!options.unit) {
      return "unit \"" + given.unit + "\" is not a unit of acceleration (" + known_unit_names() + ")";
    }
  }
  if (!given.format.empty()) {
    options.format = format_by_name(given.format);
    if (!options.format) return "format \"" + given.format + "\" is none of " + format_names();
  }
  options.component = given.component;
  return "";
}

// The limit applies to each component, not to their sum, and exactly MAX_ACC_PTS samples still
// fit. An empty record counts 0 samples and passes, so a refusal from reading has to be checked
// first.
std::string capacity_refusal(const Record& record) {
  const std::size_t samples = record.samples_per_component();
  if (samples <= static_cast<std::size_t>(MAX_ACC_PTS)) return "";
  return where(record.provenance.file, 0) + std::to_string(samples) + " samples, more than the " +
         std::to_string(MAX_ACC_PTS) + " of a time history a run holds";
}

}  // namespace synthoseis::kit::records
