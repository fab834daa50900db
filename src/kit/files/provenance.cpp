#include "kit/files/provenance.h"

#include "kit/files/export.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

std::string provenance_line(const FinishedRun& run, const std::string& holds) {
  std::string line = "# " + holds + "; " + run.made_by + "; deck " + run.deck_name + " SHA-256 " + run.deck_sha256 + "; ";
  if (run.scale_factor != 1) line += "scaled by " + exact_text(run.scale_factor) + " after the run; ";
  if (run.source == RunSource::in_process) return line + "in-process run, full precision";
  return line + "from report " + run.report_name + ", the report's printed digits";
}

}  // namespace synthoseis::kit
