#include "kit/files/provenance.h"

#include <filesystem>

#include "kit/files/export.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

std::string provenance_line(const FinishedRun& run, const std::string& holds) {
  std::string line = "# " + holds + "; " + run.made_by + "; deck " + run.deck_name + " SHA-256 " + run.deck_sha256 + "; ";
  if (run.scale_factor != 1) line += "scaled by " + exact_text(run.scale_factor) + " after the run; ";
  if (run.record) {
    return line + "recorded motion " + std::filesystem::path(run.record->origin.file).filename().string() +
           (run.record->matched ? " matched to the deck's target" : " as recorded") + ", full precision";
  }
  if (run.full_precision()) return line + source_name(run.source) + ", full precision";
  return line + "from report " + run.report_name + ", the report's printed digits";
}

}  // namespace synthoseis::kit
