// A suite an engineer can sign and load: the Eurocode 8 case of three
// components passes as made and loads into a 3-D OpenSees model; the
// least factor passes typed back and a millionth less does not; a deck
// with its PGA in g is named; slips are caught; an edited check is never
// drawn as it is; an interrupted suite says where it stands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>

#include "kit/run/sha256.h"
#include "kit/run/text_fields.h"
#include "kit/suite/check_files.h"
#include "kit/suite/suite_check.h"
#include "suite_support.h"

namespace {

using namespace synthoseis::kit;
using namespace kit_test;

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The two decks of the Eurocode 8 case: Type 1, ground C, ag = 0.25 g.
void write_ec8_decks(const Scratch& scratch) {
  // Both decks come from the same options, so the vertical one differs only by --vertical.
  const std::string code = "target ec8 --type 1 --ground C --ag 0.25g ";
  // A failed ASSERT leaves this helper and not the test that called it. The caller goes on and
  // fails at its own first use of the decks.
  ASSERT_EQ(kit(code + "-o " + quoted(scratch / "h.deck"), scratch).status, 0);
  ASSERT_EQ(kit(code + "--vertical -o " + quoted(scratch / "v.deck"), scratch).status, 0);
}

// A final newline adds no empty line, so "a\nb\n" gives two lines and the sizes compared below are
// counts of lines written. Empty lines in between are kept.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What a 3-D model makes of a set's OpenSees file: it sources the file,
// then applies each series in its own direction; stubs stand in for
// OpenSees' commands and print what they were given.
const char* kModel = R"TCL(
proc timeSeries {kind tag -dt dt -filePath path -factor factor} {
  set ::series($tag) [list $kind $dt $path $factor]
}
proc pattern {kind tag direction -accel series} {
  lappend ::applied [list $direction $series]
}
source [lindex $argv 0]
set direction 0
foreach tag [lsort -integer [array names ::series]] {
  pattern UniformExcitation [incr direction] $direction -accel $tag
}
foreach tag [lsort -integer [array names ::series]] {
  lassign $::series($tag) kind dt path factor
  puts "$tag $kind $dt $factor [file exists $path] $path"
}
foreach one $::applied { puts "applied [lindex $one 0] [lindex $one 1]" }
)TCL";

