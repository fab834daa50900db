// Export of the final motion: round trips through the files analysis
// programs read, and the refusals that keep a wrong file from being made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

#include "kit/files/export.h"
#include "kit/run/library_calls.h"
#include "kit/run/report_reader.h"
#include "kit/kit_runs.h"

namespace {

using namespace kit_test;

// A PEER AT2 reader as analysis programs have it: four header lines, the
// NPTS and DT fields of the fourth, then values in any number per line.
struct At2 {
  std::string title;
  // Stays -1 when the fourth line lacks either keyword, so the comparison with a sample count
  // fails instead of passing by chance.
  long npts = -1;
  double dt = 0;
  std::vector<double> values;
};

// Takes the first line as the title, passes over two, and searches the fourth for its keywords, so
// the result does not depend on the columns they stand in. The fixed-column way of reading is
// tried in the At2CountLine tests.
At2 read_at2(const std::string& text) {
  At2 at2;
  std::istringstream in(text);
  std::string line;
  std::getline(in, at2.title);
  std::getline(in, line);
  std::getline(in, line);
  std::getline(in, line);
  const auto npts = line.find("NPTS=");
  const auto dt = line.find("DT=");
  // Without both keywords the values are not read either: the caller gets the title and an empty
  // list.
  if (npts == std::string::npos || dt == std::string::npos) return at2;
  // The 5 steps over "NPTS=" and the 3 below over "DT=". Each conversion skips leading blanks and
  // stops at the first character that cannot belong to the number, so "NPTS=   2001, DT=0.01 SEC,"
  // gives 2001 and 0.01.
  at2.npts = std::strtol(line.c_str() + npts + 5, nullptr, 10);
  at2.dt = std::strtod(line.c_str() + dt + 3, nullptr);
  // Extraction ends at the end of the text or at the first field that is not a number. A malformed
  // value therefore shows up as too few values.
  double x;
  while (in >> x) at2.values.push_back(x);
  return at2;
}

// The loop of the usual one-column readers (OpenSees Path among them).
long count_like_one_column_readers(const std::string& text) {
  // As in those readers, a word at the top of the file stops the loop at once and gives a count of
  // 0.
  std::istringstream file(text);
  long count = 0;
  double x;
  while (file >> x) ++count;
  return count;
}

// The report's history with some accelerations replaced by given texts,
// each right-justified in its 15 columns as the report prints them.
std::string with_accelerations(const std::string& report, const std::vector<std::pair<int, std::string>>& rows) {
  // Rows are numbered from 1, beginning with the third line after the column header that is
  // neither empty nor holds an asterisk. The two before it pass as rows -1 and 0. Lines that are
  // empty or hold an asterisk are copied without being counted.
  std::istringstream in(report);
  std::string line, out;
  bool in_history = false;
  int row = 0;
  while (std::getline(in, line)) {
    // Both words must stand on the same line to mark the header, so a line that mentions only one
    // of them does not start the count.
    if (line.find("DISPLACEMENT") != std::string::npos && line.find("ACCELERATION") != std::string::npos) {
      in_history = true;
      row = -1;  // unit line next
    } else if (in_history && !line.empty() && line.find('*') == std::string::npos) {
      if (row >= 1) {
        for (const auto& [number, text] : rows) {
          // The acceleration is the last field of the line, so its 15 characters are cut from the
          // end and the rest is kept. "-0.150000-104" has 13 characters and gets two blanks in
          // front. A text longer than 15 would make the blank count wrap around.
          if (number == row) line = line.substr(0, line.size() - 15) + std::string(15 - text.size(), ' ') + text;
        }
      }
      ++row;
    }
    out += line + "\n";
  }
  return out;
}

struct RoundTripCase {
  // Also becomes the end of the test's name through the lambda in the instantiation. GoogleTest
  // takes only letters, digits and underscores there, and no name twice in a suite.
  const char* name;
  // Kept as text, because the same characters go into the deck and are looked for in the exported
  // Tcl, CSV and JSON files. A detour through double could change their digits.
  std::string unit, dt, pga, gravity;
  double duration;
  // Whole steps that fit in the duration, plus the sample at time zero: 1.0 / 0.00075 is 1333.3,
  // so 1334, and a step of 2 s in a 1 s signal leaves 1.
  long samples;
  std::vector<std::pair<int, std::string>> planted;  // crafted history values
};

// GoogleTest finds this by argument lookup and prints the case's name in messages, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class ExportRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ExportRoundTrip, FilesCarryTheDecksStepAndEveryValue) {
  const RoundTripCase& c = GetParam();
  Scratch scratch(c.name);
  SmallDeck deck;
  deck.unit = c.unit;
  deck.dt = c.dt;
  deck.pga = c.pga;
  deck.gravity = c.gravity;
  deck.duration = std::to_string(c.duration);
  write_file(scratch / "motion.deck", deck.text());
  // Asserted, not expected: everything after this reads the report that the run writes.
  ASSERT_EQ(run_synthoseis(scratch / "motion.deck", scratch / "report.txt", scratch).status, 0);
  std::string report = read_file(scratch / "report.txt");
  // The values are planted in a report the program really made, so the rest of it stays consistent
  // with the deck. The file is written back because the export reads it from disk, while the
  // parser below takes the string.
  if (!c.planted.empty()) {
    report = with_accelerations(report, c.planted);
    write_file(scratch / "report.txt", report);
  }
  const auto parsed = synthoseis::kit::read_report(report);
  // The parsed history is the reference for the values below and is indexed up to this count, so a
  // mismatch has to end the test here.
  ASSERT_EQ(static_cast<long>(parsed.history.size()), c.samples);

