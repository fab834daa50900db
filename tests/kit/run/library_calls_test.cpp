// The door into the program's routines: a deck prepared as the run
// prepares it, or the reason it stops or cannot be read; spectra laid out
// one row per damping ratio from the program's layout; warnings as values;
// the finished report.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/kit_runs.h"
#include "kit/run/interruption.h"
#include "kit/run/library_calls.h"

namespace {

using namespace kit_test;
namespace sk = synthoseis::kit;
using Status = sk::PreparedDeck::Status;

const fs::path kCases = fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "decks";

TEST(PrepareDeck, ReadyStoppedOrUnreadableWithTheProgramsWords) {
  struct Case {
    const char* deck;
    Status status;
    const char* message;      // the start of the message
    const char* error_lines;  // a part of them ("" for none)
  };
  const Case cases[] = {
      {"example-design-spectrum", Status::ready, "", ""},
      {"stop-primary-damping-zero", Status::stopped, "ERROR: PRIMARY DAMPING MUST BE > 0", ""},
      {"stop-n-periods-10", Status::stopped, "NUMBER OF PERIODS FOR RESPONSE SPECTRUM MUST BE > 10",
       "ERROR: N_PERIODS_SPECT"},
      {"stop-six-damping-ratios", Status::stopped, "MAX_DAMP_VALS OUT OF MEMORY", ""},
      {"read-semicolon", Status::unreadable, "Error reading the input deck at line", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck);
    const sk::PreparedDeck prepared = sk::prepare_deck(read_file(kCases / c.deck / "input.deck"));
    EXPECT_EQ(prepared.status, c.status);
    EXPECT_EQ(prepared.message.rfind(c.message, 0), 0u) << prepared.message;
    EXPECT_NE(prepared.error_lines.find(c.error_lines), std::string::npos) << prepared.error_lines;
    if (c.status == Status::ready) {
      EXPECT_EQ(prepared.spectrum_periods.size(), static_cast<std::size_t>(prepared.deck.N_PERIODS_SPECT));
      EXPECT_FALSE(prepared.target_periods.empty());
      EXPECT_TRUE(prepared.echo.starts_with(std::string(80, '*')));
    } else {
      EXPECT_TRUE(prepared.spectrum_periods.empty());
    }
  }
}

// Each row is the spectrum at its damping ratio, computed alone.
TEST(ResponseSpectrum, OneRowPerDampingRatioAsEachAloneGivesIt) {
  std::vector<double> acc(1001);
  for (std::size_t i = 0; i < acc.size(); ++i) acc[i] = std::sin(0.05 * static_cast<double>(i)) * (i % 7 == 0 ? 2.0 : 1.0);
  const std::vector<double> periods = sk::log_spaced(0.05, 2.0, 30);
  const std::vector<double> damping = {0.05, 0.02, 0.1};
  const sk::SpectrumResult all = sk::response_spectrum(acc, 0.01, periods, damping);
  ASSERT_EQ(all.stop_message, "");
  ASSERT_EQ(all.rows.size(), damping.size());
  for (std::size_t d = 0; d < damping.size(); ++d) {
    const std::vector<double> one_ratio = {damping[d]};
    const sk::SpectrumResult alone = sk::response_spectrum(acc, 0.01, periods, one_ratio);
    EXPECT_EQ(all.rows[d].damping, damping[d]);
    EXPECT_EQ(all.rows[d].sv, alone.rows[0].sv) << d;
    EXPECT_EQ(all.rows[d].time_max, alone.rows[0].time_max) << d;
  }
  EXPECT_TRUE(all.warnings.empty());
  const std::vector<double> nothing;
  EXPECT_EQ(sk::response_spectrum(nothing, 0.01, periods, damping).warnings.size(), 1u);
}

std::vector<double> wavy_record(std::size_t n) {
  std::vector<double> acc(n);
  for (std::size_t i = 0; i < n; ++i) acc[i] = std::sin(0.07 * static_cast<double>(i)) + 0.3 * std::cos(0.53 * i);
  return acc;
}

TEST(ResponseSpectrum, AnyNumberOfPeriodsGivesTheBitsOfThosePeriodsAmongEleven) {
  // SPECT takes more than ten periods; each period's oscillator is its own,
  // so one or three periods are those periods' values among eleven.
  const std::vector<double> acc = wavy_record(1200);
  const std::vector<double> eleven = sk::log_spaced(0.05, 3.0, 11);
  const sk::SpectrumResult all = sk::response_spectrum(acc, 0.01, eleven, std::vector<double>{0.05, 0.02});
  for (const std::vector<std::size_t>& chosen : {std::vector<std::size_t>{4}, std::vector<std::size_t>{0, 5, 10}}) {
    std::vector<double> periods;
    for (std::size_t j : chosen) periods.push_back(eleven[j]);
    const sk::SpectrumResult few = sk::response_spectrum(acc, 0.01, periods, std::vector<double>{0.05, 0.02});
    ASSERT_EQ(few.stop_message, "");
    for (std::size_t d = 0; d < 2; ++d) {
      ASSERT_EQ(few.rows[d].sv.size(), chosen.size());
      for (std::size_t k = 0; k < chosen.size(); ++k) {
        EXPECT_EQ(few.rows[d].sv[k], all.rows[d].sv[chosen[k]]);
        EXPECT_EQ(few.rows[d].time_max[k], all.rows[d].time_max[chosen[k]]);
      }
    }
  }
  EXPECT_EQ(sk::response_spectrum(acc, 0.01, std::vector<double>{}, std::vector<double>{0.05}).stop_message,
            "no period to compute the spectrum at");
}

TEST(ResponseSpectrum, BelowAThousandthOfASecondThePseudoAccelerationIsTheStiffOscillatorsAndTheGroundsPeak) {
  // A record whose peak is 2.82: the oscillator of 0.001 s follows the
  // ground, and so does any shorter one. Its pseudo-acceleration stands for
  // theirs; the pseudo-velocity is that over the shorter period's omega.
  std::vector<double> acc = wavy_record(2000);
  for (double& a : acc) a *= 2.82 / 1.3;
  double pga = 0;
  for (double a : acc) pga = std::max(pga, std::fabs(a));
  const std::vector<double> periods = {1e-4, 5e-4, 0.001};
  const sk::SpectrumResult spectrum = sk::response_spectrum(acc, 0.005, periods, std::vector<double>{0.05});
  const double floor_psa = spectrum.rows[0].sv[2] * (2 * M_PI / 0.001);
  EXPECT_NEAR(floor_psa, pga, 2e-3 * pga);  // not ten times it
  for (std::size_t j = 0; j < 2; ++j) {
    SCOPED_TRACE(periods[j]);
    const double psa = spectrum.rows[0].sv[j] * (2 * M_PI / periods[j]);
    EXPECT_NEAR(psa, floor_psa, 1e-14 * floor_psa);
    EXPECT_EQ(spectrum.rows[0].time_max[j], spectrum.rows[0].time_max[2]);
  }
}

TEST(ResponseSpectrum, WorkThatCanBeInterruptedGivesTheSameBitsAndStopsWhenAsked) {
  // Under an interruption the periods go to SPECT in groups: the values,
  // the largest oscillator acceleration and its period are one call's.
  const std::vector<double> acc = wavy_record(30000);
  const std::vector<double> periods = sk::log_spaced(0.01, 10.0, 400);
  const sk::SpectrumResult whole = sk::response_spectrum(acc, 0.005, periods, std::vector<double>{0.05, 0.02});
  const sk::PairSpectraResult whole_pair = sk::pair_spectra_of(acc, wavy_record(30000), 0.005, periods, 0.05);
  sk::Interruption interruption;
  {
    const sk::InterruptionScope scope(interruption);
    const sk::SpectrumResult grouped = sk::response_spectrum(acc, 0.005, periods, std::vector<double>{0.05, 0.02});
    EXPECT_EQ(grouped.pfa_max, whole.pfa_max);
    EXPECT_EQ(grouped.pfa_period, whole.pfa_period);
    for (std::size_t d = 0; d < 2; ++d) {
      EXPECT_EQ(grouped.rows[d].sv, whole.rows[d].sv);
      EXPECT_EQ(grouped.rows[d].time_max, whole.rows[d].time_max);
    }
    const sk::PairSpectraResult pair = sk::pair_spectra_of(acc, wavy_record(30000), 0.005, periods, 0.05);
    EXPECT_EQ(pair.rotd50, whole_pair.rotd50);
    EXPECT_EQ(pair.rotd100, whole_pair.rotd100);
    EXPECT_EQ(pair.first, whole_pair.first);
    interruption.request();
    EXPECT_THROW(sk::response_spectrum(acc, 0.005, periods, std::vector<double>{0.05}), sk::Interrupted);
    EXPECT_THROW(sk::pair_spectra_of(acc, acc, 0.005, periods, 0.05), sk::Interrupted);
  }
  // Outside the scope nothing is checked.
  EXPECT_NO_THROW(sk::response_spectrum(acc, 0.005, periods, std::vector<double>{0.05}));
}

TEST(SpectrumRows, TakeTheProgramsLayoutWithItsLeadingDimension) {
  // Three periods, two damping ratios, a leading dimension of five.
  std::vector<double> sv(15, -1), tmax(15, -1);
  for (std::size_t j = 0; j < 3; ++j) {
    for (std::size_t d = 0; d < 2; ++d) {
      sv[j * 5 + d] = 10.0 * static_cast<double>(j) + static_cast<double>(d);
      tmax[j * 5 + d] = -sv[j * 5 + d];
    }
  }
  const std::vector<double> damping = {0.05, 0.02};
  const auto rows = sk::spectrum_rows(sv, tmax, 5, damping, 3);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].sv, (std::vector<double>{0, 10, 20}));
  EXPECT_EQ(rows[1].sv, (std::vector<double>{1, 11, 21}));
  EXPECT_EQ(rows[1].time_max, (std::vector<double>{-1, -11, -21}));
  EXPECT_EQ(rows[1].damping, 0.02);
}

