// Fine response spectra: the program's own SPECT through the companion,
// checked against the report's tables and against closed-form responses.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "base/capacities.h"
#include "base/constants.h"
#include "kit/run/library_calls.h"
#include "kit/run/report_reader.h"
#include "kit/kit_runs.h"

namespace {

using namespace kit_test;

// Half a unit of the last of five significant digits, as a G12.5 field
// prints them, with room for the sixth digit of the printed motion.
double printed_tolerance(double value) {
  if (value == 0) return 1e-12;
  return 0.6 * std::pow(10.0, std::floor(std::log10(std::fabs(value))) - 4);
}

std::vector<std::vector<double>> csv_rows(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // header: the CSV opens with it
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    std::vector<double> row;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ',')) row.push_back(std::strtod(field.c_str(), nullptr));
    rows.push_back(row);
  }
  return rows;
}

TEST(Spectra, At200PeriodsAgreesWithTheReportTablesToThePrintedDigits) {
  Scratch scratch("spectra200");
  SmallDeck deck;
  deck.n_periods = 200;
  deck.n_damping = 2;
  deck.damping = "0.05 0.02";
  deck.dt = "0.005";
  write_file(scratch / "site.deck", deck.text());
  ASSERT_EQ(run_synthoseis(scratch / "site.deck", scratch / "report.txt", scratch).status, 0);
  const auto report = synthoseis::kit::read_report(read_file(scratch / "report.txt"));
  ASSERT_EQ(report.spectra.size(), 2u);

  const Outcome outcome = kit("spectra '" + (scratch / "site.deck").string() + "' '" +
                                  (scratch / "report.txt").string() + "' --periods 200",
                              scratch);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto rows = csv_rows(outcome.out);
  ASSERT_EQ(rows.size(), 200u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const auto& row = rows[k];
    ASSERT_EQ(row.size(), 10u);
    const auto& primary = report.spectra[0].primary[k];
    const auto& secondary = report.spectra[1].secondary[k];
    EXPECT_NEAR(row[0], primary.period, 0.5e-5) << "row " << k + 1;
    EXPECT_NEAR(row[3], primary.target_sv, printed_tolerance(primary.target_sv)) << "row " << k + 1;
    EXPECT_NEAR(row[5], primary.sv, printed_tolerance(primary.sv)) << "row " << k + 1;
    EXPECT_NEAR(row[4], primary.psa, printed_tolerance(primary.psa)) << "row " << k + 1;
    EXPECT_NEAR(row[8], secondary.sv, printed_tolerance(secondary.sv)) << "row " << k + 1;
    EXPECT_NEAR(row[7], secondary.psa, printed_tolerance(secondary.psa)) << "row " << k + 1;
    EXPECT_NEAR(row[6], row[5] / row[3], 1e-6 * row[6]) << "row " << k + 1;
  }
}

TEST(Spectra, DefaultGridIsAHundredPerDecadeOverTheTargetRange) {
  Scratch scratch("spectra-grid");
  write_file(scratch / "site.deck", SmallDeck().text());
  ASSERT_EQ(run_synthoseis(scratch / "site.deck", scratch / "report.txt", scratch).status, 0);
  const Outcome outcome =
      kit("spectra '" + (scratch / "site.deck").string() + "' '" + (scratch / "report.txt").string() + "'", scratch);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto rows = csv_rows(outcome.out);
  // 0.05 s to 2 s is log10(40) = 1.602 decades.
  ASSERT_EQ(rows.size(), 161u);
  EXPECT_DOUBLE_EQ(rows.front()[0], 0.05);
  EXPECT_DOUBLE_EQ(rows.back()[0], 2.0);
}

// A step of ground acceleration a0 from rest: the relative displacement of
// an oscillator of circular frequency w and damping ratio z peaks at
// t = pi / w_D with |x| = a0 / w^2 * (1 + exp(-z pi / sqrt(1 - z^2))); the
// undamped oscillator reaches 2 a0 / w^2.
TEST(Spectra, StepOfGroundAccelerationGivesTheClosedFormPeak) {
  const double a0 = 2.5, dt = 0.0005;
  const std::vector<double> acc(4001, a0);  // 2 s, longer than half of every period
  const auto periods = synthoseis::kit::log_spaced(0.5, 1.0, 11);
  const std::vector<double> damping = {0.0, 0.05};
  const auto result = synthoseis::kit::response_spectrum(acc, dt, periods, damping);
  ASSERT_EQ(result.stop_message, "");
  for (std::size_t j = 0; j < periods.size(); ++j) {
    const double w = synthoseis::TWO_PI / periods[j];
    for (std::size_t d = 0; d < damping.size(); ++d) {
      const double z = damping[d];
      const double wd = w * std::sqrt(1 - z * z);
      const double peak = a0 / (w * w) * (1 + std::exp(-z * synthoseis::PI / std::sqrt(1 - z * z)));
      ASSERT_EQ(result.rows[d].damping, z);
      const double sv = result.rows[d].sv[j];
      EXPECT_NEAR(sv / w, peak, 1e-5 * peak) << "T = " << periods[j] << ", damping " << z;
      if (z > 0) {
        // The damped peak is the first one; the undamped oscillator repeats
        // it every period, so only its size is fixed.
        EXPECT_NEAR(result.rows[d].time_max[j], synthoseis::PI / wd, dt) << "T = " << periods[j];
      }
    }
  }
}

TEST(Spectra, RefusesAReportOfAnotherDeck) {
  Scratch scratch("spectra-refusal");
  SmallDeck deck;
  write_file(scratch / "site.deck", deck.text());
  deck.title = "ELSEWHERE";
  write_file(scratch / "other.deck", deck.text());
  ASSERT_EQ(run_synthoseis(scratch / "other.deck", scratch / "report.txt", scratch).status, 0);
  const Outcome outcome = kit("spectra '" + (scratch / "site.deck").string() + "' '" +
                                  (scratch / "report.txt").string() + "' -o '" + (scratch / "s.csv").string() + "'",
                              scratch);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("another deck"), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(scratch / "s.csv"));
}

}  // namespace
