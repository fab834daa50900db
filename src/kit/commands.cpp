/*
 * Carries out the four subcommands, turning deck and report files into text, exported files, CSV
 * or a page. Three of them first pass through load, which reads the deck, then the report, and
 * refuses a pair that does not belong together; run_explain works from the deck text alone.
 * Helpers hand failures back as a reason string, empty on success, which becomes one line on err
 * and the unusable status.
 */
#include "kit/commands.h"

#include <filesystem>

#include "base/capacities.h"

#include "kit/explain.h"
#include "kit/export.h"
#include "kit/library_calls.h"
#include "kit/output_files.h"
#include "kit/page.h"
#include "kit/report_reader.h"
#include "kit/spectra.h"

namespace synthoseis::kit {

namespace {

// Exit statuses of the process; in these functions kWarnings comes only from run_explain.
constexpr int kDone = 0;
constexpr int kWarnings = 1;
constexpr int kUnusable = 2;

// The deck and, when asked, the report, read and checked against each
// other; false after the one-line reason has been written.
struct Inputs {
  std::string deck_text, report_text;
  PreparedDeck deck;
  Report report;
};

// A null report_path loads the deck alone and leaves inputs.report as constructed. After a false
// return inputs may be partly filled, so callers must drop it.
bool load(const std::string& command, const std::string& deck_path, const std::string* report_path, Inputs& inputs,
          std::ostream& err) {
  std::string reason;
  if (!read_whole_file(deck_path, inputs.deck_text, reason)) {
    err << "synthoseis-kit " << command << ": " << reason << "\n";
    return false;
  }
  inputs.deck = prepare_deck(inputs.deck_text);
  if (report_path == nullptr) return true;
  if (!read_whole_file(*report_path, inputs.report_text, reason)) {
    err << "synthoseis-kit " << command << ": " << reason << "\n";
    return false;
  }
  inputs.report = read_report(inputs.report_text);
  // Runs only once both are parsed, since it compares them; an empty reason means the report is
  // accepted for this deck.
  reason = report_refusal(inputs.deck, inputs.report);
  if (!reason.empty()) {
    err << "synthoseis-kit " << command << ": " << *report_path << ": " << reason << "\n";
    return false;
  }
  return true;
}

}  // namespace

int run_explain(const std::string& deck_path, std::ostream& out, std::ostream& err) {
  std::string text, reason;
  if (!read_whole_file(deck_path, text, reason)) {
    err << "synthoseis-kit explain: " << reason << "\n";
    return kUnusable;
  }
  const Explanation explanation = explain_deck(text);
  if (explanation.verdict == Explanation::Verdict::unusable) {
    err << "synthoseis-kit explain: " << deck_path << ": " << explanation.failure << "\n";
    return kUnusable;
  }
  // Written only after the unusable verdict is ruled out, so out stays empty on failure.
  out << "Deck:         " << deck_path << "\n" << explanation.text;
  return explanation.verdict == Explanation::Verdict::warnings ? kWarnings : kDone;
}

int run_export(const std::string& deck_path, const std::string& report_path, const std::string& folder,
               const std::vector<std::string>& formats, const std::string& name, std::ostream& out,
               std::ostream& err) {
  Inputs inputs;
  if (!load("export", deck_path, &report_path, inputs, err)) return kUnusable;
  std::error_code error;
  // The error_code overload reports failure without throwing, and a folder that already exists is
  // no error. A folder created here remains if the export fails later.
  std::filesystem::create_directories(folder, error);
  if (error) {
    err << "synthoseis-kit export: cannot create " << folder << ": " << error.message() << "\n";
    return kUnusable;
  }
  // Without a name the deck's file name serves, less its last extension: runs/site.a.dat gives
  // site.a, which then goes through safe_stem.
  const std::string stem = safe_stem(name.empty() ? std::filesystem::path(deck_path).stem().string() : name);
  const auto files = export_files(inputs.deck, inputs.report, folder, stem, formats);
  const std::string failure = write_all_or_nothing(files);
  if (!failure.empty()) {
    err << "synthoseis-kit export: " << failure << "\n";
    return kUnusable;
  }
  // Paths are listed only after the whole set has been written, so a failed export names none on
  // out.
  for (const OutputFile& file : files) out << file.path.string() << "\n";
  return kDone;
}

int run_spectra(const std::string& deck_path, const std::string& report_path, int per_decade, int count,
                const std::vector<double>& damping, const std::string& output, std::ostream& out,
                std::ostream& err) {
  Inputs inputs;
  if (!load("spectra", deck_path, &report_path, inputs, err)) return kUnusable;
  std::vector<double> ratios = damping;
  if (ratios.empty()) {
    const DeckValues& deck = inputs.deck.deck;
    // Only the first N_DAMP_RATIOS entries are taken: with 3, elements 0 to 2.
    ratios.assign(deck.DAMP_RATIOS.begin(), deck.DAMP_RATIOS.begin() + deck.N_DAMP_RATIOS);
  }
  // Tested after the deck's ratios are filled in, so the bound holds for either source before any
  // spectrum is computed.
  if (ratios.size() > static_cast<std::size_t>(MAX_DAMP_VALS)) {
    err << "synthoseis-kit spectra: at most " << MAX_DAMP_VALS << " damping ratios\n";
    return kUnusable;
  }
  const auto periods = fine_periods(inputs.deck.deck, per_decade, count);
  const FineSpectra spectra = fine_spectra(inputs.deck, inputs.report, periods, ratios);
  const std::string csv = spectra_csv(inputs.deck, spectra);
  // No output path means the CSV itself goes to out; otherwise out gets nothing.
  if (output.empty()) {
    out << csv;
    return kDone;
  }
  const std::string failure = write_all_or_nothing({{output, csv}});
  if (!failure.empty()) {
    err << "synthoseis-kit spectra: " << failure << "\n";
    return kUnusable;
  }
  return kDone;
}

int run_page(const std::string& deck_path, const std::string& report_path, const std::string& output,
             std::ostream& err) {
  Inputs inputs;
  if (!load("page", deck_path, &report_path, inputs, err)) return kUnusable;
  const std::string failure = write_all_or_nothing({{output, report_page(inputs.deck, inputs.report)}});
  if (!failure.empty()) {
    err << "synthoseis-kit page: " << failure << "\n";
    return kUnusable;
  }
  return kDone;
}

}  // namespace synthoseis::kit
