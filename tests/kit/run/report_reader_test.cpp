// Reports damaged or changed in every way a file can be, through export,
// page and spectra: each command either succeeds, with files that hold
// exactly the report's numbers, or refuses with exit status 2 and leaves no
// file behind. Nothing in between, and never an abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>

#include "kit/run/report_reader.h"
#include "kit/kit_runs.h"

namespace {

using namespace kit_test;

struct Mutation {
  // Serves as the test's name suffix and as the name of its scratch folder, so it must be unique
  // and hold only letters, digits and underscores.
  std::string name;
  // Gets the good report and returns the text to be judged in its place; the folder is there for a
  // change that has to run the program itself.
  std::function<std::string(const std::string& report, const Scratch& scratch)> apply;
  bool may_pass;  // a change the report's reader cannot tell from a real value
};

// The line of the time history holding sample i (1-based).
std::size_t history_line_start(const std::string& report, int sample) {
  // Steps from the section's title to its ACCELERATION heading and on to the units below it; the
  // line after those is sample 1. For sample 50 the loop then skips 49 line ends.
  std::size_t at = report.find("[s]", report.find("ACCELERATION", report.find("NUMBER OF POINTS IN TIME HISTORY")));
  at = report.find('\n', at) + 1;
  for (int i = 1; i < sample; ++i) at = report.find('\n', at) + 1;
  return at;
}

std::vector<Mutation> mutations() {
  std::vector<Mutation> all;
  for (int tenth = 0; tenth <= 9; ++tenth) {
    // The 7 extra bytes keep the shortest cut from being empty. A report of 1000 bytes is cut to
    // 7, 107 and so on up to 907; one of more than 70 bytes always loses something.
    all.push_back({"cut_at_" + std::to_string(tenth) + "_tenths",
                   [tenth](const std::string& r, const Scratch&) { return r.substr(0, r.size() * tenth / 10 + 7); },
                   false});
  }
  all.push_back({"last_byte_cut", [](const std::string& r, const Scratch&) { return r.substr(0, r.size() - 1); }, false});
  all.push_back({"history_acceleration_changed",
                 [](const std::string& r, const Scratch&) {
                   std::string changed = r;
                   const std::size_t line = history_line_start(r, 50);
                   const std::size_t end = r.find('\n', line);
                   // The last digit before the exponent of the acceleration.
                   const std::size_t mark = changed.rfind('E', end);
                   // A 9 turns into 1 because adding one to the character would give a colon. The
                   // field stays a well-formed number of the same width, which is why this change
                   // may be accepted.
                   changed[mark - 1] = changed[mark - 1] == '9' ? '1' : static_cast<char>(changed[mark - 1] + 1);
                   return changed;
                 },
                 true});
  all.push_back({"gravity_changed_in_the_echo",
                 [](const std::string& r, const Scratch&) {
                   std::string changed = r;
                   // The search starts at the label, so an equal number earlier in the report is
                   // left alone. The new value has the same six characters, and the layout does
                   // not move.
                   const std::size_t at = changed.find("9.8100", changed.find("GRAVITATIONAL ACCELERATION"));
                   changed.replace(at, 6, "9.8000");
                   return changed;
                 },
                 false});
  all.push_back({"history_row_replaced_by_words",
                 [](const std::string& r, const Scratch&) {
                   std::string changed = r;
                   const std::size_t line = history_line_start(r, 30);
                   // The words go in ahead of sample 30, whose own row stays, so the history is
                   // one line longer and no number is lost.
                   changed.insert(line, "        this is not a row of numbers\n");
                   return changed;
                 },
                 false});
  // A whole, undamaged report, but of a deck with another PGA: what has to be noticed is that it
  // does not belong to site.deck. Its files are named other.* to stay clear of the test's own.
  all.push_back({"another_decks_report",
                 [](const std::string&, const Scratch& s) {
                   SmallDeck other;
                   other.pga = "2.0";
                   write_file(s / "other.deck", other.text());
                   run_synthoseis(s / "other.deck", s / "other.txt", s);
                   return read_file(s / "other.txt");
                 },
                 false});
  all.push_back({"binary_garbage",
                 [](const std::string& r, const Scratch&) {
                   // A fixed seed gives the same bytes on every run, so a failure can be repeated.
                   std::mt19937 random(7);
                   std::string garbage(r.size(), '\0');
                   for (char& c : garbage) c = static_cast<char>(random() & 0xff);
                   return garbage;
                 },
                 false});
  all.push_back({"garbage_in_the_middle",
                 [](const std::string& r, const Scratch&) {
                   std::string changed = r;
                   // The length is unchanged, as 40 bytes give way to 40 NULs. They are built by
                   // count because a string literal would end at its first NUL.
                   changed.replace(r.size() / 2, 40, std::string(40, '\0'));
                   return changed;
                 },
                 false});
  return all;
}

class ReportMutation : public ::testing::TestWithParam<Mutation> {};

// Columns count from 0. Each pass of the inner loop overwrites the field, so the one left at the
// end is the column asked for: for column 1, the second field.
std::vector<double> csv_column(const std::string& text, std::size_t column) {
  std::vector<double> values;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // column names: the CSV opens with them
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string field;
    for (std::size_t k = 0; k <= column; ++k) std::getline(fields, field, ',');
    values.push_back(std::strtod(field.c_str(), nullptr));
  }
  return values;
}