  const Outcome outcome = kit("export '" + (scratch / "motion.deck").string() + "' '" +
                                  (scratch / "report.txt").string() + "' --to '" + (scratch / "out").string() + "'",
                              scratch);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");

  // Converted from the very text the deck holds, so the exact comparison with the AT2's step is
  // fair. Four decimals could only give 0.0007 or 0.0008 for 0.00075.
  const double dt = std::strtod(c.dt.c_str(), nullptr);
  const double gravity = std::strtod(c.gravity.c_str(), nullptr);
  const At2 at2 = read_at2(read_file(scratch / "out" / "motion.AT2"));
  EXPECT_TRUE(at2.title.starts_with("KIT TEST DECK (synthoseis-kit ")) << at2.title;
  EXPECT_EQ(at2.dt, dt);  // exactly the deck's step, not the report's 4 decimals
  EXPECT_EQ(at2.npts, c.samples);
  ASSERT_EQ(static_cast<long>(at2.values.size()), c.samples);
  for (long i = 0; i < c.samples; ++i) {
    const double printed = parsed.history[static_cast<std::size_t>(i)].acceleration;
    // The limit applies to the quotient, not to the printed number. -0.100000E-98 is -1e-99 in the
    // report, but divided by 9.81 it is about -1.02e-100 and must come out as zero. A printed zero
    // also takes this branch, since a relative tolerance would leave it no room.
    if (std::fabs(printed / gravity) < 1e-99) {  // the value written, in g
      EXPECT_EQ(at2.values[static_cast<std::size_t>(i)], 0.0) << "sample " << i + 1;
    } else {
      // The file holds g, so multiplying by gravity brings the value back to the deck's unit. The
      // tolerance is relative, which asks the same number of digits of small and large samples.
      EXPECT_NEAR(at2.values[static_cast<std::size_t>(i)] * gravity, printed, 1e-6 * std::fabs(printed))
          << "sample " << i + 1;
    }
  }

  const std::string opensees = read_file(scratch / "out" / "motion.acc.txt");
  // Equality also shows that no heading stands above the values, since a word there would end the
  // count at 0.
  EXPECT_EQ(count_like_one_column_readers(opensees), c.samples);
  const std::string tcl = read_file(scratch / "out" / "motion.tcl");
  // The values file beside the Tcl file, wherever OpenSees runs.
  EXPECT_NE(tcl.find("timeSeries Path 1 -dt " + c.dt +
                     " -filePath [file normalize [file join [file dirname [info script]] \"motion.acc.txt\"]] -factor " +
                     c.gravity + "\n"),
            std::string::npos)
      << tcl;

