// The final motion of a run as the files analysis programs read, with the
// deck's exact time step, gravity and unit. Every file names the program
// that wrote it, the deck's SHA-256 and the source of its numbers: an
// in-process run (full precision) or a report (its printed digits).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kit/files/output_files.h"
#include "kit/files/provenance.h"
#include "kit/files/units.h"
#include "kit/run/finished_run.h"

namespace synthoseis::kit {

// The formats, by the names given to --formats.
inline const std::vector<std::string> kExportFormats = {"at2", "opensees", "two-column", "csv", "spectra", "json"};

// The files of the formats asked for, named stem + a suffix per format, in
// the folder. The run must have a motion (motion_refusal is empty) and a
// usable unit. Warnings for the user (a time step the AT2's fixed columns
// cut short, a unit normalised) are added to `warnings`.
std::vector<OutputFile> export_files(const FinishedRun& run, const std::filesystem::path& folder,
                                     const std::string& stem, const std::vector<std::string>& formats,
                                     std::vector<std::string>& warnings);

// The AT2 file's fourth line: the sample count right-justified in the seven
// columns after "NPTS=", the time step right-justified in the eight columns
// after "DT=" (columns 18 to 25), as the NGA-West2 records lay them out.
// `fits` is false when the exact time step needs more than eight columns:
// the line then carries it whole, and fixed-column readers cut it short.
std::string at2_count_line(std::size_t samples, double dt, bool& fits);

// A value as an exported field: magnitudes below 1e-99 become 0, so that
// no exponent needs three digits and no field runs into the next.
double exported_value(double value);

// A file-name stem without blanks or shell characters.
std::string safe_stem(const std::string& name);

// The stem of a run's files when none is given: the deck's file name, or
// for a recorded motion the record's, "-matched" after it when matched.
std::string run_stem(const FinishedRun& run);

}  // namespace synthoseis::kit
