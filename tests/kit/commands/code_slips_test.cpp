// Slips an engineer makes with a design code's numbers, caught before they
// cost a day: values no site has warn (status 1), a rule that cannot be
// judged without an input refuses (status 2), and the spellings the codes
// use are taken. One table of commands, each with its status and message,
// run as a user runs them.
#include <gtest/gtest.h>

#include <string>

#include "kit/kit_runs.h"

namespace {

using namespace kit_test;

// A one-motion suite of a small ASCE/SEI 7-16 deck written by `target`
// (its design basis recorded), run once for the rules' cases.
class CodeSlips : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new Scratch("code-slips");
    const Outcome deck = kit("target asce7-16 --sds 1.0 --sd1 0.6 --tl 8 --motions 1 --iterations 1 --states 0 "
                             "--rise 1 --plateau 4 --duration 8 --periods 20 -o '" +
                                 (*scratch_ / "asce.deck").string() + "'",
                             *scratch_);
    ASSERT_EQ(deck.status, 0) << deck.err;
    const Outcome suite = kit("suite run '" + (*scratch_ / "asce.deck").string() + "' --members 1 --out '" +
                                  (*scratch_ / "suite").string() + "'",
                              *scratch_);
    ASSERT_EQ(suite.status, 0) << suite.out << suite.err;
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }
  static Scratch* scratch_;
};
Scratch* CodeSlips::scratch_ = nullptr;

struct Slip {
  const char* what;
  std::string command;  // SUITE: the suite's folder, DECK: its deck, NEW: a folder, USGS: the USGS answer
  int status;
  const char* says;     // on standard output or error; "" for a clean standard error
};

std::string expanded(std::string command, const Scratch& scratch) {
  const std::string usgs = "'" + std::string(SYNTHOSEIS_TEST_DATA_DIR) + "/data/usgs/asce7-22-site-c.json'";
  for (const auto& [word, value] : {std::pair<std::string, std::string>{"SUITE", "'" + (scratch / "suite").string() + "'"},
                                    std::pair<std::string, std::string>{"DECK", "'" + (scratch / "asce.deck").string() + "'"},
                                    std::pair<std::string, std::string>{"NEW", "'" + (scratch / "new").string() + "'"},
                                    std::pair<std::string, std::string>{"USGS", usgs}}) {
    for (std::size_t at = command.find(word); at != std::string::npos; at = command.find(word, at + value.size())) {
      command.replace(at, word.size(), value);
    }
  }
  return command;
}