// A good report is made first, then changed and set beside the untouched deck. All three commands
// read that same pair, and their shared exit status decides which half of the test applies.
TEST_P(ReportMutation, EitherFilesOfTheReportsNumbersOrARefusalAndNothing) {
  const Mutation& m = GetParam();
  Scratch scratch(m.name);
  SmallDeck deck;
  deck.n_damping = 2;
  deck.damping = "0.05 0.02";
  write_file(scratch / "site.deck", deck.text());
  // Without a good report to start from, a refusal later on would prove nothing about the change.
  ASSERT_EQ(run_synthoseis(scratch / "site.deck", scratch / "good.txt", scratch).status, 0);
  const std::string report = m.apply(read_file(scratch / "good.txt"), scratch);
  write_file(scratch / "site.txt", report);
  const std::string inputs = "'" + (scratch / "site.deck").string() + "' '" + (scratch / "site.txt").string() + "'";

  const Outcome exported = kit("export " + inputs + " --to '" + (scratch / "x").string() + "'", scratch);
  const Outcome page = kit("page " + inputs + " -o '" + (scratch / "page.html").string() + "'", scratch);
  const Outcome spectra = kit("spectra " + inputs + " -o '" + (scratch / "fine.csv").string() + "'", scratch);
  for (const Outcome* outcome : {&exported, &page, &spectra}) {
    EXPECT_TRUE(outcome->status == 0 || outcome->status == 2) << outcome->status << " " << outcome->err;
    EXPECT_EQ(outcome->status, exported.status) << "the three commands judge the report alike";
  }
  if (exported.status == 2) {
    EXPECT_FALSE(fs::exists(scratch / "x"));
    EXPECT_FALSE(fs::exists(scratch / "page.html"));
    EXPECT_FALSE(fs::exists(scratch / "fine.csv"));
    // A refusal is exactly one line on the error stream.
    EXPECT_EQ(std::count(exported.err.begin(), exported.err.end(), '\n'), 1) << exported.err;
    return;
  }
  // Only a change marked as able to pass may get this far; such a change may also have been
  // refused above.
  ASSERT_TRUE(m.may_pass) << "accepted: " << exported.err;
  // The expected numbers come from the changed report, not the good one, so an altered digit has
  // to show up in the exported CSV as it stands.
  const auto parsed = synthoseis::kit::read_report(report);
  const std::vector<double> acceleration = csv_column(read_file(scratch / "x" / "site.csv"), 1);
  ASSERT_EQ(acceleration.size(), parsed.history.size());
  for (std::size_t i = 0; i < acceleration.size(); ++i) {
    // Exact equality: the CSV must carry enough digits to read back as the same double.
    EXPECT_EQ(acceleration[i], parsed.history[i].acceleration) << "sample " << i + 1;
  }
  EXPECT_TRUE(fs::exists(scratch / "page.html"));
  EXPECT_TRUE(fs::exists(scratch / "fine.csv"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportMutation, ::testing::ValuesIn(mutations()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