TEST(SuiteDelivery, TheEurocode8CaseOfThreeComponentsPassesAsMadeAndLoadsIntoA3DModel) {
  Scratch scratch("ec8-3d");
  write_ec8_decks(scratch);
  // The suite and its export stay apart, so that the manifest can later be compared with
  // everything in the export folder.
  const fs::path suite = scratch / "suite", motions = scratch / "motions";
  const Outcome made = kit("suite run " + quoted(scratch / "h.deck") + " --members 7 --components 3 --vertical-deck " +
                               quoted(scratch / "v.deck") + " --out " + quoted(suite) + " --rule ec8 --T1 0.8",
                           scratch);
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  EXPECT_NE(made.out.find("Suite " + suite.string() + ", 7 sets (21 motions): 21 run now"), std::string::npos) << made.out;
  EXPECT_NE(made.out.find("Verdict: PASS"), std::string::npos) << made.out;
  EXPECT_EQ(made.out.find("Verdict: FAIL"), std::string::npos) << "passes as made, not after a failure shown" << made.out;
  const Outcome exported = kit("suite export " + quoted(suite) + " --to " + quoted(motions), scratch);
  ASSERT_EQ(exported.status, 0) << exported.err;

  // The model of set 3 applies H1, H2 and V with three distinct tags, each
  // series' file found wherever the model runs, dt and factor exact.
  write_file(scratch / "model.tcl", kModel);
  // The set's file is sourced by a relative path from the scratch folder, while the series paths
  // it yields are compared below with full ones.
  const Outcome model = run("cd " + quoted(scratch.path()) + " && tclsh model.tcl motions/set-03.tcl", scratch);
  ASSERT_EQ(model.status, 0) << model.err;
  const auto lines = lines_of(model.out);
  // The model prints three lines for the series and then three for the directions they were
  // applied in.
  ASSERT_EQ(lines.size(), 6u) << model.out;
  SuiteFolder folder(suite);
  SuiteDescription description;
  // load() and load_member_run() return an empty text on success and the problem otherwise, so
  // comparing with "" also prints the reason.
  ASSERT_EQ(folder.load(description), "");
  const char* labels[] = {"H1", "H2", "V"};
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(labels[c]);
    FinishedRun run;
    // The components of a set are consecutive members, so set 3 holds members 9, 10 and 11 for H1,
    // H2 and V.
    ASSERT_EQ(load_member_run(folder, 3 * 3 + c, run), "");
    const std::string name = (motions / ("set-03-" + std::string(labels[c]) + ".acc.txt")).string();
    // The fields follow the order in which the model prints them: tag, kind, time step, factor,
    // whether the file exists (1) and its path. The factor is gravity, because the file's values
    // are in g and the model needs them as accelerations.
    EXPECT_EQ(lines[static_cast<std::size_t>(c)], std::to_string(c + 1) + " Path " + exact_text(run.time_step()) + " " +
                                                      exact_text(run.gravity()) + " 1 " + name);
    // The model sorts the tags before it gives out directions, so tag 1 goes to direction 1 and so
    // on. This holds only while the export numbers H1, H2 and V in that order.
    EXPECT_EQ(lines[static_cast<std::size_t>(3 + c)], "applied " + std::to_string(c + 1) + " " + std::to_string(c + 1));
    // The values: the scaled motion in g, every sample, exactly.
    const FinishedRun scaled = scaled_run(run, description.scale_factor);
    const auto values = lines_of(read_file(name));
    // The file has one value to a line and no header, so line i is sample i.
    ASSERT_EQ(values.size(), scaled.samples());
    // Samples 0, 97, 194 and so on are compared, and the count above covers the length of the
    // rest.
    for (std::size_t i = 0; i < values.size(); i += 97) {
      // The texts are compared, not the numbers, so a digit lost in writing shows. The sample is
      // divided by the scaled run's own gravity to bring it to g.
      EXPECT_EQ(values[i], exact_text(scaled.acceleration[i] / scaled.gravity())) << "sample " << i;
    }
    const auto at2 = lines_of(read_file(motions / ("set-03-" + std::string(labels[c]) + ".AT2")));
    EXPECT_TRUE(at2[1].ends_with(", SYNTHOSEIS, " + std::string(labels[c]))) << at2[1];
    // The first line of the AT2 file carries the scale factor, so a motion taken out of the folder
    // still tells that it was scaled.
    EXPECT_NE(at2[0].find("scaled by " + exact_text(description.scale_factor)), std::string::npos) << at2[0];
  }
  // With a factor of 1 the scaled and the unscaled motion would be the same, and the comparisons
  // above could not tell whether the export applies it.
  EXPECT_NE(description.scale_factor, 1.0) << "the suite was scaled as made";
  // --first-tag moves every set's tags.
  ASSERT_EQ(kit("suite export " + quoted(suite) + " --to " + quoted(scratch / "tagged") + " --formats opensees --first-tag 101",
                scratch).status, 0);
  // Set 0 starts at the first tag itself, so its three components take 101, 102 and 103.
  const std::string tagged = read_file(scratch / "tagged" / "set-00.tcl");
  for (const char* tag : {"timeSeries Path 101 ", "timeSeries Path 102 ", "timeSeries Path 103 "}) {
    EXPECT_NE(tagged.find(tag), std::string::npos) << tagged;
  }

  // The manifest names every file with its SHA-256.
  const auto manifest = lines_of(read_file(motions / "manifest.csv"));
  ASSERT_EQ(manifest[0], "set,component,seed,source,scale factor,file,SHA-256");
  std::size_t listed = 0;
  for (std::size_t i = 1; i < manifest.size(); ++i) {
    const std::string& row = manifest[i];
    // The row is cut from its right end, first the digest and then the file, so commas in the
    // fields before them do no harm.
    const std::string digest = row.substr(row.rfind(',') + 1);
    const std::string rest = row.substr(0, row.rfind(','));
    const std::string file = rest.substr(rest.rfind(',') + 1);
    // Reading each listed file back shows both that it exists and that it was not changed after
    // its digest was taken.
    EXPECT_EQ(sha256_hex(read_file(motions / file)), digest) << file;
    ++listed;
  }
  std::size_t files = 0;
  // Each comparison adds 0 or 1. The manifest does not list itself, so it is left out of the
  // count.
  for (const auto& entry : fs::directory_iterator(motions)) files += entry.path().filename() != "manifest.csv";
  // The loop above shows that each listed file is there; equal counts then show that no file in
  // the folder goes unlisted.
  EXPECT_EQ(listed, files);

  // Both rules on the page, with a panel for each component.
  const Outcome independence =
      kit("suite check " + quoted(suite) + " --rule independence --max-correlation 0.16", scratch);
  // This second check must not displace the first: the page below has to show both rules, though
  // Eurocode 8 was checked by the earlier run.
  EXPECT_EQ(independence.status, 0) << independence.out;
  const Outcome page = kit("page " + quoted(suite) + " -o " + quoted(scratch / "suite.html"), scratch);
  ASSERT_EQ(page.status, 0) << page.err;
  const std::string html = read_file(scratch / "suite.html");
  for (const char* words : {"id=\"rule-independence\">independence: PASS", "id=\"rule-ec8\">ec8: PASS",
                            "<h3>H1 components</h3>", "<h3>H2 components</h3>", "<h3>V components</h3>",
                            "T1 = 0.8 s</text>", "<h2>Delivered files</h2>"}) {
    EXPECT_NE(html.find(words), std::string::npos) << words;
  }
}