TEST(InterpolateLogLog, AnExtrapolationIsOneWarningOfThreeLines) {
  const std::vector<double> x = {1, 10}, y = {1, 10}, inside = {2, 5}, outside = {0.5, 5};
  synthoseis::RunWarnings warnings;
  EXPECT_EQ(sk::interpolate_log_log(x, y, inside, &warnings).size(), 2u);
  EXPECT_TRUE(warnings.empty());
  sk::interpolate_log_log(x, y, outside, &warnings);
  ASSERT_EQ(warnings.size(), 1u);
  ASSERT_EQ(warnings[0].lines.size(), 3u);
  EXPECT_EQ(warnings[0].lines[0], "WARNING (INTERPOLATE_LOG_LOG): EXTRAPOLATION ATTEMPTED.");
  EXPECT_TRUE(warnings[0].lines[1].starts_with("X_OUT(1)="));
}

TEST(FinishedReport, EndsWithTheEmptyLineAndTheRowOfAsterisks) {
  const std::string stars(80, '*');
  struct Case {
    std::string report;
    bool finished;
  };
  const Case cases[] = {
      {"report\n\n" + stars + "\n", true},
      {"report\r\n\r\n" + stars + "\r\n", true},
      {"report\n\n" + stars, false},           // cut short: no line end
      {"report\n" + stars + "\n", false},      // no empty line before it
      {"report\n\n" + stars + "*\n", false},   // 81 asterisks
      {"report\n\nX" + stars + "\n", false},   // the row not a line of its own
      {"report\n\n" + stars + "\nmore\n", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(sk::is_finished_report(c.report), c.finished) << c.report;
  EXPECT_TRUE(sk::is_finished_report(read_file(kCases / "example-design-spectrum" / "report.txt")));
}

}  // namespace