TEST_F(CodeSlips, EachWithItsStatusAndMessage) {
  const std::string ec8 = "target ec8 --type 1 --ground C ";
  const Slip slips[] = {
      // A design ground acceleration without a unit below 1 reads like g.
      {"ag 0.25 without a unit", ec8 + "--ag 0.25", 1,
       "warning: --ag 0.25 has no unit and is read as 0.25 m/s2 (0.0254842 g): a design ground acceleration below "
       "1 m/s2 reads like one in g; write 0.25g if g is meant"},
      {"agR 0.5 without a unit", ec8 + "--agr 0.5 --importance II", 1, "warning: --agr 0.5 has no unit"},
      {"ag 2.5 m/s2 without a unit", ec8 + "--ag 2.5", 0, ""},
      {"ag 0.25 in g", ec8 + "--ag 0.25g", 0, ""},
      // Spectral accelerations no site has: a percentage, another unit.
      {"SDS 100", "target asce7-16 --sds 100 --sd1 0.6 --tl 8", 1,
       "warning: --sds 100 g lies above 3 g, more than any site's spectral acceleration: was it given in per cent, "
       "or in another unit?"},
      {"SD1 3.5", "target asce7-16 --sds 1.0 --sd1 3.5 --tl 8", 1, "warning: --sd1 3.5 g lies above 3 g"},
      {"SDS 3 at the limit", "target asce7-16 --sds 3 --sd1 0.6 --tl 8", 0, ""},
      {"TBEC SDS 120", "target tbec-2018 --sds 120 --sd1 0.6", 1, "warning: --sds 120 g lies above 3 g"},
      {"TS 1170.5 Sa,s 250", "target nz-ts1170.5 --pga 0.4 --sas 250 --tc 0.5 --td 3", 1,
       "warning: --sas 250 g lies above 3 g"},
      {"GB 50011 alpha_max 16", "target gb50011 --alpha-max 16 --site II --group 1", 1,
       "warning: --alpha-max 16 g lies above 3 g"},
      // EN 1998-1 4.2.5's importance classes, and a national factor still.
      {"importance class III", ec8 + "--agr 0.25g --importance III", 0,
       "EN 1998-1 horizontal, Type 1, ground C, agR = 0.25 g, class III, 5 %\n"},
      {"importance factor 1.2", ec8 + "--agr 0.25g --importance 1.2", 0, "agR = 0.25 g, gamma_I = 1.2, 5 %"},
      {"importance class V", ec8 + "--agr 0.25g --importance V", 2,
       "--importance: \"V\" is not an importance class I, II, III or IV (EN 1998-1:2004 4.2.5)"},
      // ASCE/SEI 7-22's short periods, and nothing beyond 10 s.
      {"7-22 from 0.02 s", "target asce7-22 --usgs-json USGS --t-min 0.02", 1,
       "warning: the deck's shortest target period 0.02 s (--t-min) and time step 0.01 s (--dt) leave the "
       "spectrum's points at 0.01 s unmatched: the motion is matched from 0.02 s only (--t-min 0.01 with --dt "
       "0.005 or finer resolves them)"},
      {"7-22 from 0.06 s", "target asce7-22 --usgs-json USGS --t-min 0.06 --dt 0.01", 1,
       "leave the spectrum's points at 0.01, 0.02, 0.03, 0.05 s unmatched"},
      {"7-22 beyond 10 s", "target asce7-22 --usgs-json USGS --t-max 10.01", 2,
       "--t-max: 10.01 s goes beyond 10 s, the longest period of the ASCE/SEI 7-22 multi-period design response "
       "spectrum"},
      // Rules that cannot be judged without the structure's period range.
      {"asce7-16 without its period range", "suite check SUITE --rule asce7-16", 2,
       "the asce7-16 rule needs the structure's period range (ASCE/SEI 7-16 16.2.3.1): --period-range TLOW THIGH"},
      {"asce7-22 without its period range", "suite check SUITE --rule asce7-22 --scaled", 2,
       "the asce7-22 rule needs the structure's period range (ASCE/SEI 7-22 16.2.3.1, not confirmed)"},
      {"asce7-16 with half a range", "suite check SUITE --rule asce7-16 --from 0.2", 2,
       "needs the structure's period range"},
      {"asce7-22 judged, another code's deck", "suite check SUITE --rule asce7-22 --period-range 0.2 2", 1,
       "WARNING  the target is the asce7-22 spectrum the rule is written for\n"
       "         the deck's design basis is asce7-16's spectrum"},
      {"asce7-22 names its differences", "suite check SUITE --rule asce7-22 --period-range 0.2 2", 1,
       "OK       differences from asce7-16 [ASCE/SEI 7-22 chapter 16, not confirmed]"},
      {"asce7-16 judged, its own deck", "suite check SUITE --rule asce7-16 --period-range 0.2 2", 1,
       "FAIL     mean maximum-direction (RotD100) spectrum >= 1.1 x target from 0.2 to 2 s, matched motions"},
      // TBEC-2018's period is Tp; T1 is still taken.
      {"tbec-2018 --Tp", "suite check SUITE --rule tbec-2018 --Tp 0.5", 1,
       "mean spectrum >= 1 x target from 0.1 to 0.75 s"},
      {"tbec-2018 --T1", "suite check SUITE --rule tbec-2018 --T1 0.5", 1,
       "mean spectrum >= 1 x target from 0.1 to 0.75 s"},
      {"tbec-2018 without its period", "suite check SUITE --rule tbec-2018", 2,
       "the tbec-2018 rule needs the structure's period: --Tp SECONDS"},
      {"tbec-2018 with both", "suite check SUITE --rule tbec-2018 --Tp 0.5 --T1 0.5", 2, "give --Tp or --T1, not both"},
      {"--Tp for ec8", "suite check SUITE --rule ec8 --Tp 0.5", 2, "--Tp applies to the tbec-2018 rule only"},
      // A scheduled check that could not be judged is refused before
      // anything is written.
      {"suite slurm, asce7-16 without its period range",
       "suite slurm DECK --members 2 --out NEW --rule asce7-16", 2,
       "synthoseis-kit suite slurm: the check: the asce7-16 rule needs the structure's period range"},
      // The rules whose numbers are the engineer's.
      {"nz-ts1170.5 without its numbers", "suite check SUITE --rule nz-ts1170.5 --ratio 0.9", 2,
       "the nz-ts1170.5 rule takes its record count, ratio and period band from the engineer (the code's own could "
       "not be confirmed): --min-members N --ratio R --period-range TLOW THIGH"},
      {"gb50011 with its numbers", "suite check SUITE --rule gb50011 --min-members 1 --ratio 0.3 --period-range 0.2 2",
       0, "OK       the rule's numbers are the engineer's"},
      {"gb50011, too few", "suite check SUITE --rule gb50011 --min-members 2 --ratio 0.3 --period-range 0.2 2", 1,
       "FAIL     at least 2 members [the engineer's --min-members]"},
      {"gb50011 with a ratio of 0", "suite check SUITE --rule gb50011 --min-members 1 --ratio 0 --period-range 0.2 2",
       2, "--ratio must be a positive number"},
      // The help of each option names the rules it serves.
      {"the help of --Tp", "suite check --help", 0, "tbec-2018: the structure's dominant period Tp [s]"},
      {"the help of --period-range", "suite check --help", 0,
       "asce7-16, asce7-22, nz-ts1170.5, gb50011, mean: the period band TLOW THIGH [s]"},
      {"the help of --importance", "target --help", 0, "ec8: importance class I, II, III or IV"},
      {"the help of --sds", "target --help", 0, "asce7-16, tbec-2018: SDS [g]"},
  };
  for (const Slip& slip : slips) {
    SCOPED_TRACE(slip.what);
    const Outcome outcome = kit(expanded(slip.command, *scratch_), *scratch_);
    EXPECT_EQ(outcome.status, slip.status) << outcome.out << outcome.err;
    EXPECT_FALSE(fs::exists(*scratch_ / "new"));
    if (std::string(slip.says).empty()) {
      EXPECT_EQ(outcome.err, "");
    } else {
      EXPECT_NE((outcome.out + outcome.err).find(slip.says), std::string::npos) << outcome.out << outcome.err;
    }
  }
}

}  // namespace