// The factor a failed check names, or the least one of a passing check.
double printed_factor(const std::string& verdict) {
  std::smatch match;
  // The pattern of a failed check is tried first, then that of a passing one, and both put the
  // number in group 1. The group may take in the full stop of a sentence, but strtod ends at it:
  // "1.25." reads as 1.25. The match points into the verdict, which must live as long as it is
  // used.
  if (std::regex_search(verdict, match, std::regex("scale every motion by ([0-9.e+-]+)")) ||
      std::regex_search(verdict, match, std::regex("the least factor that passes is ([0-9.e+-]+)"))) {
    return std::strtod(match[1].str().c_str(), nullptr);
  }
  // No factor in the text gives 0, which the caller's lower bound of 0.5 turns into a failure that
  // shows the output.
  return 0;
}

TEST(SuiteDelivery, TheLeastFactorTypedBackPassesAndAMillionthLessFails) {
  Scratch scratch("least-factor");
  write_ec8_decks(scratch);
  const fs::path suite = scratch / "suite";
  const std::string check = "suite check " + quoted(suite) + " --rule ec8 --T1 0.8";
  // Three unscaled members may or may not end with warnings, so status 0 and 1 are both accepted.
  ASSERT_LE(kit("suite run " + quoted(scratch / "h.deck") + " --members 3 --out " + quoted(suite), scratch).status, 1);
  const Outcome first = kit(check, scratch);
  // The verdict is left open, since a failed check and a passing one each name a factor.
  ASSERT_LE(first.status, 1) << first.err;
  const double factor = printed_factor(first.out);
  ASSERT_GT(factor, 0.5) << first.out;
  // Eight significant digits at most, as printed.
  EXPECT_EQ(std::strtod(formatted("%.8g", factor).c_str(), nullptr), factor);
  struct Case {
    double factor;
    // The rows run in order on one suite: the printed factor passes, a millionth less fails, and
    // the printed factor passes again, so nothing of the failed scaling remains.
    int status;
  } cases[] = {{factor, 0}, {factor * (1 - 1e-6), 1}, {factor, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(formatted("%.17g", c.factor));
    // Seventeen significant digits bring a double back exactly, so the slightly smaller factor
    // reaches the program as it was computed.
    ASSERT_EQ(kit("suite scale " + quoted(suite) + " --factor " + formatted("%.17g", c.factor), scratch).status, 0);
    const Outcome again = kit(check, scratch);
    EXPECT_EQ(again.status, c.status) << again.out;
  }
  // A suite that passes names its least factor too, and it is the same.
  const Outcome passing = kit(check, scratch);
  // The suite now stands at the least factor, and the check must name that same number again, not
  // one relative to the scaling in force.
  EXPECT_NE(passing.out.find("the least factor that passes is " + formatted("%.8g", factor)), std::string::npos)
      << passing.out;
}

TEST(SuiteDelivery, APgaTargetInGIsNamedByRunAndMarkedInTheSuite) {
  Scratch scratch("pga-in-g");
  write_ec8_decks(scratch);
  std::string deck = read_file(scratch / "h.deck");
  // The 13 characters are the length of the text searched for. The new value is the old one in g,
  // as 2.820375 / 9.81 = 0.2875. If the generated deck no longer had this text, find would give
  // npos and replace would throw, so the test cannot go on with an unchanged deck.
  deck.replace(deck.find("0.01 2.820375"), 13, "0.01 0.2875");
  write_file(scratch / "g.deck", deck);
  // `run` names the warnings after the program's own standard error and
  // ends with status 1.
  const Outcome one = kit("run " + quoted(scratch / "g.deck") + " --out " + quoted(scratch / "run"), scratch);
  EXPECT_EQ(one.status, 1);
  // Equal warnings are gathered into one line with their count.
  EXPECT_NE(one.err.find("synthoseis-kit run: warning: 16 x WARNING (ADJUST_PGA): PGA adjustment loop exceeded 1000 "
                         "iterations."),
            std::string::npos)
      << one.err;
  // 1.7708 / 0.2875 = 6.159, so the final PGA lies 516 % above the target. An excess of this size
  // is what makes the message suggest a value in g.
  EXPECT_NE(one.err.find("synthoseis-kit run: warning: the final PGA 1.7708 m/s2 lies 516 % above PGA_TARGET 0.2875 "
                         "m/s2: PGA_TARGET looks written in g"),
            std::string::npos)
      << one.err;
  // The page of a run takes its name from the deck, here g.deck.
  EXPECT_NE(read_file(scratch / "run" / "g.html").find("lies 516 % above PGA_TARGET"), std::string::npos);

  const fs::path suite = scratch / "suite";
  const Outcome members = kit("suite run " + quoted(scratch / "g.deck") + " --members 1 --out " + quoted(suite), scratch);
  EXPECT_EQ(members.status, 1);
  // The 17 are the 16 of the adjustment loop and the one about the final PGA.
  EXPECT_NE(members.out.find("member-0000  seed 12345  17 warnings: 16 x WARNING (ADJUST_PGA)"), std::string::npos)
      << members.out;
  EXPECT_NE(members.out.find("1 done (1 with warnings)"), std::string::npos) << members.out;
  EXPECT_NE(members.err.find("1 of 1 motions have warnings (member-0000)"), std::string::npos) << members.err;
  // The verdict does not matter here; the check is made for the records it writes and because a
  // suite without one has no page.
  ASSERT_LE(kit("suite check " + quoted(suite) + " --rule mean --ratio 0.1", scratch).status, 1);
  const auto records = lines_of(read_file(suite / "check" / "records.csv"));
  // A header and a single member.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[0].ends_with(",warnings,warning text")) << records[0];
  // The warning text is quoted, so commas inside it do not split the column.
  EXPECT_NE(records[1].find(",17,\"16 x WARNING (ADJUST_PGA)"), std::string::npos) << records[1];
  ASSERT_EQ(kit("page " + quoted(suite) + " -o " + quoted(scratch / "suite.html"), scratch).status, 0);
  EXPECT_NE(read_file(scratch / "suite.html").find("class=\"warned\""), std::string::npos);
}

class SuiteSlips : public ::testing::Test {
 protected:
  // Both decks are written by the test and not by the program, so design.deck stands for a user's
  // own file that must not be replaced.
  SuiteSlips() : scratch_("slips") {
    write_file(scratch_ / "suite.deck", SuiteDeck{}.text());
    write_file(scratch_ / "design.deck", SuiteDeck{}.text());
  }
  fs::path suite() const { return scratch_ / "suite"; }
  Scratch scratch_;
};

TEST_F(SuiteSlips, EachIsCaughtWithItsStatusAndMessage) {
  ASSERT_LE(kit("suite run " + quoted(scratch_ / "suite.deck") + " --members 2 --out " + quoted(suite()), scratch_).status, 1);
  ASSERT_LE(kit("suite check " + quoted(suite()) + " --rule mean", scratch_).status, 1);
  const fs::path member = member_folder(suite(), 0);
  fs::create_directories(scratch_ / "mine");
  // This file has the very name that an export of member 0 writes, so the export has to notice
  // that it is not its own.
  write_file(scratch_ / "mine" / "member-0000.csv", "my own,table\n1,2\n");
  const std::string deck = read_file(scratch_ / "design.deck");
  const std::string s = quoted(suite());
  // The rows run in order and some lean on earlier ones. The file fine.csv is first made and later
  // replaced without --force, because the program wrote it. The export into "mine" is refused,
  // then forced, and after that goes through unforced, as the files there are now the program's
  // own. The factor 101.683 is 1.01683 as a percentage, which the warning offers.
  struct Case {
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {"suite scale " + s + " --factor 101.683", 1,
       "warning: the factor 101.683 lies outside 0.25 .. 4, far more than a suite's scaling needs (a percentage, for "
       "1.01683?); the motions are scaled by it"},
      {"suite scale " + s + " --factor 0.2", 1, "the factor 0.2 lies outside 0.25 .. 4"},
      {"suite scale " + s + " --factor 1", 0, ""},
      {"page " + s + " -o " + quoted(scratch_ / "design.deck"), 2,
       "synthoseis-kit page: " + (scratch_ / "design.deck").string() +
           " exists and is not a file synthoseis-kit wrote (or it was changed since): give --force to replace it"},
      {"target ec8 --type 1 --ground C --ag 0.25g -o " + quoted(scratch_ / "design.deck"), 2,
       "synthoseis-kit target: " + (scratch_ / "design.deck").string() + " exists and is not a file synthoseis-kit wrote"},
      {"export " + quoted(member) + " --to " + quoted(scratch_ / "mine"), 2,
       "member-0000.csv exists and is not a file synthoseis-kit wrote"},
      {"spectra " + quoted(member) + " --periods 20 --damping 0 1 -o " + quoted(scratch_ / "fine.csv"), 0, ""},
      {"spectra " + quoted(member) + " --periods 20 --damping 1.5", 2, "a damping ratio must lie from 0 to 1 (1.5)"},
      {"suite run " + quoted(scratch_ / "suite.deck") + " --members 2 --out " + s + " --T1 0.8", 2,
       "the options of a rule need the rule: --rule RULE"},
      {"suite export " + s + " --to " + quoted(scratch_ / "e") + " --first-tag 0", 2, "--first-tag"},
      // What the companion wrote it replaces; with --force anything.
      {"spectra " + quoted(member) + " --periods 20 -o " + quoted(scratch_ / "fine.csv"), 0, ""},
      {"export " + quoted(member) + " --to " + quoted(scratch_ / "mine") + " --force", 0, ""},
      {"export " + quoted(member) + " --to " + quoted(scratch_ / "mine"), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = kit(c.arguments, scratch_);
    EXPECT_EQ(outcome.status, c.status) << outcome.out << outcome.err;
    // An empty message is found in every text, so rows with "" test the status alone.
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
  EXPECT_EQ(read_file(scratch_ / "design.deck"), deck) << "the deck was written over";
  // This comes after the comparison above, since --force does replace the deck.
  EXPECT_EQ(kit("page " + s + " -o " + quoted(scratch_ / "design.deck") + " --force", scratch_).status, 0);
}

// The check files a page may be drawn from, and what it makes of files
// changed after the check wrote them.
class EditedChecks : public ::testing::Test {
 protected:
  EditedChecks() : scratch_("edited-checks") {
    write_file(scratch_ / "suite.deck", SuiteDeck{}.text());
    // A constructor cannot use ASSERT, which returns from the function, so a failed run is
    // recorded here and the test still starts.
    EXPECT_LE(kit("suite run " + quoted(scratch_ / "suite.deck") + " --members 2 --out " + quoted(suite()), scratch_).status, 1);
  }
  fs::path suite() const { return scratch_ / "suite"; }
  // The most recent check, whichever rule it was for; each rule also has a file of its own beside
  // it.
  fs::path last() const { return suite() / "check" / "last.json"; }
  Outcome page() { return kit("page " + quoted(suite()) + " -o " + quoted(scratch_ / "suite.html"), scratch_); }
  // The text sealed again, as a forger who knows the seal would.
  static std::string resealed(std::string text) {
    // The seal is the last entry and is the SHA-256 of the text without it, closing brace included
    // and newline left out. So {"a":1,"seal":"x"} is cut back to {"a":1}, that is hashed, and the
    // new seal is put in before the brace.
    text = text.substr(0, text.rfind(",\"seal\":")) + "}";
    return text.substr(0, text.size() - 1) + ",\"seal\":\"" + sha256_hex(text) + "\"}\n";
  }
  Scratch scratch_;
};

TEST_F(EditedChecks, ASealedCheckOfTheSuiteAsItIsIsDrawnAndNothingElseIs) {
  SuiteCheck check;
  CheckRequest request;
  request.rule = "mean";
  request.ratio = 1.5;
  // The check is made in this process, so its text can be altered and judged without going through
  // files.
  ASSERT_EQ(check_suite(suite(), request, check), "");
  const std::string text = check_json(check);
  const std::string now = suite_fingerprint(suite());
  // Starts as true, so that the expectation below shows the call itself clears it.
  bool stale = true;
  EXPECT_EQ(check_json_problem(text, now, stale), "");
  EXPECT_FALSE(stale);
  // The file is intact here and its seal holds, but it belongs to another state of the suite. The
  // stale flag tells this case from a damaged file.
  EXPECT_EQ(check_json_problem(text, std::string(64, '0'), stale), "the suite changed after the check");
  EXPECT_TRUE(stale);
  std::string flipped = text;
  // Both texts are 14 characters long, thanks to the space after true. The file stays valid JSON
  // of the same length, and just the seal can give the edit away.
  flipped.replace(flipped.find("\"passed\":false"), 14, "\"passed\":true ");
  const std::string changed = "it is not the file a check wrote (changed after it, cut short, or of an earlier version)";
  // The first three rows fail at the seal, whatever they contain. The others carry a matching seal
  // and so reach the checks of the content: a period of 0, or a list with its first number taken
  // out so that it is one shorter than the periods.
  struct Case {
    const char* what;
    std::string text;
    std::string problem;
  } cases[] = {
      {"a verdict edited", flipped, changed},
      {"cut short", text.substr(0, text.size() / 2), changed},
      {"empty", "", changed},
      {"resealed, a first period of 0", resealed(std::regex_replace(text, std::regex("\"periods\":\\[[0-9.e-]+"), "\"periods\":[0", std::regex_constants::format_first_only)),
       "its periods are not numbers above 0"},
      {"resealed, a short target",
       resealed(std::regex_replace(text, std::regex("\"target\":\\[[0-9.e-]+,"), "\"target\":[", std::regex_constants::format_first_only)),
       "a target is not on the periods"},
      {"resealed, a short member", resealed(std::regex_replace(text, std::regex("\"members\":\\[\\[[0-9.e-]+,"), "\"members\":[[", std::regex_constants::format_first_only)),
       "a member's spectrum is not on the periods"},
      {"resealed, no panels", resealed(std::regex_replace(text, std::regex("\"panels\":\\["), "\"panels\":[],\"x\":[")), "its panels are missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(check_json_problem(c.text, now, stale), c.problem);
  }
}

TEST_F(EditedChecks, APageIsDrawnOnlyFromAVerdictTheCheckMade) {
  // Both checks are meant to fail, so an edited verdict of "passed" would be seen on the page. The
  // order counts: the rule mean comes last, and last.json then holds its check.
  ASSERT_EQ(kit("suite check " + quoted(suite()) + " --rule single", scratch_).status, 1);
  ASSERT_EQ(kit("suite check " + quoted(suite()) + " --rule mean --ratio 1.5", scratch_).status, 1);
  const std::string text = read_file(last());
  std::string flipped = text;
  // The same edit as in the test above, with the length kept by a space.
  flipped.replace(flipped.find("\"passed\":false"), 14, "\"passed\":true ");
  // A file that fails its test but still holds a readable request leads to a new check, and the
  // page then shows the true verdict with status 0. Where the request cannot be read, as in the
  // last two rows, there is nothing to repeat, so the page is refused with status 2 and the user
  // is told what to run.
  struct Case {
    const char* what;
    std::string text;
    int status;
    std::string says;
  } cases[] = {
      {"as the check wrote it", text, 0, "id=\"rule-mean\">mean: FAIL"},
      {"a verdict edited: the check is made again", flipped, 0, "id=\"rule-mean\">mean: FAIL"},
      {"resealed with a first period of 0: made again",
       resealed(std::regex_replace(text, std::regex("\"periods\":\\[[0-9.e-]+"), "\"periods\":[0", std::regex_constants::format_first_only)), 0,
       "id=\"rule-mean\">mean: FAIL"},
      {"cut short: no request to make it with", text.substr(0, text.size() / 2), 2,
       "the check must be made again: synthoseis-kit suite check"},
      {"not JSON", "{]", 2, "the check must be made again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each row, so no row depends on what the page command made of the file
    // before it.
    write_file(last(), c.text);
    // A page left by the row before would otherwise pass for the result of this one.
    fs::remove(scratch_ / "suite.html");
    const Outcome outcome = page();
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    // A refusal draws no page, so its words are looked for on standard error.
    const std::string shown = c.status == 0 ? read_file(scratch_ / "suite.html") : outcome.err;
    EXPECT_NE(shown.find(c.says), std::string::npos) << outcome.err;
    // Every rule checked is on the page, the other one's file checked too.
    if (c.status == 0) {
      EXPECT_NE(shown.find("id=\"rule-single\">single: "), std::string::npos);
    }
  }
  // The other rule's file edited: made again too.
  write_file(last(), text);
  // Now last.json is sound again and the edit is in the file of the rule single, which shows that
  // the page tests each rule's file and not merely the latest.
  std::string single = read_file(suite() / "check" / "single.json");
  single.replace(single.find("\"passed\":false"), 14, "\"passed\":true ");
  write_file(suite() / "check" / "single.json", single);
  ASSERT_EQ(page().status, 0);
  // The edited file says passed, so FAIL can come only from a check made again.
  EXPECT_NE(read_file(scratch_ / "suite.html").find("id=\"rule-single\">single: FAIL"), std::string::npos);
}

TEST(SuiteInterrupted, SaysHowManyMotionsAreDoneAndThatTheSameCommandResumes) {
  Scratch scratch("interrupted");
  write_file(scratch / "suite.deck", SuiteDeck{}.text());
  // With 400 members and one job the run is far from done when the signal comes, and the members
  // are made one after another.
  const std::string command = "'" + std::string(SYNTHOSEIS_KIT_PROGRAM) + "' suite run " + quoted(scratch / "suite.deck") +
                              " --members 400 --jobs 1 --out " + quoted(scratch / "suite");
  // The shell starts the run in the background, waits for the folder of the second member to
  // appear, sends SIGTERM and prints the status that wait returns. Waiting for a folder, not for a
  // fixed time, makes the stop come after work has begun on a slow or a fast machine alike.
  const Outcome stopped = run(command + " & pid=$!; while [ ! -d " + quoted(scratch / "suite" / "members" / "member-0001") +
                                  " ]; do sleep 0.02; done; kill -TERM $pid; wait $pid; echo \"status $?\"",
                              scratch);
  // A shell reports death by a signal as 128 plus its number: SIGTERM is 15, so 143.
  EXPECT_NE(stopped.out.find("status 143"), std::string::npos) << stopped.out << stopped.err;
  std::smatch match;
  // An assertion, because the two numbers it captures are read below.
  ASSERT_TRUE(std::regex_search(stopped.err, match,
                                std::regex("synthoseis-kit suite run: interrupted \\(Terminated\\): ([0-9]+) of 400 motions "
                                           "are done; the same command again runs the ([0-9]+) left, and keeps what is done")))
      << stopped.err;
  const int done = std::stoi(match[1].str());
  // The motions done and those left must add up to all 400, however far the run came.
  EXPECT_EQ(std::stoi(match[2].str()), 400 - done);
  // Nothing half-made is left behind, and the done members are kept.
  int folders = 0;
  for (const auto& entry : fs::directory_iterator(scratch / "suite" / "members")) {
    // A folder still being made carries ".partial." in its name, so none may remain after the
    // interruption.
    EXPECT_EQ(entry.path().filename().string().find(".partial."), std::string::npos) << entry.path();
    ++folders;
  }
  // The number in the message is held against the folders on disk, so a member counted but not
  // kept, or kept but not counted, fails here.
  EXPECT_EQ(folders, done);
}

}  // namespace
