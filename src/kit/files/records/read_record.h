// Reading a recorded ground motion from the files engineers receive: PEER
// AT2 (NGA-West2 and the older layout), USGS SMC, SCEC Broadband Platform
// .bbp, plain one- and two-column text, CSV with a header row, and the
// companion's own AT2, CSV and JSON exports.
//
// A reader takes the file's bytes and gives a record or one refusal,
// "FILE:LINE: what is wrong" ("FILE: what is wrong" where no line is to
// blame). It guesses nothing: a unit, a time step or a format the file does
// not state is given by the caller or refused, and what the file does state
// must agree with what the caller gives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/files/records/record.h"

namespace synthoseis::kit::records {

enum class RecordFormat { at2, smc, bbp, plain, csv, json };

// "at2", "smc", "bbp", "plain", "csv", "json": the names a caller gives.
const char* format_name(RecordFormat format);
std::optional<RecordFormat> format_by_name(std::string_view name);
// The names above, comma-separated, for messages and help.
std::string format_names();

struct ReadOptions {
  // The time step [s], for a file that does not state one (a plain
  // one-column file, a CSV without a time column). Where the file states its
  // step (a header's DT=, a sample rate, a time column) the two must agree to
  // `time_tolerance`, and this step is taken.
  std::optional<double> dt;
  // The unit of acceleration, for a file that does not state one. A file that
  // states a known acceleration unit must state this one; a file whose unit
  // is unknown or not an acceleration's is read in this unit.
  std::optional<AccelerationUnit> unit;
  // The one component to keep, by name ("EW") or 1-based number ("2");
  // empty keeps every component.
  std::string component;
  // The format, when the file's name and content cannot tell it.
  std::optional<RecordFormat> format;
  // How far a time column may stray from a uniform step: each time must lie
  // within this fraction of a step of start + i * step. Also how far a
  // stated step may be from `dt`.
  double time_tolerance = 1e-6;
};

// The options as a command line or Python gives them, as texts: "" or
// absent when not given.
struct OptionTexts {
  std::optional<double> dt;
  std::string unit, format, component;
};
// The texts checked into `options`: "" or the reason, beginning with the
// option's name ("unit \"x\" is not a unit of acceleration ...").
std::string read_options(const OptionTexts& given, ReadOptions& options);

// The record in `bytes`, read from the file named `file` (used in the
// provenance and in every refusal; its extension helps tell the format).
// On a refusal, `refusal` holds its one line and the record is empty.
Record read_record(std::string_view bytes, const std::string& file, const ReadOptions& options,
                   std::string& refusal);

// The same for a file on disk, read as the companion reads every input
// (kit/run/input_files.h: a regular file or a pipe, of at most
// kLargestInput bytes, refused in the same words).
Record read_record_file(const std::filesystem::path& path, const ReadOptions& options, std::string& refusal);

// Why a run cannot take the record ("" when it can): the program holds at
// most MAX_ACC_PTS samples of a time history.
std::string capacity_refusal(const Record& record);

}  // namespace synthoseis::kit::records
