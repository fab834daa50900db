// Spectra and measures of recorded motions: the two horizontals of RSN8883
// (2008 Chino Hills) at the 111 periods of the NGA-West2 tables against the
// fixture tests/data/records/RSN8883_spectra.csv, the fixture itself
// against an integration independent of the program's (the exact response
// of each oscillator in long double), and closed forms of the pair spectra
// and of the units.
#include "kit/files/record_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "base/constants.h"
#include "kit/files/records/read_record.h"
#include "kit/files/records/units.h"
#include "spectrum/response_spectrum.h"
#include "spectrum/sdof_oracle.h"
#include "spectrum/spect_oscillator.h"

namespace {

using namespace synthoseis;
using namespace synthoseis::kit;
namespace oracle = synthoseis::testing;

// Ends in a slash because file names are appended to it by plain string concatenation.
const std::string kRecords = std::string(SYNTHOSEIS_TEST_DATA_DIR) + "/data/records/";

// The refusal is checked with EXPECT and not ASSERT, since a function that returns a value cannot
// hold a fatal assertion. After a refusal the test is marked failed but goes on with whatever
// record came back.
records::Record shipped(const std::string& name, const records::ReadOptions& options = {}) {
  std::string refusal;
  records::Record record = records::read_record_file(kRecords + name, options, refusal);
  EXPECT_EQ(refusal, "");
  return record;
}

// The fixture: period, PSA of 090 and 360 at 5 %, RotD50 and RotD100 at 5 %,
// RotD50 at 2 %, in g.
struct FixtureRow {
  double period, psa090, psa360, rotd50, rotd100, rotd50_2;
};

// Drops the header line, turns commas into blanks and lets stream extraction split the fields, so
// the CSV's column order must be that of the members of FixtureRow. A missing file gives an empty
// vector, which the test of the 111 periods reports. The row starts zeroed, so fields absent from
// a short line stay 0.
std::vector<FixtureRow> fixture() {
  std::ifstream in(kRecords + "RSN8883_spectra.csv");
  std::string line;
  std::getline(in, line);
  std::vector<FixtureRow> rows;
  while (std::getline(in, line)) {
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream fields(line);
    FixtureRow row{};
    fields >> row.period >> row.psa090 >> row.psa360 >> row.rotd50 >> row.rotd100 >> row.rotd50_2;
    rows.push_back(row);
  }
  return rows;
}

// Reads the two records and the fixture once for the whole suite, because the tests share them
// unchanged. A test that needs altered samples must work on a copy, as the one with the silent
// partner does.
class Rsn8883 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The order sets the component index in the results: 090 is component 0 and 360 is component
    // 1, which the comparisons with psa090 and psa360 rely on.
    components_ = new std::vector<RecordComponent>(record_components(
        {shipped("RSN8883_14383980_13849090.AT2"), shipped("RSN8883_14383980_13849360.AT2")}));
    rows_ = new std::vector<FixtureRow>(fixture());
  }
  static void TearDownTestSuite() {
    delete components_;
    delete rows_;
  }
  // Keeps the order of the rows, so index j of a computed spectrum belongs to row j of the
  // fixture. It reads rows_, so it can be called only once SetUpTestSuite has run.
  static std::vector<double> periods() {
    std::vector<double> periods;
    for (const FixtureRow& row : *rows_) periods.push_back(row.period);
    return periods;
  }
  static std::vector<RecordComponent>* components_;
  static std::vector<FixtureRow>* rows_;
};

std::vector<RecordComponent>* Rsn8883::components_ = nullptr;
std::vector<FixtureRow>* Rsn8883::rows_ = nullptr;

TEST_F(Rsn8883, TheFixtureHoldsTheNgaWest2PeriodsFromOneHundredthTo20Seconds) {
  // Fatal, because front() and back() on an empty vector are undefined.
  ASSERT_EQ(rows_->size(), 111u);
  EXPECT_EQ(rows_->front().period, 0.01);
  EXPECT_EQ(rows_->back().period, 20.0);
  for (std::size_t j = 1; j < rows_->size(); ++j) EXPECT_LT((*rows_)[j - 1].period, (*rows_)[j].period);
  ASSERT_EQ(components_->size(), 2u);
  EXPECT_EQ((*components_)[0].samples.size(), 16396u);
}

