// `synthoseis-kit match` from outside the process: a record matched into a
// run folder that every command of a run takes, a set with its pair
// spectra, the units of the record made the deck's, and every refusal one
// line with status 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "kit/kit_runs.h"

namespace {

using namespace kit_test;

const std::string kRecords = std::string(SYNTHOSEIS_TEST_DATA_DIR) + "/data/records/";

std::string record(const std::string& name) { return "'" + kRecords + name + "'"; }

// The small deck with its periods from `shortest` to 3 s: Housner's band
// inside them.
std::string with_periods(SmallDeck deck, const std::string& shortest) {
  deck.points = shortest + " 8.0\n0.5 8.0\n3.0 2.0";
  std::string text = deck.text();
  const std::string range = "periods\n0.05 2.0";
  text.replace(text.find(range), range.size(), "periods\n" + shortest + " 3.0");
  return text;
}

// A target from 0.05 s to 3 s that matches in a moment: one state of
// Phase 2.
std::string quick_deck() {
  SmallDeck deck;
  deck.states = "1 0.5";
  return with_periods(deck, "0.05");
}

TEST(MatchCommand, ARecordBecomesARunFolderThatExportAndPageTake) {
  Scratch scratch("match-one");
  write_file(scratch / "site.deck", quick_deck());
  const Outcome matched = kit("match " + record("A-CAT090.AT2.smc") + " --target '" + (scratch / "site.deck").string() +
                                  "' --out '" + (scratch / "out").string() + "'",
                              scratch);
  ASSERT_EQ(matched.status, 0) << matched.err;
  EXPECT_TRUE(matched.out.starts_with("matched A-CAT090.AT2.smc to site.deck\n")) << matched.out;
  for (const char* line : {"  seed: the record in cm/s2 (1 cm/s2 = 0.01 m/s2), baseline-corrected and scaled by ",
                           "  equivalence difference [%]", "  largest deviation from target [%]", "  PGA [m/s2]",
                           "  end displacement [m]"}) {
    EXPECT_NE(matched.out.find(line), std::string::npos) << line;
  }
  for (const char* file : {"report.txt", "run.json", "A-CAT090.AT2-matched.AT2", "A-CAT090.AT2-matched.html",
                           "A-CAT090.AT2-matched.csv"}) {
    EXPECT_TRUE(fs::exists(scratch / "out" / file)) << file;
  }
  const nlohmann::json run = nlohmann::json::parse(read_file(scratch / "out" / "run.json"));
  EXPECT_EQ(run["source"], "recorded motion");
  EXPECT_EQ(run["record"]["origin"]["unit"], "cm/s2");
  EXPECT_EQ(run["record"]["origin"]["unit_factor"], 0.01);
  EXPECT_EQ(run["record"]["origin"]["samples"], 1646);
  EXPECT_EQ(run["record"]["target_deck"]["file"], "site.deck");
  EXPECT_TRUE(run["record"]["matched"]);
  EXPECT_EQ(run["time_step"], 0.02);
  // The AT2 keeps the record's own line 2 and says it was matched.
  const std::string at2 = read_file(scratch / "out" / "A-CAT090.AT2-matched.AT2");
  EXPECT_NE(at2.find(", matched to KIT TEST DECK (synthoseis-kit "), std::string::npos) << at2.substr(0, 300);

  const Outcome exported = kit("export '" + (scratch / "out").string() + "' --to '" + (scratch / "x").string() +
                                   "' --formats two-column",
                               scratch);
  ASSERT_EQ(exported.status, 0) << exported.err;
  // Named as match names it, and said to be a record matched.
  EXPECT_TRUE(read_file(scratch / "x" / "A-CAT090.AT2-matched.time-acc.txt").find("recorded motion A-CAT090.AT2.smc matched to "
                                                                  "the deck's target, full precision") != std::string::npos);
  const Outcome page = kit("page '" + (scratch / "out").string() + "' -o '" + (scratch / "p.html").string() + "'", scratch);
  ASSERT_EQ(page.status, 0) << page.err;
  const std::string html = read_file(scratch / "p.html");
  for (const char* part : {"Recorded motion A-CAT090.AT2.smc", "What matching changed", "Seed (the record scaled)",
                           "over the seed, the record scaled (grey)"}) {
    EXPECT_NE(html.find(part), std::string::npos) << part;
  }
}

TEST(MatchCommand, ASetHasAFolderPerComponentAndItsPairSpectra) {
  Scratch scratch("match-pair");
  write_file(scratch / "site.deck", quick_deck());
  const Outcome matched = kit("match " + record("RSN175_IMPVALL.H_H-E12140.AT2") + " " +
                                  record("RSN175_IMPVALL.H_H-E12230.AT2") + " --target '" +
                                  (scratch / "site.deck").string() + "' --out '" + (scratch / "pair").string() +
                                  "' --formats json --no-page",
                              scratch);
  ASSERT_EQ(matched.status, 0) << matched.err;
  EXPECT_EQ(matched.err, "synthoseis-kit match: note: RSN175_IMPVALL.H_H-E12230.AT2 ends 4 samples (0.02 s) before "
                         "the longest component of its set: zeros after its end, the ground at rest\n");
  EXPECT_NE(matched.out.find("H1: matched RSN175_IMPVALL.H_H-E12140.AT2"), std::string::npos);
  EXPECT_NE(matched.out.find("H2: matched RSN175_IMPVALL.H_H-E12230.AT2"), std::string::npos);
  EXPECT_NE(matched.out.find("Pair H1 H2: matched RotD100 against 1.1 x target (ASCE/SEI 7-16 16.2.3.3, matched "
                             "motions) over the deck's 11 periods: least ratio "),
            std::string::npos)
      << matched.out;
  for (const char* file : {"h1/run.json", "h2/run.json", "h2/RSN175_IMPVALL.H_H-E12230-matched.json", "pairs.csv"}) {
    EXPECT_TRUE(fs::exists(scratch / "pair" / file)) << file;
  }
  const nlohmann::json h2 = nlohmann::json::parse(read_file(scratch / "pair" / "h2" / "run.json"));
  EXPECT_EQ(h2["samples"], 7814);
  const std::string pairs = read_file(scratch / "pair" / "pairs.csv");
  EXPECT_TRUE(pairs.starts_with("period [s],target PSA [m/s2],1.1 x target [m/s2],seed RotD50 [m/s2],seed RotD100 "
                                "[m/s2],matched RotD50 [m/s2],matched RotD100 [m/s2],matched GM [m/s2],matched SRSS "
                                "[m/s2]\n0.05,"));
  EXPECT_EQ(std::count(pairs.begin(), pairs.end(), '\n'), 12);
}

struct RefusalCase {
  const char* name;
  std::string arguments;  // DECK, SCRATCH are replaced
  std::string message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class MatchRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(MatchRefusal, IsOneLineWithStatus2AndNoFolder) {
  const RefusalCase& c = GetParam();
  Scratch scratch(c.name);
  write_file(scratch / "site.deck", quick_deck());
  SmallDeck yards;
  yards.unit = "yd";
  write_file(scratch / "yards.deck", yards.text());
  write_file(scratch / "fine.deck", with_periods(SmallDeck(), "0.02"));
  std::string arguments = c.arguments;
  for (const auto& [word, value] : {std::pair<std::string, std::string>{"DECK", (scratch / "site.deck").string()},
                                    {"SCRATCH", scratch.path().string()}}) {
    for (std::size_t at = arguments.find(word); at != std::string::npos; at = arguments.find(word, at + value.size())) {
      arguments.replace(at, word.size(), value);
    }
  }
  const Outcome outcome = kit(arguments + " --out '" + (scratch / "out").string() + "'", scratch);
  EXPECT_EQ(outcome.status, 2) << outcome.err;
  EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_FALSE(fs::exists(scratch / "out"));
}

const std::string kE12140 = record("RSN175_IMPVALL.H_H-E12140.AT2");

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchRefusal,
    ::testing::Values(
        RefusalCase{"no_such_deck", "match " + kE12140 + " --target SCRATCH/none.deck", "none.deck"},
        RefusalCase{"a_vertical_without_its_target",
                    "match " + kE12140 + " " + kE12140 + " " + kE12140 + " --target DECK",
                    "a vertical component V needs its own target: --vertical-target VDECK"},
        RefusalCase{"a_vertical_target_without_a_vertical",
                    "match " + kE12140 + " --target DECK --vertical-target DECK",
                    "--vertical-target belongs to a set of three components"},
        RefusalCase{"three_components_of_one_file", "match " + record("accel_ts.bbp") + " --unit cm/s2 --target DECK",
                    "a vertical component V needs its own target"},
        RefusalCase{"a_step_too_coarse", "match " + record("KNG007_EW_Y.txt") + " --target SCRATCH/fine.deck",
                    "KNG007_EW_Y.txt: its time step 0.02 s is coarser than the target's shortest period 0.02 s needs: "
                    "at most 0.01 s"},
        RefusalCase{"a_unit_the_deck_cannot_take", "match " + record("A-CAT090.AT2.smc") + " --target SCRATCH/yards.deck",
                    "the deck's length unit \"yd\" is none of m, cm, mm, ft or in: a record in cm/s2 cannot be converted"},
        RefusalCase{"components_of_two_steps", "match " + kE12140 + " " + record("A-CAT090.AT2.smc") + " --target DECK",
                    "its time step 0.02 s is not that of"},
        RefusalCase{"a_resample_of_zero", "match " + kE12140 + " --target DECK --resample 0",
                    "--resample must be a positive time step"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
