// run.json, the run value's third source: the value written whole and
// read back the same, a run of format 1 (the measures' former keys) still
// read, and a file that is not the run's refused with its reason.
#include <gtest/gtest.h>

#include <string>

#include "kit/kit_runs.h"
#include "kit/run/in_process.h"
#include "kit/run/measures.h"
#include "kit/run/run_json.h"

namespace {

using namespace kit_test;
namespace sk = synthoseis::kit;

// run.json holds the run value whole: read back, it gives the same files.
TEST(RunFolder, ReadBackGivesTheSameValue) {
  const std::string deck = SmallDeck().text();
  const auto run = synthoseis::kit::run_in_process("site.deck", deck);
  ASSERT_TRUE(run.has_motion);
  const std::string json = synthoseis::kit::run_json(run, {});
  synthoseis::kit::FinishedRun back;
  ASSERT_EQ(synthoseis::kit::read_run_json(json, run.report, back), "");
  EXPECT_EQ(back.acceleration, run.acceleration);
  EXPECT_EQ(back.velocity, run.velocity);
  EXPECT_EQ(back.displacement, run.displacement);
  EXPECT_EQ(back.husid, run.husid);
  ASSERT_EQ(back.spectra.size(), run.spectra.size());
  EXPECT_EQ(back.spectra[0].sv, run.spectra[0].sv);
  EXPECT_EQ(back.measures.pga, run.measures.pga);
  EXPECT_EQ(back.measures.d5_75, run.measures.d5_75);
  EXPECT_EQ(synthoseis::kit::run_json(back, {}), json);
  // A report changed after the run is not the run's.
  EXPECT_NE(synthoseis::kit::read_run_json(json, run.report + " ", back), "");
}

// A run.json of format 1, as the companion wrote it before the measures
// took their keys from the measure table.
std::string as_format_1(std::string json) {
  const std::size_t start = json.find("\"measures\": {");
  const std::size_t end = json.find('}', start);
  std::string block = json.substr(start, end - start);
  for (const sk::Measure& measure : sk::measure_table()) {
    const std::string now = "\"" + std::string(measure.key) + "\": ", before = "\"" + std::string(measure.former_key) + "\": ";
    block.replace(block.find(now), now.size(), before);
  }
  json.replace(start, end - start, block);
  json.replace(json.find("\"format_version\": 2"), 19, "\"format_version\": 1");
  return json;
}

TEST(RunJson, AFileOfFormat1IsReadWithItsFormerKeys) {
  const auto run = sk::run_in_process("site.deck", SmallDeck().text());
  const std::string json = sk::run_json(run, {});
  const std::string old = as_format_1(json);
  ASSERT_NE(old, json);
  sk::FinishedRun back;
  ASSERT_EQ(sk::read_run_json(old, run.report, back), "");
  for (const sk::Measure& measure : sk::measure_table()) {
    EXPECT_EQ(back.measures.*measure.value, run.measures.*measure.value) << measure.key;
  }
  // Written again, it is of today's format.
  EXPECT_EQ(sk::run_json(back, {}), json);
}

TEST(RunJson, AFileThatIsNotTheRunsIsRefusedWithItsReason) {
  const auto run = sk::run_in_process("site.deck", SmallDeck().text());
  const std::string json = sk::run_json(run, {});
  auto replaced = [&json](const std::string& from, const std::string& to) {
    std::string text = json;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string json;
    const char* reason;
  };
  const Case cases[] = {
      {"not JSON", "{\"format\": ", "not a run written by synthoseis-kit run"},
      {"another kind of file", "{\"format\": \"a suite\"}", "not a run written by synthoseis-kit run"},
      {"a later format", replaced("\"format_version\": 2", "\"format_version\": 3"), "a run of another format version"},
      {"a measure missing", replaced("\"PGA time\": ", "\"PGA instant\": "), "not a complete run"},
      {"another deck", replaced("\"sha256\": \"", "\"sha256\": \"0"), "its deck is not the one the run recorded"},
      {"a series cut short", replaced("\"velocity\": [", "\"velocity\": [0,"), "its motion's series differ in length"},
  };
  for (const Case& c : cases) {
    sk::FinishedRun back;
    const std::string reason = sk::read_run_json(c.json, run.report, back);
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.name << ": " << reason;
  }
}

}  // namespace
