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

// What export_files puts after the stem of each file it may write, the
// provenance record's last.
const std::vector<std::string>& export_suffixes();

// The files of the formats asked for, named stem + a suffix per format, in
// the folder. The run must have a motion (motion_refusal is empty) and a
// usable unit. Warnings for the user (a time step the AT2's fixed columns
// cut short, a unit normalised) are added to `warnings`.
// `tcl_per_motion` false leaves out the motion's own Tcl file (a suite's
// export writes one per set), keeping its values file.
std::vector<OutputFile> export_files(const FinishedRun& run, const std::filesystem::path& folder,
                                     const std::string& stem, const std::vector<std::string>& formats,
                                     std::vector<std::string>& warnings, bool tcl_per_motion = true);

// The export's provenance record, STEM.provenance.json: what each file
// holds and its SHA-256, the program that wrote them, the deck and its
// SHA-256, the component, the scale factor and where the numbers come
// from. export_files adds it to every export.
inline constexpr const char* kProvenanceSuffix = ".provenance.json";
inline constexpr const char* kProvenanceFormat = "synthoseis-kit provenance";
std::string provenance_record(const FinishedRun& run, const std::vector<OutputFile>& files,
                              const std::vector<std::string>& holds);

// The component a motion's files name: the run's own (H1, H2 or V of a
// set), else V for a deck whose design basis is a vertical spectrum, else
// H (a horizontal).
std::string motion_component(const FinishedRun& run);

// OpenSees: the values file (ground acceleration in g, one value per
// line), and `timeSeries Path` lines for one or more values files, tags
// first_tag, first_tag + 1, ..., each values file found beside the Tcl
// file that is sourced (its name in Tcl quoting), whatever the folder
// OpenSees runs in.
std::string opensees_values(const FinishedRun& run);
struct TclSeries {
  std::string label;        // "H1"
  std::string values_file;  // a file name beside the Tcl file
  double dt = 0, factor = 1;
};
std::string opensees_series_lines(const std::vector<TclSeries>& series, long long first_tag);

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