  // The CSV opens with its header row; its provenance is beside it.
  const std::string csv = read_file(scratch / "out" / "motion.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "time [s],acceleration [" + c.unit + "/s2],velocity [" + c.unit + "/s],displacement [" + c.unit + "]");
  // The first line is cut off before counting, as its words would stop the loop. Each remaining
  // row gives two numbers, so 101 samples count as 202.
  const std::string two_column = read_file(scratch / "out" / "motion.time-acc.txt");
  EXPECT_EQ(count_like_one_column_readers(two_column.substr(two_column.find('\n') + 1)), 2 * c.samples);
  const std::string json = read_file(scratch / "out" / "motion.json");
  EXPECT_NE(json.find("\"time_step\": " + c.dt), std::string::npos);
  // No exported field carries an exponent of three digits.
  for (const char* name : {"motion.AT2", "motion.acc.txt", "motion.csv", "motion.time-acc.txt"}) {
    const std::string text = read_file(scratch / "out" / name);
    // After "E-" the two exponent digits are at offsets 2 and 3, so offset 4 tells the length: a
    // line break in "E-04\n", but the digit 4 in "E-104". The assertion keeps that index inside
    // the text.
    for (std::size_t at = text.find("E-"); at != std::string::npos; at = text.find("E-", at + 1)) {
      ASSERT_LT(at + 4, text.size());
      EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(text[at + 4]))) << name << " at " << at;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportRoundTrip,
    ::testing::Values(
        RoundTripCase{"step_printed_rounded", "m", "0.00075", "3.0", "9.81", 1.0, 1334, {}},
        RoundTripCase{"one_sample", "m", "2", "3.0", "9.81", 1.0, 1, {}},
        RoundTripCase{"five_samples_one_full_line", "m", "0.25", "3.0", "9.81", 1.0, 5, {}},
        RoundTripCase{"six_samples_partial_last_line", "m", "0.2", "3.0", "9.81", 1.0, 6, {}},
        RoundTripCase{"tiny_and_negative_three_digit_exponents", "m", "0.2", "3.0", "9.81", 1.0, 6,
                      {{2, "-0.150000-104"}, {3, "0.999999-100"}, {4, "-0.123457E-01"}, {5, "-0.100000E-98"}}},
        RoundTripCase{"centimetres", "cm", "0.01", "300.0", "981", 1.0, 101, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Refusals: a report that cannot be trusted, or that belongs to another
// deck, gives its reason and exit status 2 and leaves no file behind.
struct RefusalCase {
  const char* name;
  // Searched for anywhere in the error output, so it may leave out how the message begins.
  std::string reason;  // part of the one-line message
  // Called when motion.deck is already in the folder. It must leave report.txt there and must not
  // touch the deck.
  std::function<void(const Scratch&)> make_report;  // writes report.txt
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ExportRefusal : public ::testing::TestWithParam<RefusalCase> {};

// The deck goes to other.deck so that motion.deck, which the export is given, keeps its own
// contents. The run's status is not looked at, because one case needs a run that stops.
void run_to_report(const Scratch& scratch, const SmallDeck& deck) {
  write_file(scratch / "other.deck", deck.text());
  run_synthoseis(scratch / "other.deck", scratch / "report.txt", scratch);
}

TEST_P(ExportRefusal, GivesTheReasonAndWritesNothing) {
  const RefusalCase& c = GetParam();
  Scratch scratch(c.name);
  // The deck is the same default one in each case; only the report differs, so the refusal must
  // come from the report.
  write_file(scratch / "motion.deck", SmallDeck().text());
  c.make_report(scratch);
  // Made beforehand so that the last check has a folder to look into: is_empty throws on a path
  // that does not exist.
  fs::create_directories(scratch / "out");
  const Outcome outcome = kit("export '" + (scratch / "motion.deck").string() + "' '" +
                                  (scratch / "report.txt").string() + "' --to '" + (scratch / "out").string() + "'",
                              scratch);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
  // One line break means one message of one line, with no second complaint after the first.
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(fs::is_empty(scratch / "out"));
}

// Comes from the same default deck as motion.deck, so a case that alters the returned text and
// writes it over the file is refused for that alteration alone.
std::string good_report(const Scratch& scratch) {
  run_to_report(scratch, SmallDeck());
  return read_file(scratch / "report.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportRefusal,
    ::testing::Values(
        RefusalCase{"truncated", "incomplete",
                    [](const Scratch& s) {
                      const std::string report = good_report(s);
                      // Multiplied before divided, to keep the whole-number result close: 3000
                      // bytes leave the first 2000.
                      write_file(s / "report.txt", report.substr(0, report.size() * 2 / 3));
                    }},
        RefusalCase{"stopped_run", "the run stopped: ERROR: DURATION SIGNAL MUST BE >= 1.0",
                    [](const Scratch& s) {
                      SmallDeck deck;
                      // Becomes "0.500000", below the 1.0 that the expected message names as the
                      // least duration.
                      deck.duration = std::to_string(0.5);
                      run_to_report(s, deck);
                    }},
        RefusalCase{"nan_in_history", "not a number",
                    [](const Scratch& s) {
                      // One bad value in an otherwise good history is enough for the refusal. The
                      // report keeps its length and layout, with 12 blanks in front of the text.
                      write_file(s / "report.txt", with_accelerations(good_report(s), {{7, "NaN"}}));
                    }},
        RefusalCase{"another_title", "another deck: its title",
                    [](const Scratch& s) {
                      SmallDeck deck;
                      deck.title = "ANOTHER SITE";
                      run_to_report(s, deck);
                    }},
        RefusalCase{"another_sample_count",
                    "another deck: TIME INCREMENT FOR SIGNAL is 0.0050 [s] in the report, 0.0100 [s] in the deck",
                    [](const Scratch& s) {
                      SmallDeck deck;
                      // The title still agrees here, so the refusal has to come from the step. The
                      // expected reason pins both values as printed with four decimals.
                      deck.dt = "0.005";
                      run_to_report(s, deck);
                    }},
        RefusalCase{"another_damping", "its damping ratios are DAMP1=0.02 in the report, DAMP1=0.05 in the deck",
                    [](const Scratch& s) {
                      SmallDeck deck;
                      deck.damping = "0.02";
                      run_to_report(s, deck);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExportReport, NumbersAsTheReportPrintsThem) {
  using synthoseis::kit::report_number;
  // The comparisons are exact: reading the report's text must give the same double as the literal
  // beside it.
  EXPECT_EQ(report_number("0.124993E-01"), 0.0124993);
  // Fortran drops the letter E when the exponent needs three digits. A plain strtod would stop
  // before the second minus sign and return -0.15.
  EXPECT_EQ(report_number("-0.150000-104"), -0.150000e-104);
  EXPECT_EQ(report_number("0.999999+100"), 0.999999e100);
  EXPECT_EQ(report_number("  12.5000"), 12.5);
  // NaN is a number the report can hold and so has a value, but it equals nothing, not even
  // itself, hence isnan.
  EXPECT_TRUE(std::isnan(*report_number("NaN")));
  EXPECT_EQ(report_number("-Infinity"), -HUGE_VAL);
  // Fortran fills a field with asterisks when the number does not fit. No value can be recovered,
  // so the result is empty, unlike NaN and infinity above.
  EXPECT_FALSE(report_number("******").has_value());
  EXPECT_FALSE(report_number("[m/s]").has_value());
}

}  // namespace

namespace {

// A file name taken by a folder makes the export fail before any file is
// written, so no format is left half-exported beside the others.
TEST(ExportFiles, NameTakenByAFolderWritesNothing) {
  Scratch scratch("folder-in-the-way");
  write_file(scratch / "motion.deck", SmallDeck().text());
  ASSERT_EQ(run_synthoseis(scratch / "motion.deck", scratch / "report.txt", scratch).status, 0);
  // Creates the output folder as well, with motion.json in it as a folder where the export wants a
  // file.
  fs::create_directories(scratch / "out" / "motion.json");
  const Outcome outcome = kit("export '" + (scratch / "motion.deck").string() + "' '" +
                                  (scratch / "report.txt").string() + "' --to '" + (scratch / "out").string() + "'",
                              scratch);
  EXPECT_EQ(outcome.status, 1);  // a write that failed
  EXPECT_NE(outcome.err.find("motion.json: it is a folder"), std::string::npos) << outcome.err;
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(scratch / "out")) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);  // the folder alone: no file, no temporary
}

// The AT2's fourth line in the NGA-West2 columns: a reader that splits on
// the keywords and one that slices columns 18-25 read the same time step,
// exactly, whenever the step fits those eight columns.
TEST(At2CountLine, KeywordAndFixedColumnReadersReadTheStep) {
  struct Case {
    double dt;
    // Whether the step's text fits eight characters. "0.00075" has 7, while the text that reads
    // back as exactly 1/300 is 0.0033333333333333335, with 21.
    bool fits;
  };
  const Case cases[] = {{0.01, true}, {0.005, true}, {0.02, true}, {0.00075, true}, {1.0 / 300.0, false}};
  for (const Case& c : cases) {
    // Handed in as true and changed by the call: for 1/300 it must come back false.
    bool fits = true;
    const std::string line = synthoseis::kit::at2_count_line(2001, c.dt, fits);
    EXPECT_EQ(fits, c.fits) << line;
    // Five characters of keyword and the count right-justified in seven, which is why the slice
    // below starts at 5 and takes 7.
    EXPECT_EQ(line.substr(0, 12), "NPTS=   2001") << line;
    EXPECT_EQ(std::strtol(line.substr(5, 7).c_str(), nullptr, 10), 2001);
    const double keyword = std::strtod(line.c_str() + line.find("DT=") + 3, nullptr);
    EXPECT_EQ(keyword, c.dt) << line;  // the exact step, whatever its length
    if (c.fits) {
      EXPECT_EQ(line.substr(12, 5), ", DT=") << line;
      // Columns 18-25 counted from one are indices 17 to 24. Blanks before or after the step
      // inside the slice do no harm to the conversion.
      EXPECT_EQ(std::strtod(line.substr(17, 8).c_str(), nullptr), c.dt) << line;  // float(line[17:25])
      EXPECT_EQ(line.substr(25), " SEC,") << line;
    }
  }
}

TEST(At2CountLine, AStepTooLongForItsColumnsIsWrittenWholeWithAWarning) {
  Scratch scratch("at2-third");
  SmallDeck deck;
  deck.dt = "0.0033333333333333335";  // 1/300
  write_file(scratch / "site.deck", deck.text());
  // No report is named here, only the deck, and a single format is asked for.
  const Outcome outcome = kit("export '" + (scratch / "site.deck").string() + "' --to '" + (scratch / "x").string() +
                                  "' --formats at2",
                              scratch);
  // Status 1 comes with a written file here: the step is kept exact and the message warns about
  // fixed-column readers.
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("fixed-column AT2 readers take (columns 18-25 of line 4)"), std::string::npos) << outcome.err;
  const std::string at2 = read_file(scratch / "x" / "site.AT2");
  // 300 steps of 1/300 s make one second, and the sample at time zero makes 301, right-justified
  // in seven characters.
  EXPECT_NE(at2.find("NPTS=    301, DT=0.0033333333333333335 SEC,\n"), std::string::npos) << at2.substr(0, 400);
}

// A unit the program reads with a stray bracket never reaches a header
// broken; a unit with characters no unit has is refused.
TEST(ExportUnit, StrayBracketIsDroppedWithAWarningAndOddCharactersAreRefused) {
  struct Case {
    const char* line;
    const char* length;
    // For a refused unit the length and the warning are not compared, so their values in the table
    // carry no meaning.
    bool warned, refused;
  };
  // A complete pair of brackets and a leading blank pass silently; one bracket without its partner
  // gives the warning. An empty line is accepted and yields an empty length.
  const Case cases[] = {{"m", "m", false, false},        {" [cm]", "cm", false, false}, {"[cm", "cm", true, false},
                        {"cm]", "cm", true, false},       {"", "", false, false},        {"m/s", "", false, true},
                        {"[m\"<b>]", "", false, true}};
  for (const Case& c : cases) {
    std::string deck = SmallDeck().text();
    // The offset 5 passes "unit" and its line break and lands on the single character m, which is
    // replaced. This relies on m being the unit of the default deck.
    deck.replace(deck.find("unit\nm\n") + 5, 1, c.line);
    const auto prepared = synthoseis::kit::prepare_deck(deck);
    const auto unit = synthoseis::kit::export_unit(prepared.deck);
    EXPECT_EQ(unit.refusal.empty(), !c.refused) << c.line;
    if (c.refused) continue;
    EXPECT_EQ(unit.length, c.length) << c.line;
    EXPECT_EQ(unit.warning.empty(), !c.warned) << c.line;
  }
}

}  // namespace
