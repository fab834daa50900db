#include "kit/files/provenance.h"

#include "kit/files/quoting.h"
#include "kit/files/export.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

std::string provenance_line(const FinishedRun& run, const std::string& holds) {
  std::string line = "# " + holds + "; " + run.made_by + "; deck " + run.deck_name + " SHA-256 " + run.deck_sha256 + "; ";
  if (run.scale_factor != 1) line += "scaled by " + exact_text(run.scale_factor) + " after the run; ";
  if (run.source == RunSource::in_process) return line + "in-process run, full precision";
  return line + "from report " + run.report_name + ", the report's printed digits";
}

std::string provenance_refusal(const FinishedRun& run) {
  if (const std::string refusal = header_line_refusal(run.deck_name); !refusal.empty()) {
    return "the deck's file name " + refusal;
  }
  if (const std::string refusal = header_line_refusal(run.report_name); !refusal.empty()) {
    return "the report's file name " + refusal;
  }
  return "";
}

}  // namespace synthoseis::kit