TEST_F(Rsn8883, SpectraAndRotD50At5And2PercentAreTheFixtures) {
  RecordSpectra spectra;
  // An empty string means success. The order of the dampings sets the first index of the results:
  // 0 is 5 % and 1 is 2 %; for psa and psv the component and then the period follow.
  ASSERT_EQ(record_spectra(*components_, periods(), {0.05, 0.02}, spectra), "");
  ASSERT_TRUE(spectra.pair);
  // Both records hold 16396 samples, so nothing is padded and no note is due. The test of the
  // RSN175 pair shows the note that unequal lengths bring.
  EXPECT_TRUE(spectra.notes.empty());
  // The fixture's 17 digits: any difference is a changed oscillator.
  const auto expect_close = [](double computed, double fixed) { EXPECT_NEAR(computed, fixed, 1e-13 * fixed); };
  for (std::size_t j = 0; j < rows_->size(); ++j) {
    const FixtureRow& row = (*rows_)[j];
    SCOPED_TRACE(row.period);
    expect_close(spectra.psa[0][0][j], row.psa090);
    expect_close(spectra.psa[0][1][j], row.psa360);
    expect_close(spectra.rotd50[0][j], row.rotd50);
    expect_close(spectra.rotd100[0][j], row.rotd100);
    expect_close(spectra.rotd50[1][j], row.rotd50_2);
    // PSV in m/s: PSA in g over omega, 1 g = 9.80665 m/s2.
    EXPECT_NEAR(spectra.psv[0][0][j], row.psa090 * records::kStandardGravity / (TWO_PI / row.period),
                1e-13 * spectra.psv[0][0][j]);
  }
}

