// The companion's own exports read back as records: the CSV, JSON and
// two-column files give the run's samples bit for bit and its step exactly,
// the one-column OpenSees values the run's in g, and the AT2 its step
// exactly and its samples to the seven digits it prints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "kit/files/records/read_record.h"
#include "kit/kit_runs.h"

namespace {

using namespace synthoseis::kit::records;
using namespace kit_test;

struct ExportCase {
  const char* what;
  std::string deck;
  std::optional<AccelerationUnit> unit;  // the deck's, as the files name it
};

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(RecordExports, TheCompanionsExportsReadBackExactly) {
  SmallDeck long_step;
  long_step.dt = "0.0123456789";  // more than the AT2's eight columns
  long_step.unit = "cm";
  long_step.gravity = "980.665";
  long_step.pga = "300";
  SmallDeck no_unit;
  no_unit.dt = "0.005";
  no_unit.unit = "";
  const std::vector<ExportCase> cases = {
      {"the example deck",
       read_file(fs::path(SYNTHOSEIS_TEST_DATA_DIR) / "decks" / "example-design-spectrum" / "input.deck"),
       AccelerationUnit::m_per_s2},
      {"a step of ten digits, in cm", long_step.text(), AccelerationUnit::cm_per_s2},
      {"a deck without a unit", no_unit.text(), std::nullopt},
  };
  for (const ExportCase& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch("records-exports");
    write_file(scratch / "motion.deck", c.deck);
    const Outcome outcome = kit("run '" + (scratch / "motion.deck").string() + "' --out '" +
                                    (scratch / "out").string() + "' --no-page",
                                scratch);
    // Warnings (status 1) leave the files written as without them.
    ASSERT_EQ(outcome.status, outcome.err.find("synthoseis-kit run: warning: ") == std::string::npos ? 0 : 1)
        << outcome.err;
    const auto run = nlohmann::json::parse(read_file(scratch / "out" / "run.json"));
    const double dt = run.at("time_step").get<double>();
    const double gravity = run.at("gravity").get<double>();
    const std::vector<double> acceleration = run.at("acceleration").get<std::vector<double>>();
    ASSERT_FALSE(acceleration.empty());

    // A deck without a unit labels its files "[-]": the unit is given.
    ReadOptions options;
    if (!c.unit) options.unit = AccelerationUnit::m_per_s2;
    for (const char* suffix : {".csv", ".json", ".time-acc.txt"}) {
      SCOPED_TRACE(suffix);
      std::string refusal;
      const Record record = read_record_file(scratch / "out" / (std::string("motion") + suffix), options, refusal);
      ASSERT_EQ(refusal, "");
      EXPECT_EQ(record.time_step, dt);
      EXPECT_EQ(record.unit, c.unit.value_or(AccelerationUnit::m_per_s2));
      ASSERT_EQ(record.components.size(), 1u);
      EXPECT_TRUE(same_bits(record.samples(), acceleration));
    }

    ReadOptions in_g;
    in_g.unit = AccelerationUnit::g;
    in_g.dt = dt;
    std::string refusal;
    const Record opensees = read_record_file(scratch / "out" / "motion.acc.txt", in_g, refusal);
    ASSERT_EQ(refusal, "");
    std::vector<double> in_gravity;
    for (double value : acceleration) in_gravity.push_back(value / gravity);
    EXPECT_TRUE(same_bits(opensees.samples(), in_gravity));

    const Record at2 = read_record_file(scratch / "out" / "motion.AT2", {}, refusal);
    ASSERT_EQ(refusal, "");
    EXPECT_EQ(at2.provenance.format, "PEER NGA-West2 AT2");
    EXPECT_EQ(at2.time_step, dt);
    EXPECT_EQ(at2.unit, AccelerationUnit::g);
    EXPECT_EQ(at2.provenance.station, "SYNTHOSEIS");
    ASSERT_EQ(at2.samples().size(), acceleration.size());
    for (std::size_t i = 0; i < acceleration.size(); ++i) {
      // Seven significant digits: within half a unit of the seventh.
      ASSERT_LE(std::fabs(at2.samples()[i] - in_gravity[i]), 5.0000001e-7 * std::fabs(in_gravity[i]) + 1e-99) << i;
    }
  }
}

}  // namespace
