// TS 1170.5 site parameters in the companion's JSON and CSV shapes: the
// fixtures (tests/data/nz/) read alike from both, one site on its own, and
// broken files refused naming the key or line at fault.
#include "kit/target/nz_site_parameters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/program_run.h"

namespace {

using synthoseis::kit::NzSite;
using synthoseis::kit::NzSitesRead;
using synthoseis::kit::read_nz_sites_csv;
using synthoseis::kit::read_nz_sites_json;

// Loads a whole fixture as text, because the readers under test take the file's contents and not
// its path. SYNTHOSEIS_TEST_DATA_DIR must be defined by the build.
std::string fixture(const char* name) {
  return synthoseis::testing_support::read_file(std::filesystem::path(SYNTHOSEIS_TEST_DATA_DIR) / "data" / "nz" / name);
}

TEST(NzSiteParameters, TheJsonAndCsvFixturesHoldTheSameSites) {
  const NzSitesRead json = read_nz_sites_json(fixture("ts1170.5-sites.json"));
  const NzSitesRead csv = read_nz_sites_csv(fixture("ts1170.5-sites.csv"));
  // These four checks are ASSERTs because the loop below indexes sites 0 to 2 of both reads: after
  // a failed read or a wrong count it would run past the end.
  ASSERT_TRUE(json.ok()) << json.message();
  ASSERT_TRUE(csv.ok()) << csv.message();
  ASSERT_EQ(json.sites.size(), 3u);
  ASSERT_EQ(csv.sites.size(), 3u);
  const NzSite expected[] = {{"Wellington", "IV", 0.55, 1.3, 0.6, 3.0, ""},
                             {"Wellington", "V", 0.6, 1.25, 0.8, 3.5, ""},
                             {"Christchurch", "IV", 0.42, 1.05, 0.55, 3.0, ""}};
  for (std::size_t i = 0; i < 3; ++i) {
    // Both reads go through the same comparisons, exact to the bit, so the two formats must turn
    // the same decimal text into the same double. A failure prints the site's index but not which
    // format it came from.
    for (const NzSite* read : {&json.sites[i], &csv.sites[i]}) {
      EXPECT_EQ(read->location, expected[i].location) << i;
      EXPECT_EQ(read->site_class, expected[i].site_class) << i;
      EXPECT_EQ(read->pga, expected[i].pga) << i;
      EXPECT_EQ(read->sas, expected[i].sas) << i;
      EXPECT_EQ(read->tc, expected[i].tc) << i;
      EXPECT_EQ(read->td, expected[i].td) << i;
    }
  }
  EXPECT_EQ(json.sites[1].where, "sites[1]");
  EXPECT_EQ(csv.sites[1].where, "line 4");  // after the comment and the header
}

TEST(NzSiteParameters, OneSiteOnItsOwnColumnsInAnyOrderAndQuotedFields) {
  // An object without a "sites" key is read as a single site. The missing location gives an empty
  // text instead of an error, and `where` is empty because there is no list position to name.
  const NzSitesRead one = read_nz_sites_json(R"({"site_class": "III", "pga": 0.3, "sas": 0.8, "tc": 0.4, "td": 2.5})");
  ASSERT_TRUE(one.ok()) << one.message();
  ASSERT_EQ(one.sites.size(), 1u);
  EXPECT_EQ(one.sites[0].location, "");
  EXPECT_EQ(one.sites[0].sas, 0.8);
  EXPECT_EQ(one.sites[0].where, "");

  // One text covers several rules: columns found by name in other letter case and order, an extra
  // column passed over, blanks around 0.4 dropped, a comma and doubled quotes inside quoted
  // fields, CRLF endings, and a blank last line that makes no site.
  const NzSitesRead csv = read_nz_sites_csv(
      "TD,tc,Sas,PGA,Site_Class,Location,note\r\n"
      "2.5, 0.4 ,0.8,0.3,III,\"Palmerston North, Manawatu\",\"any \"\"note\"\", ignored\"\r\n\n");
  ASSERT_TRUE(csv.ok()) << csv.message();
  ASSERT_EQ(csv.sites.size(), 1u);
  EXPECT_EQ(csv.sites[0].location, "Palmerston North, Manawatu");
  EXPECT_EQ(csv.sites[0].site_class, "III");
  EXPECT_EQ(csv.sites[0].pga, 0.3);
  EXPECT_EQ(csv.sites[0].tc, 0.4);
  EXPECT_EQ(csv.sites[0].td, 2.5);
}

// Two inputs sit just past a limit: the unfinished JSON is 11 bytes long, so its error falls at
// byte 12, and the long location has 41 letters where 40 are allowed.
TEST(NzSiteParameters, BrokenFilesAreRefusedNamingTheKeyOrLine) {
  struct Case {
    const char* what;
    bool json;
    std::string text;
    // Only the beginning of the reader's message, so that a case may stop before the wording that
    // follows.
    const char* message;
  } cases[] = {
      {"not JSON", true, "{\"sites\": [", "not JSON: a syntax error at byte 12"},
      {"not an object", true, "[1, 2]", "not a JSON object of site parameters"},
      {"sites not an array", true, R"({"sites": {}})", "sites: not an array of sites"},
      {"no site", true, R"({"sites": []})", "sites: no site"},
      {"a key missing", true, R"({"sites": [{"site_class": "I", "pga": 0.1, "sas": 0.2, "tc": 0.3}]})",
       "sites[0].td: missing"},
      {"a number as text", true, R"({"site_class": "I", "pga": "0.1", "sas": 0.2, "tc": 0.3, "td": 1})",
       "pga: not a number"},
      {"another site class", true, R"({"site_class": "E", "pga": 0.1, "sas": 0.2, "tc": 0.3, "td": 1})",
       "site_class: site class \"E\" is not one of I, II, III, IV, V, VI, VII"},
      {"a location that is not one line", true,
       R"({"location": "A\nB", "site_class": "I", "pga": 0.1, "sas": 0.2, "tc": 0.3, "td": 1})",
       "location: not a location of up to 40 letters"},
      {"a number beyond a double", true, R"({"site_class": "I", "pga": 1e999, "sas": 0.2, "tc": 0.3, "td": 1})",
       "not JSON that can be read"},
      {"no header", false, "", "no header line naming site_class, pga, sas, tc and td"},
      {"a column missing", false, "site_class,pga,sas,tc\nI,0.1,0.2,0.3\n",
       "line 1: the header names no column td (it needs site_class, pga, sas, tc and td)"},
      {"no site below the header", false, "site_class,pga,sas,tc,td\n# nothing\n", "no site below the header"},
      {"a field short", false, "site_class,pga,sas,tc,td\nI,0.1,0.2,0.3\n", "line 2: 4 fields under a header of 5"},
      {"not a number", false, "site_class,pga,sas,tc,td\nI,0.1,0.2,0.3,1 s\n", "line 2: td: \"1 s\" is not a number"},
      {"a quote not closed", false, "location,site_class,pga,sas,tc,td\n\"Nelson,I,0.1,0.2,0.3,1\n",
       "line 2: a quote is not closed"},
      {"text after a quote", false, "location,site_class,pga,sas,tc,td\n\"Nelson\" Bays,I,0.1,0.2,0.3,1\n",
       "line 2: text after a closing quote"},
      {"a location too long", false,
       "location,site_class,pga,sas,tc,td\n" + std::string(41, 'x') + ",I,0.1,0.2,0.3,1\n",
       "line 2: location: not a location of up to 40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NzSitesRead read = c.json ? read_nz_sites_json(c.text) : read_nz_sites_csv(c.text);
    EXPECT_FALSE(read.ok());
    // A refused file yields no sites at all, not the ones read before the fault.
    EXPECT_TRUE(read.sites.empty());
    // rfind with start position 0 can match only at the beginning, so this is a starts-with test;
    // the whole message is printed on failure.
    EXPECT_EQ(read.message().rfind(c.message, 0), 0u) << read.message();
  }
}

}  // namespace
