// The commands on recorded motions from outside the process: `spectra` and
// `measures` of records, told apart from a run's inputs; every refusal one
// line naming its cause, with status 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "kit/kit_runs.h"

namespace {

using namespace kit_test;

const std::string kRecords = std::string(SYNTHOSEIS_TEST_DATA_DIR) + "/data/records/";

std::string record(const std::string& name) { return "'" + kRecords + name + "'"; }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(RecordCommands, SpectraAndMeasuresOfRecordsAndOfARunAreToldApart) {
  Scratch scratch("records-apart");
  write_file(scratch / "site.deck", SmallDeck().text());
  // A deck is still a run's input; a two-column text file is a record.
  const Outcome run = kit("spectra '" + (scratch / "site.deck").string() + "' --periods 12", scratch);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("period [s],frequency [Hz],target PSA [m/s2]")) << run.out.substr(0, 80);
  const Outcome text = kit("spectra " + record("KNG007_EW_Y.txt") + " --periods 0.1,1.0,2.5", scratch);
  ASSERT_EQ(text.status, 0) << text.err;
  const auto rows = lines_of(text.out);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], "period [s],frequency [Hz],PSA KNG007_EW_Y.txt 5% [g],PSV KNG007_EW_Y.txt 5% [m/s]");
  EXPECT_TRUE(rows[1].starts_with("0.1,10,")) << rows[1];

  // Three components of one file: each one's spectrum and the pair spectra
  // of the first two, at 100 per decade over 0.01-10 s by default.
  const Outcome bbp = kit("spectra " + record("accel_ts.bbp") + " --unit cm/s2 --damping 0.05,0.02", scratch);
  ASSERT_EQ(bbp.status, 0) << bbp.err;
  const auto bbp_rows = lines_of(bbp.out);
  ASSERT_EQ(bbp_rows.size(), 302u);
  EXPECT_EQ(std::count(bbp_rows[0].begin(), bbp_rows[0].end(), ','), 2 + 2 * (6 + 4) - 1);
  EXPECT_NE(bbp_rows[0].find("RotD100 2% [cm/s2]"), std::string::npos);

  // Unequal horizontals: a note, status 0; the measures into a file.
  const Outcome pair = kit("spectra " + record("RSN175_IMPVALL.H_H-E12140.AT2") + " " +
                               record("RSN175_IMPVALL.H_H-E12230.AT2") + " --periods 0.2,2.0",
                           scratch);
  EXPECT_EQ(pair.status, 0);
  EXPECT_EQ(pair.err, "synthoseis-kit spectra: note: RSN175_IMPVALL.H_H-E12230.AT2 ends 4 samples (0.02 s) before "
                      "RSN175_IMPVALL.H_H-E12140.AT2: the pair takes the ground at rest after its end\n");
  const Outcome measures = kit("measures " + record("RSN1546_CHICHI_TCU122-N.AT2") + " " + record("A-CAT180.AT2.smc") +
                                   " -o '" + (scratch / "measures.csv").string() + "'",
                               scratch);
  ASSERT_EQ(measures.status, 0) << measures.err;
  EXPECT_EQ(measures.out, "");
  const auto measure_rows = lines_of(read_file(scratch / "measures.csv"));
  ASSERT_EQ(measure_rows.size(), 3u);
  EXPECT_TRUE(measure_rows[1].starts_with("RSN1546_CHICHI_TCU122-N.AT2,N,18000,0.005,g,m,")) << measure_rows[1];
  EXPECT_TRUE(measure_rows[2].starts_with("A-CAT180.AT2.smc,,1646,0.02,cm/s2,cm,")) << measure_rows[2];
  // Beside it, the records it was measured from and its SHA-256; made
  // again, it is the companion's own file and is replaced.
  const nlohmann::json provenance = nlohmann::json::parse(read_file(scratch / "measures.provenance.json"));
  EXPECT_EQ(provenance["records"][0]["file"], kRecords + "RSN1546_CHICHI_TCU122-N.AT2");
  EXPECT_EQ(provenance["records"][1]["samples"], 1646);
  EXPECT_EQ(provenance["files"][0]["file"], "measures.csv");
  const std::string again = "measures " + record("A-CAT180.AT2.smc") + " -o '" + (scratch / "measures.csv").string() + "'";
  EXPECT_EQ(kit(again, scratch).status, 0);
  // A file of the user's is not written over unasked.
  write_file(scratch / "mine.csv", "period,my own numbers\n");
  const std::string mine = "spectra " + record("A-CAT180.AT2.smc") + " --periods 0.5 -o '" + (scratch / "mine.csv").string() + "'";
  const Outcome refused = kit(mine, scratch);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  EXPECT_EQ(read_file(scratch / "mine.csv"), "period,my own numbers\n");
  EXPECT_EQ(kit(mine + " --force", scratch).status, 0);
  EXPECT_TRUE(read_file(scratch / "mine.csv").starts_with("period [s],frequency [Hz],PSA A-CAT180.AT2.smc 5% "));
}

