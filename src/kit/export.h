// The final motion of a run as the files analysis programs read, with the
// exact time step, gravity and unit of the deck.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kit/library_calls.h"
#include "kit/output_files.h"
#include "kit/report_reader.h"

namespace synthoseis::kit {

// The formats, by the names given to --formats.
inline const std::vector<std::string> kExportFormats = {"at2", "opensees", "two-column", "csv", "spectra", "json"};

// Why the report cannot be used with the deck ("" when it can): an
// incomplete report, a stopped run, a value that is not a number, a
// report of another deck (title, sample count, time step, damping ratios).
std::string report_refusal(const PreparedDeck& deck, const Report& report);

// The files of the formats asked for, named stem + a suffix per format,
// in the folder. The report must have passed report_refusal.
std::vector<OutputFile> export_files(const PreparedDeck& deck, const Report& report,
                                     const std::filesystem::path& folder, const std::string& stem,
                                     const std::vector<std::string>& formats);

// A value as an exported field: magnitudes below 1e-99 become 0, so that
// no exponent needs three digits and no field runs into the next.
double exported_value(double value);

// The shortest decimal text that reads back as exactly this double.
std::string exact_text(double value);

// A file-name stem without blanks or shell characters.
std::string safe_stem(const std::string& name);

// The deck's length unit as used in unit texts ("m", "cm"; "" when blank).
std::string length_unit(const DeckValues& deck);

}  // namespace synthoseis::kit
