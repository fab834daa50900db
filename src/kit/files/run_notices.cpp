/*
 * Condenses a finished run's warnings into short lines for a reader. run_notices groups the
 * repeated warning lines, then compares the final PGA with the deck's target and, when they
 * disagree, adds a line whose cause pga_cause words from the deck, the warnings and the phases
 * that ran. notices_summary joins the first of those lines into one sentence.
 */
#include "kit/files/run_notices.h"

#include <cmath>

#include "kit/files/units.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

namespace {

// The cause of a final PGA away from PGA_TARGET, as far as the run tells.
std::string pga_cause(const FinishedRun& run, std::size_t adjust_warnings, const std::string& acc) {
  // The first two causes can hold together and are then joined by ", and "; the later ones are
  // only fallbacks for when neither was found. front() relies on pga_looks_in_g having refused an
  // empty target_sa.
  const DeckValues& deck = run.deck.deck;
  std::string cause;
  if (pga_looks_in_g(run.deck)) {
    cause = "PGA_TARGET looks written in g (the target spectrum starts at " +
            formatted("%.4g", run.deck.target_sa.front()) + " " + acc + "; in " + acc + " it would be about " +
            formatted("%.6g", deck.PGA_TARGET * deck.GRAV_ACCEL) + ")";
  }
  if (adjust_warnings > 0) {
    cause += std::string(cause.empty() ? "" : ", and ") + "the program's PGA adjustment did not converge (" +
             std::to_string(adjust_warnings) + " x WARNING (ADJUST_PGA))";
  }
  // A record used as recorded does not get here, since run_notices skips the PGA check for it.
  if (cause.empty() && run.record) {
    cause = "the corrective wavelets moved the peak after the seed was brought to it";
  } else if (cause.empty()) {
    cause = run.phase2_ran ? "Phase 2's corrective wavelets moved the peak after Phase 1 scaled the motion to it"
                           : "the motion Phase 1 kept does not reach it after its conditioning";
  }
  return cause;
}

}  // namespace

bool pga_looks_in_g(const PreparedDeck& prepared) {
  const DeckValues& deck = prepared.deck;
  // Written as negated comparisons so that a NaN is refused as well.
  if (!(deck.PGA_TARGET > 0) || prepared.target_sa.empty() || !(deck.GRAV_ACCEL > 1)) return false;
  const double sa0 = prepared.target_sa.front();
  const double in_unit = deck.PGA_TARGET * deck.GRAV_ACCEL;
  // With PGA_TARGET 0.3, gravity 9.81 and a target starting at 3.0, 3.0 exceeds 1.2 and 2.943 lies
  // between 0.75 and 12, so it reads as g. With PGA_TARGET 2.943 the first test fails, 3.0 being
  // below 11.772.
  return sa0 > 4 * deck.PGA_TARGET && in_unit > 0.25 * sa0 && in_unit < 4 * sa0;
}

RunNotices run_notices(const FinishedRun& run) {
  RunNotices notices;
  // Each kind of line once, in the order the report first gives it.
  std::vector<std::pair<std::string, std::size_t>> kinds;
  std::size_t adjust_warnings = 0;
  for (const std::string& line : run.warnings) {
    const std::string text = trimmed(line);
    if (text.find("(ADJUST_PGA)") != std::string::npos) ++adjust_warnings;
    bool known = false;
    for (auto& [kind, count] : kinds) {
      if (kind == text) {
        ++count;
        known = true;
        break;
      }
    }
    if (!known) kinds.push_back({text, 1});
  }
  // Counts every warning line, not the kinds: 16 equal lines give a count of 16 but one entry in
  // lines.
  notices.count = run.warnings.size();
  for (const auto& [kind, count] : kinds) notices.lines.push_back(std::to_string(count) + " x " + kind);

  const DeckValues& deck = run.deck.deck;
  const double pga = run.measures.pga, target = deck.PGA_TARGET;
  // A record used as recorded keeps its own peak: the deck's PGA_TARGET
  // is not asked of it.
  const bool as_recorded = run.record && !run.record->matched;
  // The negated comparison lets a NaN PGA through to the notice, where a plain "greater than"
  // would drop it silently.
  if (run.has_motion && !as_recorded && target > 0 && std::isfinite(target) &&
      !(std::fabs(pga / target - 1.0) <= kPgaTolerance)) {
    const std::string acc = unit_label(export_unit(deck).length, "/s2");
    // Takes the brackets off the label, "[m/s2]" to "m/s2", for use inside a sentence.
    const std::string unit = acc.substr(1, acc.size() - 2);
    // A PGA of 0.36 against a target of 0.3 gives 20, written "20 % above"; the sign only picks
    // the word.
    const double percent = 100.0 * (pga / target - 1.0);
    notices.lines.push_back("the final PGA " + formatted("%.6g", pga) + " " + unit + " lies " +
                            formatted(std::fabs(percent) < 10 ? "%.2g" : "%.3g", std::fabs(percent)) + " % " +
                            (percent < 0 ? "below" : "above") + " PGA_TARGET " + formatted("%.6g", target) + " " +
                            unit + ": " + pga_cause(run, adjust_warnings, unit));
    ++notices.count;
  }
  return notices;
}

std::string notices_summary(const RunNotices& notices, std::size_t most) {
  if (notices.count == 0) return "";
  std::string text = std::to_string(notices.count) + (notices.count == 1 ? " warning: " : " warnings: ");
  for (std::size_t i = 0; i < notices.lines.size() && i < most; ++i) text += (i == 0 ? "" : "; ") + notices.lines[i];
  // Five kinds with `most` at 2 end in "; and 3 more kinds".
  if (notices.lines.size() > most) text += "; and " + std::to_string(notices.lines.size() - most) + " more kinds";
  return text;
}

}  // namespace synthoseis::kit
