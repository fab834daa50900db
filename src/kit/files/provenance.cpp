/*
 * Composes the single line of origin at the head of a text file, and checks that the deck and
 * report names fit on one line. The line is built from the names as they stand, so the check has
 * to come first.
 */
#include "kit/files/provenance.h"

#include <filesystem>

#include "kit/files/quoting.h"
#include "kit/files/export.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

std::string provenance_line(const FinishedRun& run, const std::string& holds) {
  std::string line = "# " + holds + "; " + run.made_by + "; deck " + run.deck_name + " SHA-256 " + run.deck_sha256 + "; ";
  if (run.scale_factor != 1) line += "scaled by " + exact_text(run.scale_factor) + " after the run; ";
  if (run.record) {
    // A recorded motion returns here, ahead of the full-precision and report branches.
    return line + "recorded motion " + std::filesystem::path(run.record->origin.file).filename().string() +
           (run.record->matched ? " matched to the deck's target" : " as recorded") + ", full precision";
  }
  if (run.full_precision()) return line + source_name(run.source) + ", full precision";
  return line + "from report " + run.report_name + ", the report's printed digits";
}

std::string provenance_refusal(const FinishedRun& run) {
  // An empty name passes, since no character in it can be refused.
  if (const std::string refusal = header_line_refusal(run.deck_name); !refusal.empty()) {
    return "the deck's file name " + refusal;
  }
  if (const std::string refusal = header_line_refusal(run.report_name); !refusal.empty()) {
    return "the report's file name " + refusal;
  }
  return "";
}

}  // namespace synthoseis::kit