// PEER's published spectra of these records are not on this machine: the
// fixture is checked against the exact response of each oscillator under
// the record taken as linear between samples, in long double by the matrix
// exponential (no use of the program's coefficients), at the same
// sub-steps and free tail as the program's.
TEST_F(Rsn8883, TheFixtureIsTheExactResponseOfEachOscillatorInLongDouble) {
  const std::vector<double>& h1 = (*components_)[0].samples;
  const std::vector<double>& h2 = (*components_)[1].samples;
  const double dt = (*components_)[0].time_step;
  // Whole degrees from 0 to 179 are enough: turning the axis by 180 degrees only flips the sign of
  // the response, and the peaks are taken of absolute values.
  std::vector<long double> cosines(180), sines(180);
  for (int a = 0; a < 180; ++a) {
    cosines[a] = std::cos(a * static_cast<long double>(PI) / 180.0L);
    sines[a] = std::sin(a * static_cast<long double>(PI) / 180.0L);
  }
  for (std::size_t j = 0; j < rows_->size(); ++j) {
    const FixtureRow& row = (*rows_)[j];
    SCOPED_TRACE(row.period);
    const OscillatorSchedule s = oscillator_schedule(row.period, dt);
    // Pseudo-acceleration is omega squared times the peak displacement. The samples are in g, so
    // the product is in g like the fixture's columns.
    const long double w2 = static_cast<long double>(s.omega) * s.omega;
    for (const auto& [acc, fixed] : {std::pair{&h1, row.psa090}, std::pair{&h2, row.psa360}}) {
      const oracle::ExactPeaks exact = oracle::exact_peaks(0.05, s.omega, *acc, dt, s.N_SUB, s.h, s.N_FREE);
      EXPECT_NEAR(fixed, static_cast<double>(w2 * exact.displacement), 1e-9 * fixed);
    }
    // The rotated responses at a fifth of the periods, both dampings'
    // RotD50 and the 5 % RotD100: each angle's peak over every sub-step.
    if (j % 5 != 0) continue;
    // Reached at j = 0, 5, ..., 110, that is 23 of the 111 periods, because the loop below works
    // through 180 angles at each sub-step for each damping.
    for (const auto& [xi, rotd50] : {std::pair{0.05, row.rotd50}, std::pair{0.02, row.rotd50_2}}) {
      // The propagator depends on damping, frequency and sub-step length, which stay fixed for one
      // oscillator, so it is built once outside the time loop.
      const oracle::Matrix4 phi = oracle::ramp_propagator(xi, s.omega, s.h);
      oracle::ExactState x1, x2;
      long double vector_peak = 0.0L;
      std::vector<long double> rotated(180, 0.0L);
      const auto n = static_cast<std::int64_t>(h1.size());
      // Beyond the last sample the ground is at rest. At k = n - 1 the acceleration ramps from the
      // last sample to 0 within one step, and the N_FREE steps after it have zero at both ends,
      // which lets a peak in free vibration count.
      for (std::int64_t k = 0; k < n + s.N_FREE; ++k) {
        const long double s1 = k < n ? h1[k] : 0.0L, e1 = k + 1 < n ? h1[k + 1] : 0.0L;
        const long double s2 = k < n ? h2[k] : 0.0L, e2 = k + 1 < n ? h2[k + 1] : 0.0L;
        for (std::int32_t sub = 0; sub < s.N_SUB; ++sub) {
          // Each sub-step takes its share of the straight line between two samples. With N_SUB =
          // 4, sub = 1 runs from a quarter to a half of the way, and its end value is the start
          // value of the next one, so the load has no jumps.
          x1 = oracle::exact_step(phi, x1, s1 + (e1 - s1) * sub / s.N_SUB, s1 + (e1 - s1) * (sub + 1) / s.N_SUB, s.h);
          x2 = oracle::exact_step(phi, x2, s2 + (e2 - s2) * sub / s.N_SUB, s2 + (e2 - s2) * (sub + 1) / s.N_SUB, s.h);
          // RotD100 is compared with the peak length of the response vector, which is the maximum
          // over a continuous angle. The largest of the 180 whole-degree peaks could fall slightly
          // below it.
          vector_peak = std::max(vector_peak, std::hypot(x1.x, x2.x));
          for (int a = 0; a < 180; ++a) {
            rotated[a] = std::max(rotated[a], std::fabs(cosines[a] * x1.x + sines[a] * x2.x));
          }
        }
      }
      // Sorting gives up the link between peak and angle, which the median does not need. With 180
      // values it is the mean of the 90th and 91st, at indices 89 and 90.
      std::sort(rotated.begin(), rotated.end());
      const double exact_rotd50 = static_cast<double>(w2 * (rotated[89] + rotated[90]) / 2.0L);
      EXPECT_NEAR(rotd50, exact_rotd50, 1e-9 * rotd50) << xi;
      // The fixture has no RotD100 column at 2 %. Comparing doubles with == works here because xi
      // is a copy of the same literal.
      if (xi == 0.05) {
        EXPECT_NEAR(row.rotd100, static_cast<double>(w2 * vector_peak), 1e-9 * row.rotd100);
      }
    }
  }
}

TEST_F(Rsn8883, WithASilentPartnerRotD100IsTheComponentsSpectrumAndRotD50ItsShareAt45Degrees) {
  // x2 = 0: the vector response is |x1|, and the rotated one |x1 cos(theta)|,
  // whose median over whole degrees is cos 45 degrees of the peak.
  std::vector<RecordComponent> pair = {(*components_)[0], (*components_)[0]};
  pair[1].label = "silent";
  std::fill(pair[1].samples.begin(), pair[1].samples.end(), 0.0);
  RecordSpectra spectra;
  ASSERT_EQ(record_spectra(pair, periods(), {0.05}, spectra), "");
  for (std::size_t j = 0; j < rows_->size(); ++j) {
    SCOPED_TRACE((*rows_)[j].period);
    const double psa = spectra.psa[0][0][j];
    // These identities involve no rounding and are compared exactly: the length of (x, 0) is |x|,
    // the root of a squared plus 0 is a, and a product with 0 is 0.
    EXPECT_EQ(spectra.rotd100[0][j], psa);
    EXPECT_EQ(spectra.srss[0][j], psa);
    EXPECT_EQ(spectra.geometric_mean[0][j], 0.0);
    // Of |cos| over 0 to 179 degrees, 90 degrees gives the smallest value and 89, 88, ... degrees
    // then give two equal values each. Indices 89 and 90 of the sorted values therefore both hold
    // cos 45 degrees.
    EXPECT_NEAR(spectra.rotd50[0][j], psa * std::cos(PI / 4.0), 1e-12 * psa);
  }
}

