// The USGS design-maps JSON for ASCE/SEI 7-22 read as it comes, from a
// response made in the service's documented shape (tests/data/usgs/), and
// broken copies of it refused naming the key at fault.
#include "kit/target/usgs_design_maps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "codes/asce7_22.h"
#include "support/program_run.h"

namespace {

namespace codes = synthoseis::codes;
using nlohmann::json;
using synthoseis::kit::read_usgs_design_maps;
using synthoseis::kit::UsgsRead;

// The file is read on the first call and kept in a function-local static, so the tests share one
// text. Callers get a const reference and must copy or parse it before changing anything.
const std::string& fixture_text() {
  static const std::string text = synthoseis::testing_support::read_file(
      std::filesystem::path(SYNTHOSEIS_TEST_DATA_DIR) / "data" / "usgs" / "asce7-22-site-c.json");
  return text;
}

// One ordinate in g for each of the 22 periods, in the order of kAsce722Periods. The broken copies
// below count on these positions: index 3 is 0.76, index 7 is 1.38 and index 21, the last, is
// 0.04.
const std::vector<double> kDesign = {0.65, 0.66, 0.69, 0.76, 0.94, 1.12, 1.25, 1.38, 1.42, 1.42, 1.4,
                                     1.32, 1.2,  0.95, 0.76, 0.52, 0.39, 0.24, 0.17, 0.13, 0.068, 0.04};

TEST(UsgsDesignMaps, ReadsBothSpectraAndTheDesignBasis) {
  const UsgsRead read = read_usgs_design_maps(fixture_text());
  // ASSERT rather than EXPECT: after a refusal the spectra below would hold nothing worth
  // comparing, and the message says why the read failed.
  ASSERT_TRUE(read.ok()) << read.message();
  const std::vector<double> periods(std::begin(codes::kAsce722Periods), std::end(codes::kAsce722Periods));
  EXPECT_EQ(read.spectra.design.periods, periods);
  // Exact equality is meant: the values must come through as the doubles nearest to the decimals
  // in the file, with no scaling or rounding on the way.
  EXPECT_EQ(read.spectra.design.ordinates, kDesign);
  // The optional must be checked before the lines below dereference it, as doing so on an empty
  // one is undefined.
  ASSERT_TRUE(read.spectra.mcer.has_value());
  EXPECT_EQ(read.spectra.mcer->periods, periods);
  EXPECT_EQ(read.spectra.mcer->ordinates.front(), 0.975);
  EXPECT_EQ(read.spectra.mcer->ordinates.back(), 0.06);
  const auto& basis = read.spectra.basis;
  EXPECT_EQ(basis.site_class, "C");
  EXPECT_EQ(basis.risk_category, "II");
  EXPECT_EQ(basis.latitude, 34.05);
  EXPECT_EQ(basis.longitude, -118.25);
  // The pairs agree with each other: sds is two thirds of sms (1.92 * 2/3 = 1.28), and sd1 is two
  // thirds of sm1 (1.17 * 2/3 = 0.78).
  EXPECT_EQ(basis.sds, 1.28);
  EXPECT_EQ(basis.sd1, 0.78);
  EXPECT_EQ(basis.sms, 1.92);
  EXPECT_EQ(basis.sm1, 1.17);
  EXPECT_EQ(basis.pgam, 0.98);
  EXPECT_EQ(basis.tl, 8.0);

  // The spectrum made of it: the 22 ordinates at their periods, and the
  // ordinate at T = 0 as the zero-period value (the deck's PGA_TARGET).
  const codes::CodeResult design = codes::asce7_22_spectrum({read.spectra.design, read.spectra.mcer, false, {}});
  ASSERT_TRUE(design.ok()) << design.reason;
  EXPECT_EQ(design.spectrum.zero_period, 0.65);
  for (std::size_t i = 0; i < periods.size(); ++i) {
    // The tolerance is relative, so small ordinates are held as tightly as large ones: 0.04 g must
    // match within 4e-14 g. The loop starts at T = 0, so the lookup is tried there too.
    EXPECT_NEAR(codes::spectral_value(design.spectrum, periods[i]), kDesign[i], 1e-12 * kDesign[i]) << periods[i];
  }
  // The inputs are those of the design call but for the third field, which is now true and selects
  // the MCER spectrum. Its value at T = 0 must be the 0.975 read from the file.
  const codes::CodeResult mcer = codes::asce7_22_spectrum({read.spectra.design, read.spectra.mcer, true, {}});
  ASSERT_TRUE(mcer.ok()) << mcer.reason;
  EXPECT_EQ(mcer.spectrum.zero_period, 0.975);
}

// A copy of the fixture changed by `edit`, as text.
std::string edited(const std::function<void(json&)>& edit) {
  // Parsing afresh gives every call its own tree, so one edit can't leak into the next case or
  // into the shared text.
  json j = json::parse(fixture_text());
  edit(j);
  // dump escapes control characters inside strings, so a site class holding a line break still
  // reaches the reader as valid JSON and is refused for its content, not its syntax.
  return j.dump(2);
}

// Returns a reference into j, so changes made through it stay in the tree. The [] operator adds a
// missing key as null instead of failing, so a misspelt path here would edit the wrong place
// silently.
json& design(json& j) { return j["response"]["data"]["multiPeriodDesignSpectrum"]; }

TEST(UsgsDesignMaps, WithoutTheMcerSpectrumTheMcerIsOneAndAHalfTimesTheDesign) {
  // Two forms of absence must act alike: the key left out, and the key present with null. The
  // design spectrum is stricter, as null is refused there.
  for (const auto& edit : std::vector<std::function<void(json&)>>{
           [](json& j) { j["response"]["data"].erase("multiPeriodMCErSpectrum"); },
           [](json& j) { j["response"]["data"]["multiPeriodMCErSpectrum"] = nullptr; }}) {
    const UsgsRead read = read_usgs_design_maps(edited(edit));
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_FALSE(read.spectra.mcer.has_value());
    const codes::CodeResult mcer = codes::asce7_22_spectrum({read.spectra.design, read.spectra.mcer, true, {}});
    ASSERT_TRUE(mcer.ok()) << mcer.reason;
    for (std::size_t i = 0; i < kDesign.size(); ++i) {
      // With no MCER spectrum given, the factor 1.5 supplies it: 1.5 * 0.65 = 0.975 at T = 0 and
      // 1.5 * 0.04 = 0.06 at the last period, the same end values as the fixture's own MCER
      // spectrum.
      EXPECT_NEAR(codes::spectral_value(mcer.spectrum, codes::kAsce722Periods[i]), 1.5 * kDesign[i], 1e-12 * kDesign[i]);
    }
  }
}

// The design basis is kept when given; absent or null, it is left empty.
TEST(UsgsDesignMaps, AnAbsentDesignBasisIsLeftEmpty) {
  const UsgsRead read = read_usgs_design_maps(edited([](json& j) {
    // Dropping the whole request takes the site class, risk category, latitude and longitude with
    // it, since they sit under request.parameters.
    j.erase("request");
    j["response"]["data"].erase("sds");
    j["response"]["data"]["tl"] = nullptr;
  }));
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(read.spectra.basis.site_class, "");
  EXPECT_FALSE(read.spectra.basis.latitude.has_value());
  EXPECT_FALSE(read.spectra.basis.sds.has_value());
  EXPECT_FALSE(read.spectra.basis.tl.has_value());
  // The untouched neighbour of the removed values must still be read: one gap doesn't empty the
  // rest of the basis.
  EXPECT_EQ(read.spectra.basis.sd1, 0.78);
}

// Every case makes its edit on a fresh copy. Where a check compares neighbours, the later one is
// named: with periods 4 and 5 swapped, 0.075 s at index 4 still rises, and 0.05 s at index 5 is at
// fault. A first period of 0.005 s stays below the next, 0.01 s, so only the rule that the list
// starts at 0 s can refuse it.
TEST(UsgsDesignMaps, RefusesBrokenCopiesNamingTheKey) {
  const std::string d = "response.data.multiPeriodDesignSpectrum";
  const std::string m = "response.data.multiPeriodMCErSpectrum";
  struct Case {
    const char* what;
    std::function<void(json&)> edit;
    // The key is the full dotted path with zero-based indices, and is empty when the fault is the
    // top-level value itself.
    std::string key, reason;  // reason: a part of it
  } cases[] = {
      {"no periods", [](json& j) { design(j).erase("periods"); }, d + ".periods", "missing"},
      {"no ordinates", [](json& j) { design(j).erase("ordinates"); }, d + ".ordinates", "missing"},
      {"no design spectrum", [](json& j) { j["response"]["data"].erase("multiPeriodDesignSpectrum"); }, d, "missing"},
      {"no data", [](json& j) { j["response"].erase("data"); }, "response.data", "missing"},
      {"no response", [](json& j) { j.erase("response"); }, "response", "missing"},
      {"design spectrum null", [](json& j) { design(j) = nullptr; }, d, "not an object"},
      {"periods a number", [](json& j) { design(j)["periods"] = 0.2; }, d + ".periods", "not an array"},
      {"an ordinate text", [](json& j) { design(j)["ordinates"][3] = "0.76"; }, d + ".ordinates[3]", "not a number"},
      {"an ordinate null", [](json& j) { design(j)["ordinates"][21] = nullptr; }, d + ".ordinates[21]", "not a number"},
      {"one ordinate short", [](json& j) { design(j)["ordinates"].erase(21); }, d + ".ordinates", "22 periods but 21 ordinates"},
      {"periods swapped", [](json& j) { std::swap(design(j)["periods"][4], design(j)["periods"][5]); },
       d + ".periods[5]", "0.05 s is not above the previous one, 0.075 s"},
      {"a period repeated", [](json& j) { design(j)["periods"][2] = 0.01; }, d + ".periods[2]", "not above the previous one"},
      {"not from T = 0", [](json& j) { design(j)["periods"][0] = 0.005; }, d + ".periods[0]", "must be 0 s"},
      {"a negative ordinate", [](json& j) { design(j)["ordinates"][7] = -1.38; }, d + ".ordinates[7]", "-1.38 g at 0.15 s is not above 0 g"},
      {"a zero ordinate", [](json& j) { design(j)["ordinates"][21] = 0; }, d + ".ordinates[21]", "not above 0 g"},
      {"a broken MCER spectrum", [](json& j) { j["response"]["data"]["multiPeriodMCErSpectrum"].erase("ordinates"); },
       m + ".ordinates", "missing"},
      {"a negative MCER ordinate", [](json& j) { j["response"]["data"]["multiPeriodMCErSpectrum"]["ordinates"][0] = -0.975; },
       m + ".ordinates[0]", "not above 0 g"},
      {"sds a text", [](json& j) { j["response"]["data"]["sds"] = "1.28"; }, "response.data.sds", "not a number"},
      {"tl negative", [](json& j) { j["response"]["data"]["tl"] = -8; }, "response.data.tl", "-8 lies outside"},
      {"latitude out of range", [](json& j) { j["request"]["parameters"]["latitude"] = 134.05; },
       "request.parameters.latitude", "134.05 lies outside -90 to 90"},
      // The site class and risk category go into a deck's comment line: a
      // line break or anything but letters and digits is refused.
      {"site class with a line break", [](json& j) { j["request"]["parameters"]["siteClass"] = "C\nPGA_TARGET 9"; },
       "request.parameters.siteClass", "letters and digits"},
      {"risk category a number", [](json& j) { j["request"]["parameters"]["riskCategory"] = 2; },
       "request.parameters.riskCategory", "not a text"},
      {"risk category empty", [](json& j) { j["request"]["parameters"]["riskCategory"] = ""; },
       "request.parameters.riskCategory", "letters and digits"},
      {"an array at the top", [](json& j) { j = json::array({j}); }, "", "not a JSON object"},
  };
  for (const Case& c : cases) {
    const UsgsRead read = read_usgs_design_maps(edited(c.edit));
    EXPECT_FALSE(read.ok()) << c.what;
    // The key is compared whole but the reason only in part, so the wording around the tested
    // phrase may change freely.
    EXPECT_EQ(read.key, c.key) << c.what << ": " << read.message();
    EXPECT_NE(read.reason.find(c.reason), std::string::npos) << c.what << ": " << read.message();
    // A refused value may itself hold a line break, as in the site class case, and it must not
    // split the message.
    EXPECT_EQ(read.message().find('\n'), std::string::npos) << c.what << ": one line";
  }
}

TEST(UsgsDesignMaps, RefusesTextThatIsNotJson) {
  std::string overflow = fixture_text();
  // Only the four characters of the number are replaced and the bracket stays, so the text is
  // still well-formed JSON. 1e999 lies far above the largest double, about 1.8e308. If the fixture
  // no longer held this text, replace would throw.
  overflow.replace(overflow.find("0.04]"), 4, "1e999");
  // Bytes are counted from 1: in the third case the brace is byte 1, the quoted key bytes 2 to 11,
  // the colon 12, the space 13 and the control character 14. The truncated text is checked without
  // a position.
  struct Case {
    std::string text, reason;
  } cases[] = {
      {"", "not JSON: a syntax error at byte 1"},
      {fixture_text().substr(0, 200), "not JSON: a syntax error at byte"},
      {"{\"response\": \x01}", "not JSON: a syntax error at byte 14"},
      {overflow, "a number beyond the range of a double"},
  };
  for (const Case& c : cases) {
    // The text goes in directly, because edited() would parse it first and throw before the reader
    // saw it.
    const UsgsRead read = read_usgs_design_maps(c.text);
    EXPECT_FALSE(read.ok());
    // No key is named, even for the number out of range, whose place in the document would
    // otherwise be known.
    EXPECT_EQ(read.key, "");
    EXPECT_NE(read.reason.find(c.reason), std::string::npos) << read.reason;
  }
}

}  // namespace
