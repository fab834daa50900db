#include "kit/commands.h"

#include <filesystem>

#include "kit/explain.h"
#include "kit/export.h"
#include "kit/library_calls.h"
#include "kit/output_files.h"
#include "kit/report_reader.h"

namespace synthoseis::kit {

namespace {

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
  out << "Deck:         " << deck_path << "\n" << explanation.text;
  return explanation.verdict == Explanation::Verdict::warnings ? kWarnings : kDone;
}

int run_export(const std::string& deck_path, const std::string& report_path, const std::string& folder,
               const std::vector<std::string>& formats, const std::string& name, std::ostream& out,
               std::ostream& err) {
  Inputs inputs;
  if (!load("export", deck_path, &report_path, inputs, err)) return kUnusable;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    err << "synthoseis-kit export: cannot create " << folder << ": " << error.message() << "\n";
    return kUnusable;
  }
  const std::string stem = safe_stem(name.empty() ? std::filesystem::path(deck_path).stem().string() : name);
  const auto files = export_files(inputs.deck, inputs.report, folder, stem, formats);
  const std::string failure = write_all_or_nothing(files);
  if (!failure.empty()) {
    err << "synthoseis-kit export: " << failure << "\n";
    return kUnusable;
  }
  for (const OutputFile& file : files) out << file.path.string() << "\n";
  return kDone;
}

}  // namespace synthoseis::kit

namespace synthoseis::kit {
int run_spectra(const std::string&, const std::string&, int, const std::vector<double>&, const std::string&,
                std::ostream&, std::ostream& err) {
  err << "not yet\n";
  return 2;
}
int run_page(const std::string&, const std::string&, const std::string&, std::ostream& err) {
  err << "not yet\n";
  return 2;
}
}  // namespace synthoseis::kit