TEST(RecordSpectra, HorizontalsOfUnequalLengthArePairedWithTheGroundAtRestAfterTheShorter) {
  // RSN175's two horizontals: 7814 and 7810 samples.
  const std::vector<RecordComponent> components =
      record_components({shipped("RSN175_IMPVALL.H_H-E12140.AT2"), shipped("RSN175_IMPVALL.H_H-E12230.AT2")});
  const std::vector<double> periods = {0.05, 0.3, 1.0, 4.0};
  RecordSpectra spectra;
  ASSERT_EQ(record_spectra(components, periods, {0.05}, spectra), "");
  ASSERT_EQ(spectra.notes.size(), 1u);
  // 7814 - 7810 = 4 samples, and 4 x 0.005 s = 0.02 s.
  EXPECT_EQ(spectra.notes[0], "RSN175_IMPVALL.H_H-E12230.AT2 ends 4 samples (0.02 s) before "
                              "RSN175_IMPVALL.H_H-E12140.AT2: the pair takes the ground at rest after its end");
  // Zeros after a record's end change none of its own spectrum.
  for (std::size_t j = 0; j < periods.size(); ++j) {
    const std::vector<double> padded = [&] {
      std::vector<double> p = components[1].samples;
      p.resize(components[0].samples.size(), 0.0);
      return p;
    }();
    const PairSpectraResult pair = pair_spectra_of(components[0].samples, padded, 0.005, periods, 0.05);
    // The pair is the same computation on the same padded samples, so it must agree exactly. The
    // component's own spectrum comes from the record without padding, hence the small tolerance on
    // the next comparison.
    EXPECT_EQ(spectra.rotd50[0][j], pair.rotd50[j]);
    EXPECT_NEAR(pair.second[j], spectra.psa[0][1][j], 1e-12 * pair.second[j]);
  }
}

