// Suites of recorded motions: their sets by the files' names or by a
// table, their members made as ordinary member folders, and the check,
// scale and page of a suite taking them; a matched pair of RSN175 judged by
// ASCE/SEI 7-16's criterion for matched motions.
#include "kit/suite/suite_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "kit/suite/suite_folder.h"
#include "suite_support.h"

namespace {

using namespace kit_test;
namespace sk = synthoseis::kit;

// The path ends in a slash, so a file's name can be appended to it directly. The commands below
// put the joined path in single quotes, which keeps it one argument if the data folder's path has
// a space.
const std::string kRecords = std::string(SYNTHOSEIS_TEST_DATA_DIR) + "/data/records/";

// A target from 0.05 s to 3 s that matches in a moment: one state of
// Phase 2 at 11 periods.
std::string quick_deck() {
  SmallDeck deck;
  deck.states = "1 0.5";
  deck.points = "0.05 8.0\n0.5 8.0\n3.0 2.0";
  std::string text = deck.text();
  // The periods are widened to 3 s, where the last target point stands, so that a check over 0.05
  // to 3 s lies wholly on the grid. The two lines sought must stand in SmallDeck's text exactly
  // like this: if they don't, find returns npos and replace throws std::out_of_range.
  const std::string range = "periods\n0.05 2.0";
  text.replace(text.find(range), range.size(), "periods\n0.05 3.0");
  return text;
}

// Keeps the set's own order of files, so a comparison with the result proves the order of the
// components as well as the names. The folders are dropped, and the expected lists need not spell
// the scratch folder's path.
std::vector<std::string> names_of(const sk::RecordSetFiles& set) {
  std::vector<std::string> names;
  for (const sk::RecordFile& file : set.files) names.push_back(fs::path(file.path).filename().string());
  return names;
}

TEST(RecordSets, ByTheFilesNames) {
  Scratch scratch("record-sets");
  fs::create_directories(scratch / "records");
  // The files are written empty, which shows that the grouping needs their names and not their
  // contents. They are written out of order (H2 before H1, UP before 090), so the sorted sets
  // expected below can't come from the order of writing.
  for (const char* name : {"SITE-A_H2.txt", "SITE-A_H1.txt", "SITE-A_V.txt", "RSN99_X-UP.AT2", "RSN99_X-090.AT2",
                           "RSN99_X-360.AT2", "RSN7_Y.AT2", "lone.csv", "README.md"}) {
    write_file(scratch / "records" / name, "");
  }
  std::vector<sk::RecordSetFiles> sets;
  // The return value is the reason for a refusal, and an empty string means success; the sets come
  // back through the second argument.
  ASSERT_EQ(sk::sets_by_naming({(scratch / "records").string()}, sets), "");
  // Eight of the nine files are records: three of RSN99, three of SITE-A, one of RSN7 and
  // lone.csv, hence four sets.
  ASSERT_EQ(sets.size(), 4u);
  // A folder's files in the order of their names; README.md is no record.
  EXPECT_EQ(sets[0].name, "RSN7");
  EXPECT_EQ(names_of(sets[0]), (std::vector<std::string>{"RSN7_Y.AT2"}));
  EXPECT_EQ(sets[1].name, "RSN99");
  // The two numbered names come before UP, in line with the order H1, H2, V that SITE-A's files
  // spell out.
  EXPECT_EQ(names_of(sets[1]), (std::vector<std::string>{"RSN99_X-090.AT2", "RSN99_X-360.AT2", "RSN99_X-UP.AT2"}));
  EXPECT_EQ(sets[2].name, "SITE-A");
  EXPECT_EQ(names_of(sets[2]), (std::vector<std::string>{"SITE-A_H1.txt", "SITE-A_H2.txt", "SITE-A_V.txt"}));
  // A name without a component's ending makes a set of its own, called by the name without its
  // extension. It comes last because a small letter sorts after the capitals.
  EXPECT_EQ(sets[3].name, "lone");

  // A hyphen and an underscore both part the set's name from the component, so B-H1 and B_H1 claim
  // the same place. The refusal names the second file given, the one that finds the place taken.
  std::vector<sk::RecordSetFiles> twice;
  write_file(scratch / "B-H1.txt", "");
  write_file(scratch / "B_H1.txt", "");
  EXPECT_EQ(sk::sets_by_naming({(scratch / "B-H1.txt").string(), (scratch / "B_H1.txt").string()}, twice),
            (scratch / "B_H1.txt").string() + ": the set B has two files of its component H1");
}

TEST(RecordSets, ByATableWithEachFilesComponentUnitAndStep) {
  Scratch scratch("record-table");
  // The table has what a reader of such files can stumble on: a quoted field with a comma in it, a
  // blank line between rows, empty optional fields, and the H2 row of a set before its H1 row.
  write_file(scratch / "sets.csv",
             "set,component,file,unit,record component\n"
             "one,H2,b.AT2,,\n"
             "one,H1,\"a, first.AT2\",,\n"
             "\n"
             "two,H1,/abs/c.bbp,cm/s2,NS\n");
  std::vector<sk::RecordSetFiles> sets;
  ASSERT_EQ(sk::sets_from_table(scratch / "sets.csv", sets), "");
  ASSERT_EQ(sets.size(), 2u);
  // H1 comes first although its row is the second one: files are ordered by component and not by
  // row. A relative path is taken from the table's folder, while an absolute one, as in the set
  // two, stays as written.
  EXPECT_EQ(sets[0].files[0].path, (scratch / "a, first.AT2").string());
  EXPECT_EQ(sets[0].files[1].path, (scratch / "b.AT2").string());
  EXPECT_EQ(sets[1].files[0].path, "/abs/c.bbp");
  EXPECT_EQ(sets[1].files[0].unit, "cm/s2");
  // The file's component field holds the column "record component", here NS, the component to read
  // within the file. It is not the set's own component H1.
  EXPECT_EQ(sets[1].files[0].component, "NS");

  const struct {
    const char* name;
    const char* table;
    const char* refusal;
  } cases[] = {
      {"no header", "one,H1,a.AT2\n", ":1: the header row must begin set,component,file"},
      {"unknown column", "set,component,file,gain\n", ":1: the column \"gain\" is none of record component, unit and dt"},
      {"unknown component", "set,component,file\none,H3,a.AT2\n", ":2: the component \"H3\" is none of H1, H2, V"},
      {"a field short", "set,component,file,dt\none,H1,a.AT2\n", ":2: 3 fields; the header row has 4"},
      {"a bad step", "set,component,file,dt\none,H1,a.AT2,0\n", ":2: the dt \"0\" is not a positive time step"},
      {"twice", "set,component,file\none,H1,a.AT2\none,H1,b.AT2\n", ":3: the set one has its component H1 twice"},
      {"no H1", "set,component,file\none,H2,a.AT2\n", " the set one needs H1"},
      {"no records", "set,component,file\n", " the table lists no record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(scratch / "bad.csv", c.table);
    std::vector<sk::RecordSetFiles> refused;
    const std::string reason = sk::sets_from_table(scratch / "bad.csv", refused);
    EXPECT_NE(reason.find(c.refusal), std::string::npos) << reason;
  }
}

TEST(RecordSuite, MembersAreOrdinaryMembersThatCheckScaleAndPageTake) {
  Scratch scratch("record-suite");
  write_file(scratch / "site.deck", quick_deck());
  const std::string suite = (scratch / "suite").string();
  // Four files make two sets of two horizontals by their names alone. The same string is used
  // again below, unchanged, so the second call differs from the first just in what it finds in the
  // folder.
  const std::string make = "suite from-records '" + kRecords + "RSN175_IMPVALL.H_H-E12140.AT2' '" + kRecords +
                           "RSN175_IMPVALL.H_H-E12230.AT2' '" + kRecords + "RSN8883_14383980_13849090.AT2' '" +
                           kRecords + "RSN8883_14383980_13849360.AT2' --target '" + (scratch / "site.deck").string() +
                           "' --out '" + suite + "' --match --jobs 2";
  const Outcome made = kit(make, scratch);
  ASSERT_EQ(made.status, 0) << made.err;
  // Members are numbered from 0 in the order of the sets, so RSN8883 is member-0001 and its second
  // file is h2. The text is compared up to the difference, whose value is left open.
  EXPECT_NE(made.out.find("member-0001/h2: RSN8883_14383980_13849360.AT2: matched, equivalence difference "),
            std::string::npos)
      << made.out;
  EXPECT_NE(made.out.find("Suite " + suite + ": 2 sets of records, matched"), std::string::npos);

  const sk::SuiteFolder folder(suite);
  sk::SuiteDescription description;
  ASSERT_EQ(folder.load(description), "");
  EXPECT_EQ(description.records, "matched");
  EXPECT_EQ(description.record_sets, (std::vector<std::string>{"RSN175", "RSN8883"}));
  EXPECT_EQ(description.components, 2);
  // Each index must give a status before its outcome can be read; the ASSERT stops the test there,
  // since the next line dereferences it.
  for (std::int64_t i = 0; i < description.runs(); ++i) {
    const auto status = folder.complete_member(i);
    ASSERT_TRUE(status) << i;
    EXPECT_EQ(status->outcome, sk::MemberStatus::Outcome::done);
  }
  // The motion's file is named after the member and component, not after the record it came from.
  EXPECT_TRUE(fs::exists(member_folder(suite, 1) / "h2" / "member-0001-h2.AT2"));

  // Made again: every member is kept, nothing is run.
  const Outcome again = kit(make, scratch);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("member-0000/h1: RSN175_IMPVALL.H_H-E12140.AT2: complete, kept"), std::string::npos);

  // The check of a pair from records, ASCE/SEI 7-16 for matched motions.
  const Outcome checked = kit("suite check '" + suite + "' --rule asce7-16 --matched --period-range 0.05 3", scratch);
  // Status 1 means that the suite was judged and failed, here because 2 sets are fewer than 11. A
  // suite that can't be judged at all gives status 2, as the tests further down show.
  EXPECT_EQ(checked.status, 1) << checked.err;
  EXPECT_NE(checked.out.find("FAIL     at least 11 sets [ASCE/SEI 7-16 16.2.2]"), std::string::npos) << checked.out;
  // The 1.1 comes from --matched; without that option the same rule asks for 0.9 x target under
  // another clause.
  EXPECT_NE(checked.out.find("mean maximum-direction (RotD100) spectrum >= 1.1 x target from 0.05 to 3 s, matched "
                             "motions [ASCE/SEI 7-16 16.2.3.3]"),
            std::string::npos)
      << checked.out;
  const std::string records = read_file(scratch / "suite" / "check" / "records.csv");
  EXPECT_NE(records.find(",scale factor,files,warnings,warning text,record\n"), std::string::npos) << records.substr(0, 200);
  // The record's text has commas of its own, so the whole field stands in quotes in the CSV file.
  EXPECT_NE(records.find(",members/member-0000/h2,0,,\"RSN175_IMPVALL.H_H-E12230.AT2 (Imperial Valley-06, El Centro "
                         "Array #12, 230), matched\"\n"),
            std::string::npos)
      << records;
  // Ec8's note on the envelope's stationary part is no record's.
  const Outcome ec8 = kit("suite check '" + suite + "' --rule ec8 --T1 0.5", scratch);
  EXPECT_EQ(ec8.out.find("stationary part of the envelope"), std::string::npos) << ec8.out;

  // The scaled motions are written beside the member's own, in a folder "scaled". The check, the
  // page and the export that follow work on this scaled suite, so the order of these calls
  // matters.
  ASSERT_EQ(kit("suite scale '" + suite + "' --factor 1.25", scratch).status, 0);
  EXPECT_TRUE(fs::exists(member_folder(suite, 0) / "h1" / "scaled" / "member-0000-h1.AT2"));
  const Outcome scaled = kit("suite check '" + suite + "' --rule asce7-16 --matched --period-range 0.05 3", scratch);
  EXPECT_NE(scaled.out.find("Every motion scaled by 1.25"), std::string::npos) << scaled.out;
  const Outcome page = kit("page '" + suite + "' -o '" + (scratch / "suite.html").string() + "'", scratch);
  ASSERT_EQ(page.status, 0) << page.err;
  const std::string html = read_file(scratch / "suite.html");
  // The text sought in the page must be escaped as HTML: an apostrophe is &#39; and an ampersand
  // &amp;, as in the next expectations.
  EXPECT_NE(html.find("recorded motions matched (the table of records names them)"), std::string::npos);
  // The pairs' panel named for many sets in good English.
  EXPECT_NE(html.find("<h3>Sets&#39; RotD100 (maximum direction)</h3>"), std::string::npos);
  EXPECT_NE(html.find("Mean of the 2 sets&#39; RotD100 (maximum direction)<"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"source\">RSN8883_14383980_13849090.AT2 (14383980, Anaheim - Lakeview &amp; "
                      "Riverdale, 90), matched</td>"),
            std::string::npos);
  // The suite exported whole: a record has no seed, and the OpenSees file
  // names it.
  const Outcome whole = kit("suite export '" + suite + "' --to '" + (scratch / "whole").string() + "'", scratch);
  ASSERT_EQ(whole.status, 0) << whole.err;
  // The empty field after H1 is the seed's, and 1.25 is the factor of the scaling above.
  EXPECT_NE(read_file(scratch / "whole" / "manifest.csv").find("\n0,H1,,members/member-0000/h1,1.25,set-00-H1.AT2,"),
            std::string::npos)
      << read_file(scratch / "whole" / "manifest.csv").substr(0, 300);
  EXPECT_NE(read_file(scratch / "whole" / "set-00.tcl").find("set-00-H2.acc.txt, record RSN175_IMPVALL.H_H-E12230.AT2, matched"),
            std::string::npos);
  // A member's folder is a run folder: export takes it.
  const Outcome exported = kit("export '" + (member_folder(suite, 1) / "h1").string() + "' --to '" +
                                   (scratch / "x").string() + "' --formats json",
                               scratch);
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_TRUE(fs::exists(scratch / "x" / "member-0001-h1.json"));
}

// A member made from a record is proved as every member is: a sample of
// its motion changed makes it incomplete (made again, never judged), and a
// suite.deck that is not the target its records ran on is refused.
TEST(RecordSuite, AChangedMemberOrSuiteDeckIsNeverJudged) {
  Scratch scratch("record-suite-proof");
  write_file(scratch / "site.deck", quick_deck());
  const std::string suite = (scratch / "suite").string();
  const std::string make = "suite from-records '" + kRecords + "RSN175_IMPVALL.H_H-E12140.AT2' '" + kRecords +
                           "RSN175_IMPVALL.H_H-E12230.AT2' --target '" + (scratch / "site.deck").string() +
                           "' --out '" + suite + "' --scale";
  ASSERT_EQ(kit(make, scratch).status, 0);
  // A ratio of 0.1 is low enough for the unchanged pair to pass. The failures below then come from
  // the changed files and not from the spectra.
  const std::string check = "suite check '" + suite + "' --rule mean --ratio 0.1";
  ASSERT_EQ(kit(check, scratch).status, 0);

  const fs::path run_json = member_folder(suite, 0) / "h1" / "run.json";
  std::string text = read_file(run_json);
  // The search for a digit starts at the key "acceleration", so that a sample is changed and not
  // some number before it. A digit from 1 to 9 goes up by one, and a 9 goes down to 8: the text
  // keeps its length and stays valid JSON, so that a check of the form alone would not notice.
  std::size_t digit = text.find("\"acceleration\"");
  ASSERT_NE(digit, std::string::npos);
  digit = text.find_first_of("123456789", digit);
  text[digit] = text[digit] == '9' ? '8' : static_cast<char>(text[digit] + 1);
  write_file(run_json, text);
  const Outcome changed = kit(check, scratch);
  EXPECT_EQ(changed.status, 2);
  // Just h1 is named, 1 of 2, because the other component's file is untouched.
  EXPECT_EQ(changed.err, "synthoseis-kit suite check: members not complete: 1 of 2: member-0000/h1 (run.json is not "
                         "the file its run wrote)\n");
  // The same command repairs the suite: it makes h1 again and keeps h2, and the check passes once
  // more.
  const Outcome remade = kit(make, scratch);
  ASSERT_EQ(remade.status, 0) << remade.err;
  EXPECT_NE(remade.out.find("member-0000/h1: RSN175_IMPVALL.H_H-E12140.AT2: as recorded"), std::string::npos);
  EXPECT_NE(remade.out.find("member-0000/h2: RSN175_IMPVALL.H_H-E12230.AT2: complete, kept"), std::string::npos);
  ASSERT_EQ(kit(check, scratch).status, 0);

  std::string deck = read_file(fs::path(suite) / "suite.deck");
  // The last target point goes from 2.0 to 1.6, which would make the target easier to meet. The 7
  // is the length of "3.0 2.0"; that text must be in the deck, or replace throws.
  deck.replace(deck.find("3.0 2.0"), 7, "3.0 1.6");
  write_file(fs::path(suite) / "suite.deck", deck);
  const Outcome lowered = kit(check, scratch);
  EXPECT_EQ(lowered.status, 2);
  EXPECT_EQ(lowered.err, "synthoseis-kit suite check: member-0000/h1: its target deck is not the suite's (suite.deck)\n");
}

TEST(RecordSuite, IsNotRunFromSeedsAndRefusesSetsItCannotMake) {
  Scratch scratch("record-suite-refusals");
  write_file(scratch / "site.deck", quick_deck());
  const std::string deck = (scratch / "site.deck").string();
  const std::string suite = (scratch / "suite").string();
  // This suite of one component must exist first, since the first three cases are refused because
  // of what its folder holds. The other cases name a folder x that isn't there.
  ASSERT_EQ(kit("suite from-records '" + kRecords + "RSN1546_CHICHI_TCU122-N.AT2' --target '" + deck + "' --out '" +
                    suite + "' --scale",
                scratch)
                .status,
            0);
  const struct {
    const char* name;
    std::string arguments;
    const char* message;
  } cases[] = {
      {"run from seeds", "suite run '" + deck + "' --members 2 --out '" + suite + "'",
       "holds a suite of records (as recorded), made by suite from-records; its members are not run from seeds"},
      {"one member from a seed", "suite member '" + suite + "' --index 0", "is a suite of records (as recorded)"},
      {"another suite of records in the folder",
       "suite from-records '" + kRecords + "RSN175_IMPVALL.H_H-E12140.AT2' --target '" + deck + "' --out '" + suite +
           "' --scale",
       "holds a suite of records (as recorded)"},
      {"sets of one and of two", "suite from-records '" + kRecords + "RSN1546_CHICHI_TCU122-N.AT2' '" + kRecords +
                                     "RSN175_IMPVALL.H_H-E12140.AT2' '" + kRecords + "RSN175_IMPVALL.H_H-E12230.AT2' " +
                                     "--target '" + deck + "' --out '" + (scratch / "x").string() + "' --match",
       "the sets hold different numbers of components (RSN1546: 1, RSN175: 2)"},
      {"neither match nor scale", "suite from-records '" + kRecords + "RSN1546_CHICHI_TCU122-N.AT2' --target '" + deck +
                                      "' --out '" + (scratch / "x").string() + "'",
       "give one of --match and --scale"},
      {"records and a table", "suite from-records '" + kRecords + "RSN1546_CHICHI_TCU122-N.AT2' --sets t.csv --target '" +
                                  deck + "' --out '" + (scratch / "x").string() + "' --scale",
       "give the records (files or folders) or a table of sets (--sets), one of them"},
      {"three components without the vertical's target",
       "suite from-records '" + kRecords + "accel_ts.bbp' --unit cm/s2 --target '" + deck + "' --out '" +
           (scratch / "x").string() + "' --scale",
       "sets of three components need the vertical component's target: --vertical-target VDECK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = kit(c.arguments, scratch);
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    // One newline means that the refusal is a single line, with no usage text or second error
    // after it.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  }
  // Looked at after all the cases: a refused command must not leave an output folder behind, not
  // even an empty one.
  EXPECT_FALSE(fs::exists(scratch / "x"));
}

}  // namespace
