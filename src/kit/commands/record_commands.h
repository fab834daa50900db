// The commands on recorded motions: their spectra and measures
// (`spectra RECORD...`, `measures RECORD...`), and matching one to a
// deck's target (`match`).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kit/files/records/read_record.h"

namespace synthoseis::kit {

using RecordOptions = records::OptionTexts;

// Reads every file; 0, or the exit status after the reader's one line.
int read_records(const std::string& command, const std::vector<std::string>& files, const RecordOptions& given,
                 std::vector<records::Record>& records, std::ostream& err);

// Whether the command words name records rather than a run (a folder
// written by `run`, a deck, or a deck and its report): reader options
// given, a record file's extension (.AT2, .smc, .bbp, .csv, .json), or a
// first file that the program's deck reader cannot read.
bool names_records(const std::vector<std::string>& words, const RecordOptions& given);

// The periods of --periods: a comma-separated list of periods in seconds,
// or a single whole number N, which asks for N periods spaced evenly in the
// logarithm (`count`). "" or the reason.
std::string period_list(const std::string& text, std::vector<double>& periods, int& count);

// `spectra RECORD [RECORD2 [RECORD3]]`: the components' spectra, and the
// pair spectra of the first two, at `periods` (or `count`, or per_decade
// per decade, over 0.01-10 s), as CSV on out or into `output`.
int run_record_spectra(const std::vector<std::string>& files, const RecordOptions& given, int per_decade, int count,
                       const std::vector<double>& periods, const std::vector<double>& damping,
                       const std::string& output, bool force, std::ostream& out, std::ostream& err);

// `measures RECORD...`: one row of measures per component.
int run_measures(const std::vector<std::string>& files, const RecordOptions& given, const std::vector<double>& damping,
                 const std::string& output, bool force, std::ostream& out, std::ostream& err);

}  // namespace synthoseis::kit