TEST(RecordSpectra, PairsNeedOneStepAndOneUnitAndAtMostThreeComponents) {
  const records::Record h1 = shipped("RSN175_IMPVALL.H_H-E12140.AT2");
  // The copies differ from h1 in one field alone, so a refusal can come from nothing but the step
  // or the unit.
  records::Record coarse = h1, in_gal = h1;
  coarse.time_step = 0.01;
  in_gal.unit = records::AccelerationUnit::cm_per_s2;
  const std::vector<double> periods = {0.1, 1.0};
  struct Case {
    const char* name;
    std::vector<records::Record> records;
    const char* refusal;
  } cases[] = {
      {"steps", {h1, coarse}, "have different time steps (0.005 and 0.01 s)"},
      {"units", {h1, in_gal}, "are in different units (g and cm/s2)"},
      {"four components", {h1, h1, h1, h1}, "4 components: give at most three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordSpectra spectra;
    // Looks for a part of the message, since the full text also names the components. An accepted
    // pair returns an empty string, in which nothing is found, so it fails here too.
    EXPECT_NE(record_spectra(record_components(c.records), periods, {0.05}, spectra).find(c.refusal), std::string::npos);
  }
}

TEST(RecordMeasures, AreTheProgramsInTheRecordsOwnUnitsAndStandardGravity) {
  // In g: accelerations in g, velocities and lengths in m/s and m with
  // 1 g = 9.80665 m/s2; in cm/s2: cm/s and cm, gravity 980.665 cm/s2.
  const RecordComponent in_g = record_components({shipped("RSN175_IMPVALL.H_H-E12140.AT2")})[0];
  const RecordComponent in_gal = record_components({shipped("A-CAT090.AT2.smc")})[0];
  const MotionMeasures g_measures = record_measures(in_g, 0.05);
  // With gravity 1 the program treats g as its unit, and its results need one factor of 9.80665.
  // That holds for Arias intensity as well: with a = g x, pi / (2 g) times the integral of a
  // squared is g times pi / 2 times the integral of x squared. The duration d5_95 needs no factor.
  const MotionMeasures program = motion_measures(in_g.samples, in_g.time_step, 1.0, default_measure_periods(), 0.05);
  ASSERT_EQ(g_measures.refusal, "");
  double peak = 0;
  for (double value : in_g.samples) peak = std::max(peak, std::fabs(value));
  EXPECT_EQ(g_measures.measures.pga, peak);
  EXPECT_EQ(g_measures.measures.pgv, program.measures.pgv * 9.80665);
  EXPECT_EQ(g_measures.measures.pgd, program.measures.pgd * 9.80665);
  EXPECT_EQ(g_measures.measures.arias, program.measures.arias * 9.80665);
  EXPECT_EQ(g_measures.measures.housner, program.measures.housner * 9.80665);
  EXPECT_EQ(g_measures.measures.d5_95, program.measures.d5_95);

  const MotionMeasures gal_measures = record_measures(in_gal, 0.05);
  // The results are compared exactly, so gravity must be the same double on both sides; the
  // quotient 9.80665 / 0.01 and the literal 980.665 may differ in the last bit.
  const MotionMeasures gal_program =
      motion_measures(in_gal.samples, in_gal.time_step, 9.80665 / 0.01, default_measure_periods(), 0.05);
  EXPECT_EQ(gal_measures.measures.pgv, gal_program.measures.pgv);
  EXPECT_EQ(gal_measures.measures.arias, gal_program.measures.arias);

  const std::string csv = record_measures_csv({in_g, in_gal}, {g_measures, gal_measures});
  std::istringstream lines(csv);
  std::string header, first, second;
  std::getline(lines, header);
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(header.substr(0, 117),
            "record,component,samples,time step [s],acceleration unit,length unit,PGA [acceleration unit],PGA time "
            "[s],PGV [length");
  EXPECT_EQ(first.substr(0, 55), "RSN175_IMPVALL.H_H-E12140.AT2,140,7814,0.005,g,m,0.1449");
  // The component field between the two commas is empty because this SMC file names none.
  // Comparing prefixes leaves the later digits of PGA out of the test.
  EXPECT_EQ(second.substr(0, 42), "A-CAT090.AT2.smc,,1646,0.02,cm/s2,cm,41.35");
}

TEST(RecordTables, NamesAreCsvFieldsAndAComponentOfAFileOfSeveralIsNamedWithIt) {
  records::ReadOptions options;
  options.unit = records::AccelerationUnit::cm_per_s2;
  std::vector<RecordComponent> components = record_components({shipped("accel_ts.bbp", options)});
  ASSERT_EQ(components.size(), 3u);
  EXPECT_EQ(components[1].label, "accel_ts.bbp:EW");
  // A label with both a comma and quotes must come out as one CSV field: wrapped in quotes, with
  // the inner quotes doubled.
  components[0].label = "site \"A\", NS";
  RecordSpectra spectra;
  ASSERT_EQ(record_spectra(components, {0.2, 2.0}, {0.05}, spectra), "");
  const std::string csv = record_spectra_csv(components, spectra);
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "period [s],frequency [Hz],\"PSA site \"\"A\"\", NS 5% [cm/s2]\",\"PSV site \"\"A\"\", NS 5% [cm/s]\","
            "PSA accel_ts.bbp:EW 5% [cm/s2],PSV accel_ts.bbp:EW 5% [cm/s],PSA accel_ts.bbp:UD 5% [cm/s2],"
            "PSV accel_ts.bbp:UD 5% [cm/s],GM 5% [cm/s2],SRSS 5% [cm/s2],RotD50 5% [cm/s2],RotD100 5% [cm/s2]");
  // One header row and one row for each of the two periods, each closed by a newline.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);
}

}  // namespace
