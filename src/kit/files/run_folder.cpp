/*
 * Collects a run folder's contents as a list of paths and texts for the caller. The report comes
 * first, then the motion's files where there is a motion to export, and run.json last, because it
 * is built from the names already in the list.
 */
#include "kit/files/run_folder.h"

#include "kit/files/export.h"
#include "kit/files/page.h"
#include "kit/files/units.h"
#include "kit/run/run_json.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;

std::vector<OutputFile> run_folder_files(const FinishedRun& run, const fs::path& folder, const std::string& stem,
                                         const std::vector<std::string>& formats, bool page,
                                         std::vector<std::string>& warnings) {
  std::vector<OutputFile> files = {{folder / kReportFileName, run.report}};
  if (motion_refusal(run).empty()) {
    const ExportUnit unit = export_unit(run.deck.deck);
    if (!unit.refusal.empty()) {
      warnings.push_back(unit.refusal + "; no motion files were written");
    } else {
      for (OutputFile& file : export_files(run, folder, stem, formats, warnings)) files.push_back(std::move(file));
      if (page) files.push_back({folder / (stem + ".html"), report_page(run)});
    }
  }
  // Taken before run.json is added, so run.json does not name itself.
  std::vector<std::string> names;
  for (const OutputFile& file : files) names.push_back(file.path.filename().string());
  files.push_back({folder / kRunFileName, run_json(run, names)});
  return files;
}

}  // namespace synthoseis::kit