struct RefusalCase {
  const char* name;
  std::string arguments;  // SCRATCH is replaced
  std::string message;    // part of the one line
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RecordRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RecordRefusal, IsOneLineWithStatus2AndNoOutput) {
  const RefusalCase& c = GetParam();
  Scratch scratch(c.name);
  write_file(scratch / "cut.AT2", read_file(kRecords + "RSN175_IMPVALL.H_H-E12140.AT2").substr(0, 3000));
  write_file(scratch / "one.txt", "0.25\n");
  std::string arguments = c.arguments;
  for (std::size_t at = arguments.find("SCRATCH"); at != std::string::npos; at = arguments.find("SCRATCH")) {
    arguments.replace(at, 7, scratch.path().string());
  }
  const Outcome outcome = kit(arguments, scratch);
  EXPECT_EQ(outcome.status, 2) << outcome.err;
  EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_EQ(outcome.out, "");
}

const std::string kE12140 = record("RSN175_IMPVALL.H_H-E12140.AT2");

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordRefusal,
    ::testing::Values(
        RefusalCase{"missing_file", "measures SCRATCH/none.AT2", "none.AT2: No such file"},
        RefusalCase{"cut_short", "spectra SCRATCH/cut.AT2", "cut.AT2:"},
        RefusalCase{"unknown_unit", "measures SCRATCH/one.txt --dt 0.01 --unit furlong",
                    "--unit \"furlong\" is not a unit of acceleration"},
        RefusalCase{"unknown_format", "measures " + kE12140 + " --format mp3", "--format \"mp3\" is none of at2"},
        RefusalCase{"zero_step", "measures SCRATCH/one.txt --dt 0 --unit g", "--dt must be a positive time step"},
        RefusalCase{"unit_against_the_file", "measures " + kE12140 + " --unit cm/s2",
                    "states the unit \"G\" (g); the unit given is cm/s2"},
        RefusalCase{"one_sample", "measures SCRATCH/one.txt --dt 0.01 --unit g",
                    "one.txt: the record has one sample: it has no duration to measure over"},
        RefusalCase{"a_count_of_one", "spectra " + kE12140 + " --periods 1",
                    "a count of periods must be between 11 and 1000000 (give a period with its decimal point"},
        RefusalCase{"not_a_period", "spectra " + kE12140 + " --periods 0.1,x", "\"x\" is not a positive period"},
        RefusalCase{"damping_above_one", "spectra " + kE12140 + " --damping 0.05,1.5", "a damping ratio must lie from 0 to 1"},
        RefusalCase{"two_housner_dampings", "measures " + kE12140 + " --damping 0.05,0.02", "--damping takes one ratio"},
        RefusalCase{"six_components", "spectra " + record("accel_ts.bbp") + " " + record("accel_ts.bbp") + " --unit cm/s2",
                    "6 components: give at most three"},
        RefusalCase{"different_steps", "spectra " + kE12140 + " " + record("A-CAT090.AT2.smc"),
                    "have different time steps (0.005 and 0.02 s)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
