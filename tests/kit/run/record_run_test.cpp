// The run value from a recorded motion: the deck it runs on, what it
// refuses, the seed as Phase 1 would leave a motion, Phase 2 on it as in a
// run, and RSN175 E12140 matched to the example deck's target and to a
// Eurocode 8 target.
#include "kit/run/record_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/capacities.h"
#include "conditioning/baseline.h"
#include "conditioning/pga.h"
#include "driver/run_end.h"
#include "kit/files/records/read_record.h"
#include "kit/kit_runs.h"
#include "kit/run/in_process.h"
#include "kit/run/library_calls.h"
#include "kit/run/run_json.h"
#include "kit/run/text_fields.h"

namespace {

using namespace kit_test;
namespace sk = synthoseis::kit;

const fs::path kSource = fs::path(SYNTHOSEIS_TEST_DATA_DIR).parent_path();

// The record's samples as the AT2 file writes them: RSN175 E12140, in g.
std::vector<double> e12140_in_g() {
  std::string refusal;
  const sk::records::Record record = sk::records::read_record_file(
      fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "data/records/RSN175_IMPVALL.H_H-E12140.AT2", {}, refusal);
  EXPECT_EQ(refusal, "");
  return record.samples();
}

sk::RecordedMotion motion_of(std::vector<double> acceleration, double dt, double factor = 1.0) {
  sk::RecordedMotion motion;
  for (double& a : acceleration) a *= factor;
  motion.origin.file = "record.AT2";
  motion.origin.format = "PEER NGA-West2 AT2";
  motion.origin.unit = "g";
  motion.origin.unit_factor = factor;
  motion.origin.conversion = "1 g = 9.81 m/s2, the deck's GRAVITY";
  motion.origin.samples = acceleration.size();
  motion.origin.time_step = dt;
  motion.acceleration = std::move(acceleration);
  return motion;
}

std::vector<double> wavy(std::size_t n) {
  std::vector<double> acc(n);
  for (std::size_t i = 0; i < n; ++i) acc[i] = std::sin(0.21 * static_cast<double>(i)) * std::exp(-0.002 * i);
  return acc;
}

TEST(RecordDeck, TakesTheRecordsStepAndDurationWithNoEnvelopeAndKeepsEveryOtherLine) {
  SmallDeck small;
  small.envelope = "2 0.5 3.0";
  small.duration = "5.0";
  for (const char* ending : {"\n", "\r\n"}) {
    std::string deck = small.text();
    if (std::string(ending) == "\r\n") {
      std::string crlf;
      for (char c : deck) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      deck = crlf;
    }
    for (const auto& [dt, samples] : {std::pair{0.005, std::size_t{7814}}, std::pair{1.0 / 256, std::size_t{3001}},
                                      std::pair{0.0033333333333333335, std::size_t{1201}}}) {
      SCOPED_TRACE(dt);
      const std::string derived = sk::record_deck_text(deck, dt, samples);
      const sk::PreparedDeck prepared = sk::prepare_deck(derived);
      ASSERT_EQ(prepared.status, sk::PreparedDeck::Status::ready) << prepared.message;
      EXPECT_EQ(prepared.deck.DT_SIGNAL, dt);
      EXPECT_EQ(prepared.deck.N_PTS_SIGNAL, static_cast<std::int32_t>(samples));
      EXPECT_EQ(prepared.deck.ENV_TYPE, 1);
      EXPECT_EQ(prepared.deck.PGA_TARGET, 3.0);
      // Only the envelope and step lines differ, each line end kept.
      const auto old_lines = sk::split_lines(deck), new_lines = sk::split_lines(derived);
      ASSERT_EQ(old_lines.size(), new_lines.size());
      int changed = 0;
      for (std::size_t k = 0; k < old_lines.size(); ++k) changed += old_lines[k] != new_lines[k];
      EXPECT_EQ(changed, 2);
      EXPECT_EQ(std::count(derived.begin(), derived.end(), '\r'), std::count(deck.begin(), deck.end(), '\r'));
    }
  }
  EXPECT_EQ(sk::record_deck_text("A TITLE\nunit\n", 0.01, 100), "");
}


TEST(RecordRefusal, NamesWhatTheRunCannotTake) {
  const sk::PreparedDeck ready = sk::prepare_deck(SmallDeck().text());  // target periods from 0.05 s
  SmallDeck broken;
  broken.damping = "0";
  struct Case {
    const char* name;
    const sk::PreparedDeck deck;
    sk::RecordedMotion record;
    const char* refusal;  // "" when accepted
  } cases[] = {
      {"a usual record", ready, motion_of(wavy(2000), 0.01), ""},
      {"too long", ready, motion_of(wavy(synthoseis::MAX_ACC_PTS + 1), 0.01),
       "the record has 100002 samples, more than the 100001 of a time history a run holds (MAX_ACC_PTS)"},
      {"under a second", ready, motion_of(wavy(100), 0.01), "the record lasts 0.99 s; a run's motion lasts at least 1 s"},
      {"a step too coarse", ready, motion_of(wavy(200), 0.03),
       "its time step 0.03 s is coarser than the target's shortest period 0.05 s needs: at most 0.025 s"},
      {"half the shortest period", ready, motion_of(wavy(200), 0.025), ""},
      {"all zeros", ready, motion_of(std::vector<double>(500, 0.0), 0.01), "the record holds no motion"},
      {"a deck that stops", sk::prepare_deck(broken.text()), motion_of(wavy(500), 0.01),
       "the deck does not run: ERROR: PRIMARY DAMPING MUST BE > 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string refusal = sk::record_refusal(c.deck, c.record);
    if (*c.refusal == '\0') {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << refusal;
    }
  }
}

TEST(RecordRun, WithoutPhase2TheMotionIsTheSeedBroughtToTheTargetPga) {
  // MAX_STATES 0: what Phase 2 hands back is what it was given, the seed
  // (the record baseline-corrected and scaled to the target) after
  // ADJUST_PGA with the deck's T_RMS, bit for bit.
  SmallDeck deck;
  deck.states = "0 0.1";
  const sk::RecordedMotion record = motion_of(wavy(3000), 0.01, 9.81);
  sk::FinishedRun run;
  ASSERT_EQ(sk::run_of_record("small.deck", deck.text(), record, sk::RecordUse::match, run), "");
  ASSERT_TRUE(run.record);
  const sk::RecordSeed& seed = *run.record;
  EXPECT_EQ(run.source, sk::RunSource::record);
  EXPECT_FALSE(run.phase2_ran);
  std::vector<double> adjusted = seed.acceleration;
  double before = 0, at = 0;
  synthoseis::ADJUST_PGA(static_cast<std::int32_t>(adjusted.size()), adjusted, 3.0, before, at, 0.01, seed.t_rms);
  EXPECT_EQ(run.acceleration, adjusted);
  // The seed is the record baseline-corrected and scaled: each sample the
  // factor times the corrected record's, up to the trend of order DT^2
  // that one correction leaves and the second, of the scaled record, takes.
  std::vector<double> corrected = record.acceleration;
  synthoseis::CORRECT_BASELINE(static_cast<std::int32_t>(corrected.size()), corrected, 0.01);
  for (std::size_t i = 0; i < adjusted.size(); i += 97) {
    EXPECT_NEAR(seed.acceleration[i], seed.scale_factor * corrected[i], 1e-8 * seed.scale_factor);
  }
  EXPECT_GT(seed.t_rms, 0.0);
  // The record's PGA, before any scaling, and the final one at the target.
  double peak = 0;
  for (double a : record.acceleration) peak = std::max(peak, std::fabs(a));
  EXPECT_EQ(run.measures.pga_before_scaling, peak);
  EXPECT_LE(run.measures.pga, 3.0);
  EXPECT_NEAR(run.measures.pga, 3.0, 1e-3);
  EXPECT_NE(run.report.find("SKIPPING PHASE 2"), std::string::npos);
}

TEST(RecordRun, ItsT_RMSAndItsPsdfSectionsAreThoseOfARunOfTheDeckOfTheRecordsSize) {
  // The window period is the one a run of the same deck takes: the
  // report's sections before Phase 1 are those of the artificial run.
  SmallDeck deck;
  deck.states = "1 0.5";
  const sk::RecordedMotion record = motion_of(wavy(2500), 0.01, 9.81);
  sk::FinishedRun matched;
  ASSERT_EQ(sk::run_of_record("small.deck", deck.text(), record, sk::RecordUse::match, matched), "");
  const sk::FinishedRun artificial = sk::run_in_process("small.deck", sk::record_deck_text(deck.text(), 0.01, 2500));
  const auto before_phase1 = [](const std::string& report) {
    return report.substr(0, report.find(std::string(80, '*'), report.find("PSDF_INITIAL):")));
  };
  ASSERT_NE(artificial.report.find("PERIOD CORRESPONDING TO RMS FREQUENCY"), std::string::npos);
  EXPECT_EQ(before_phase1(matched.report), before_phase1(artificial.report));
  EXPECT_NE(matched.report.find("RECORDED MOTION IN PLACE OF PHASE 1"), std::string::npos);
  EXPECT_NE(matched.report.find("PHASE 2: TIME-DOMAIN ADJUSTMENT USING CORRECTIVE WAVELETS"), std::string::npos);
  EXPECT_NE(matched.report.find("MATCHED RECORDED MOTION"), std::string::npos);
  EXPECT_EQ(matched.report.find("OVERALL BEST GROUND MOTION"), std::string::npos);
  EXPECT_TRUE(synthoseis::is_finished_report(matched.report));
}

TEST(RecordRun, AsRecordedTheMotionIsTheRecordItself) {
  const sk::RecordedMotion record = motion_of(wavy(1500), 0.01, 9.81);
  sk::FinishedRun run;
  ASSERT_EQ(sk::run_of_record("small.deck", SmallDeck().text(), record, sk::RecordUse::as_recorded, run), "");
  EXPECT_EQ(run.acceleration, record.acceleration);
  EXPECT_EQ(run.record->acceleration, record.acceleration);
  EXPECT_EQ(run.record->scale_factor, 1.0);
  EXPECT_FALSE(run.record->matched);
  EXPECT_EQ(run.report.find("TIME-DOMAIN ADJUSTMENT USING CORRECTIVE WAVELETS"), std::string::npos);
  EXPECT_NE(run.report.find("RECORDED MOTION AGAINST THE TARGET"), std::string::npos);
  EXPECT_EQ(run.record->measures.pga, run.measures.pga);
}

TEST(RecordRun, KeepsItsRecordAndSeedThroughRunJson) {
  SmallDeck deck;
  deck.states = "1 0.5";
  sk::FinishedRun run;
  ASSERT_EQ(sk::run_of_record("small.deck", deck.text(), motion_of(wavy(1200), 0.01, 9.81), sk::RecordUse::match, run),
            "");
  sk::FinishedRun loaded;
  ASSERT_EQ(sk::read_run_json(sk::run_json(run, {}), run.report, loaded), "");
  ASSERT_TRUE(loaded.record);
  EXPECT_EQ(loaded.source, sk::RunSource::record);
  EXPECT_EQ(loaded.acceleration, run.acceleration);
  EXPECT_EQ(loaded.record->acceleration, run.record->acceleration);
  EXPECT_EQ(loaded.record->displacement, run.record->displacement);
  EXPECT_EQ(loaded.record->spectra.front().sv, run.record->spectra.front().sv);
  EXPECT_EQ(loaded.record->origin.conversion, run.record->origin.conversion);
  EXPECT_EQ(loaded.record->scale_factor, run.record->scale_factor);
  EXPECT_EQ(loaded.record->measures.d5_75, run.record->measures.d5_75);
  EXPECT_EQ(loaded.record->target_deck_sha256, run.record->target_deck_sha256);
  EXPECT_EQ(loaded.time_step(), 0.01);
}

// RSN175 E12140 matched to the example deck's target and to EN 1998-1's
// Type 1 spectrum on ground C for ag = 0.25 g: the match fits the target
// far better than the seed over the deck's periods, at the deck's PGA.
TEST(RecordRun, Rsn175MatchedToTheExampleDeckAndToAEurocode8Target) {
  const std::vector<double> record = e12140_in_g();
  ASSERT_EQ(record.size(), 7814u);
  const Outcome target = kit("target ec8 --type 1 --ground C --ag 0.25g", Scratch("ec8-target"));
  ASSERT_EQ(target.status, 0) << target.err;
  struct Case {
    const char* name;
    std::string deck;
    double pga_target;
  } cases[] = {{"example deck", read_file(kSource / "examples/design-spectrum.deck"), 3.0},
               {"EN 1998-1 Type 1 ground C 0.25 g", target.out, 2.820375}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sk::FinishedRun run;
    ASSERT_EQ(sk::run_of_record("target.deck", c.deck, motion_of(record, 0.005, 9.81), sk::RecordUse::match, run), "");
    const sk::RecordSeed& seed = *run.record;
    EXPECT_LT(run.final_match.equivalent, 0.3 * seed.match.equivalent)
        << run.final_match.equivalent << " against " << seed.match.equivalent;
    const auto worst = [&](const std::vector<double>& sv) {
      double w = 0;
      for (std::size_t j = 0; j < sv.size(); ++j) w = std::max(w, std::fabs(sv[j] / run.target_sv()[j] - 1.0));
      return w;
    };
    EXPECT_LT(worst(run.spectra.front().sv), 0.2);
    EXPECT_GT(worst(seed.spectra.front().sv), 0.5);
    EXPECT_LE(run.measures.pga, c.pga_target);
    EXPECT_NEAR(run.measures.pga, c.pga_target, 1e-3 * c.pga_target);
    // Baseline-corrected: velocity and displacement come back to rest.
    EXPECT_LT(std::fabs(run.velocity.back()), 1e-6);
    const std::vector<sk::MeasureChange> changes = sk::change_table(run);
    ASSERT_EQ(changes.size(), 9u);
    EXPECT_EQ(changes.front().name, "PGA");
    EXPECT_EQ(changes.front().matched, run.measures.pga);
    EXPECT_EQ(changes.front().seed, seed.measures.pga);
    EXPECT_EQ(changes.back().name, "end displacement");
    // Both ends at rest to rounding: no ratio of two roundings is shown.
    EXPECT_EQ(sk::change_text(changes.back()), "-");
    EXPECT_EQ(sk::change_text(changes.front()), sk::formatted("%+.1f", changes.front().percent) + " %");
  }
}

}  // namespace
