// The record readers on every shipped record, on broken copies of them, and
// on the options that fill in what a file does not state.
#include "kit/files/records/read_record.h"
#include "kit/run/input_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>

#include "record_files.h"

namespace {

using namespace synthoseis::kit::records;
using namespace records_test;

// Reads bytes held in memory under a name the test chooses. The name matters: its extension can
// decide the format, and it opens the refusals the tests compare in full.
Record read(const std::string& bytes, const std::string& file, const ReadOptions& options, std::string& refusal) {
  return read_record(bytes, file, options, refusal);
}

// No options (a named value: GCC 12 misjudges brace-initialised ones in
// the case tables as used uninitialised).
const ReadOptions none;

// Leaves the other options at their defaults, so a file read with it must still state its own time
// step.
ReadOptions with_unit(AccelerationUnit unit) {
  ReadOptions options;
  options.unit = unit;
  return options;
}

// Passes the step on unchecked, which lets the tests hand 0, a negative number or infinity to the
// reader. The unit stays unset and must come from the file.
ReadOptions with_dt(double dt) {
  ReadOptions options;
  options.dt = dt;
  return options;
}

// Every shipped record: its format, sample count, step and first and last
// values as the file writes them (the literals are the file's own text),
// its unit and what its header says of it.
struct ShippedCase {
  const char* file;
  ReadOptions options;
  const char* format;
  std::size_t samples;
  double step;
  // Has as many pairs as there are names in components; the loop of the test indexes both with the
  // same k.
  std::vector<std::pair<double, double>> first_and_last;  // per component
  AccelerationUnit unit;
  // An empty name stands for a file that does not name its component.
  std::vector<std::string> components;
  const char* event;
  const char* date;
  const char* station;
};

TEST(RecordReaders, EveryShippedRecordReadsAsItsFileWritesIt) {
  // The numbers are compared exactly: a literal and the file's text with the same digits must
  // round to the same double. The SMC step is written 1.0 / 50 because that file gives 50 samples
  // a second and no step.
  const std::vector<ShippedCase> cases = {
      {"RSN175_IMPVALL.H_H-E12140.AT2", none, "PEER NGA-West2 AT2", 7814, .0050, {{.3654112E-03, -.2553209E-03}},
       AccelerationUnit::g, {"140"}, "Imperial Valley-06", "10/15/1979", "El Centro Array #12"},
      {"RSN175_IMPVALL.H_H-E12230.AT2", none, "PEER NGA-West2 AT2", 7810, .0050, {{-.1424379E-03, -.2391487E-03}},
       AccelerationUnit::g, {"230"}, "Imperial Valley-06", "10/15/1979", "El Centro Array #12"},
      {"RSN1546_CHICHI_TCU122-N.AT2", none, "PEER NGA-West2 AT2", 18000, .0050, {{-.8090828E-04, .1292284E-03}},
       AccelerationUnit::g, {"N"}, "Chi-Chi Taiwan", "9/20/1999", "TCU122"},
      {"RSN8883_14383980_13849090.AT2", none, "PEER NGA-West2 AT2", 16396, 0.005, {{8.6900441E-08, 2.3375500E-05}},
       AccelerationUnit::g, {"90"}, "14383980", "7/29/2008", "Anaheim - Lakeview & Riverdale"},
      {"RSN8883_14383980_13849360.AT2", none, "PEER NGA-West2 AT2", 16396, 0.005, {{-4.2537755E-07, -5.8646429E-04}},
       AccelerationUnit::g, {"360"}, "14383980", "7/29/2008", "Anaheim - Lakeview & Riverdale"},
      {"A-CAT090.AT2.smc", none, "USGS SMC", 1646, 1.0 / 50, {{9.5746585E-04, 4.1989844E-02}},
       AccelerationUnit::cm_per_s2, {""}, "", "", ""},
      {"A-CAT180.AT2.smc", none, "USGS SMC", 1646, 1.0 / 50, {{4.1843182E-03, 1.9560158E-02}},
       AccelerationUnit::cm_per_s2, {""}, "", "", ""},
      {"KNG007_EW_Y.txt", none, "two columns (time, acceleration)", 15000, 0.02, {{-0.0023030507, 0.0052754892}},
       AccelerationUnit::g, {""}, "", "", ""},
      {"KNG007_NS_X.txt", none, "two columns (time, acceleration)", 15000, 0.02, {{0.0002548175, -0.0010150341}},
       AccelerationUnit::g, {""}, "", "", ""},
      // The file's header says "cm/s", a unit of velocity, of what it calls
      // an acceleration time series: read only with the unit given.
      {"accel_ts.bbp", with_unit(AccelerationUnit::cm_per_s2), "SCEC BBP", 4096, 0.025,
       {{-1.340300e-02, 1.681040e-06}, {-3.024800e-02, -2.402810e-06}, {2.979500e-02, 0.000000e+00}},
       AccelerationUnit::cm_per_s2, {"NS", "EW", "UD"}, "", "", ""},
  };
  for (const ShippedCase& c : cases) {
    SCOPED_TRACE(c.file);
    std::string refusal;
    const Record record = read_record_file(kRecords / c.file, c.options, refusal);
    ASSERT_EQ(refusal, "");
    EXPECT_EQ(record.provenance.format, c.format);
    // The provenance keeps the path as it was passed in, folder included, when a record is read
    // through the file wrapper.
    EXPECT_EQ(record.provenance.file, (kRecords / c.file).string());
    EXPECT_EQ(record.time_step, c.step);
    EXPECT_EQ(record.unit, c.unit);
    // The count is fatal because the loop below indexes the components, and the sample count is
    // fatal in turn because front() and back() need a vector that is not empty.
    ASSERT_EQ(record.components.size(), c.components.size());
    for (std::size_t k = 0; k < c.components.size(); ++k) {
      EXPECT_EQ(record.components[k].name, c.components[k]);
      ASSERT_EQ(record.components[k].samples.size(), c.samples);
      EXPECT_EQ(record.components[k].samples.front(), c.first_and_last[k].first);
      EXPECT_EQ(record.components[k].samples.back(), c.first_and_last[k].second);
    }
    EXPECT_EQ(record.provenance.event, c.event);
    EXPECT_EQ(record.provenance.date, c.date);
    EXPECT_EQ(record.provenance.station, c.station);
  }
}

TEST(RecordReaders, ProvenanceKeepsTheHeaderAndSaysWhereTheStepAndUnitCameFrom) {
  std::string refusal;
  const Record at2 = read_record_file(kRecords / "RSN175_IMPVALL.H_H-E12140.AT2", {}, refusal);
  ASSERT_EQ(refusal, "");
  EXPECT_EQ(at2.provenance.name, "PEER NGA STRONG MOTION DATABASE RECORD");
  EXPECT_EQ(at2.provenance.component, "140");
  ASSERT_EQ(at2.provenance.header.size(), 4u);
  EXPECT_EQ(at2.provenance.header[2], "ACCELERATION TIME SERIES IN UNITS OF G");
  EXPECT_EQ(at2.provenance.unit_text, "G");
  EXPECT_EQ(at2.provenance.unit_from, "line 3");
  EXPECT_EQ(at2.provenance.time_step_from, "DT= on line 4");

  const Record smc = read_record_file(kRecords / "A-CAT090.AT2.smc", {}, refusal);
  // Trailing blanks are part of the expected text: the header lines are kept as the file pads them
  // and are not trimmed.
  ASSERT_EQ(refusal, "");
  // The text lines that say something (not "*") and the comment lines.
  EXPECT_EQ(smc.provenance.header.front(), "0 UNKNOWN                 ");
  EXPECT_NE(std::find(smc.provenance.header.begin(), smc.provenance.header.end(),
                      "|WHITTIER 10/01/87 14:42, CARSON-CATSKILL AVE, 090 (USC STATION 90040)          "),
            smc.provenance.header.end());
  // Tells how the step was derived, which is 1 / 50 = 0.02 s, and from which line, so that a
  // reader can check it in the file.
  EXPECT_EQ(smc.provenance.time_step_from, "the sample rate 50/s on line 18");
  // Type 0 is accepted because the header calls the data an acceleration, and the note records
  // that choice. A file of type 3, velocity, is refused in the broken cases below.
  EXPECT_EQ(smc.provenance.notes, std::vector<std::string>{"data type 0 (unknown): read as acceleration, as its header says"});

  const Record bbp = read_record_file(kRecords / "accel_ts.bbp", with_unit(AccelerationUnit::cm_per_s2), refusal);
  ASSERT_EQ(refusal, "");
  // The unit the file states is kept as written even though the unit given overrides it. The note
  // below puts the two side by side, so the override stays visible.
  EXPECT_EQ(bbp.provenance.unit_text, "cm/s");
  EXPECT_EQ(bbp.provenance.unit_from, "the unit given");
  EXPECT_EQ(bbp.provenance.notes,
            std::vector<std::string>{"the file states the unit \"cm/s\" (the column names on line 5); read in the unit "
                                     "given, cm/s2"});
}

// The older PEER layout: the count and step as plain numbers on line 4,
// named after them in either order, and "EVENT DATE TIME, STATION,
// COMPONENT" on line 2.
TEST(RecordReaders, OlderPeerLayoutReadsItsCountAndStepFromLineFour) {
  const std::string nga = shipped("RSN175_IMPVALL.H_H-E12140.AT2");
  const std::string older = with_line(with_line(nga, 2, " IMPERIAL VALLEY 10/15/79 2316, EL CENTRO ARRAY 12, 140"), 4,
                                      "  7814    0.0050   NPTS, DT");
  const std::string reversed = with_line(nga, 4, "  0.0050  7814   DT, NPTS");
  for (const std::string& text : {older, reversed}) {
    std::string refusal;
    const Record record = read(text, "old.AT2", {}, refusal);
    ASSERT_EQ(refusal, "");
    EXPECT_EQ(record.provenance.format, "PEER AT2 (older layout)");
    EXPECT_EQ(record.time_step, 0.005);
    ASSERT_EQ(record.samples().size(), 7814u);
    // The last value shows that the samples were still counted from the right line after the
    // header was read in the other layout.
    EXPECT_EQ(record.samples().back(), -.2553209E-03);
  }
  std::string refusal;
  const Record record = read(older, "old.AT2", {}, refusal);
  EXPECT_EQ(record.provenance.event, "IMPERIAL VALLEY");
  EXPECT_EQ(record.provenance.date, "10/15/79 2316");
  EXPECT_EQ(record.provenance.station, "EL CENTRO ARRAY 12");
  EXPECT_EQ(record.provenance.component, "140");
}

// Units on line 3 in the spellings PEER files use.
TEST(RecordReaders, At2UnitsOnLineThree) {
  const std::string nga = shipped("RSN175_IMPVALL.H_H-E12140.AT2");
  const std::vector<std::pair<std::string, AccelerationUnit>> cases = {
      {"ACCELERATION TIME SERIES IN UNITS OF G", AccelerationUnit::g},
      {"ACCELERATION TIME HISTORY IN UNITS OF G.", AccelerationUnit::g},
      {"ACCELERATION TIME SERIES IN UNITS OF CM/S/S", AccelerationUnit::cm_per_s2},
      {"ACCELERATION TIME SERIES IN UNITS OF CM/SEC/SEC", AccelerationUnit::cm_per_s2},
      {"ACCELERATION TIME SERIES IN UNITS OF cm/s^2", AccelerationUnit::cm_per_s2},
      {"ACCELERATION TIME SERIES IN UNITS OF GAL", AccelerationUnit::cm_per_s2},
      {"ACCELERATION TIME SERIES IN UNITS OF M/S2", AccelerationUnit::m_per_s2},
      {"ACCELERATION TIME SERIES IN UNITS OF m/s\xC2\xB2", AccelerationUnit::m_per_s2},
  };
  for (const auto& [line, unit] : cases) {
    SCOPED_TRACE(line);
    std::string refusal;
    const Record record = read(with_line(nga, 3, line), "units.AT2", {}, refusal);
    ASSERT_EQ(refusal, "");
    EXPECT_EQ(record.unit, unit);
  }
}

// A malformed file gets one line naming the file and the line at fault.
struct BrokenCase {
  const char* what;
  const char* file;
  // An empty function leaves the file as shipped. Such cases put the fault in the options, as with
  // a dt that contradicts the file's own step.
  std::function<std::string(const std::string&)> edit;
  ReadOptions options;
  // The whole message is compared, with its file name, line number and figures, so a change of
  // wording in the reader has to be followed here.
  std::string refusal;
};

TEST(RecordReaders, BrokenCopiesOfTheShippedFilesAreRefusedAtTheirLine) {
  // Each name serves twice: to load the shipped file and as the name it is read under, which is
  // why it opens the expected refusals.
  const char* kAt2 = "RSN175_IMPVALL.H_H-E12140.AT2";
  const char* kSmc = "A-CAT090.AT2.smc";
  const char* kTwo = "KNG007_EW_Y.txt";
  const char* kBbp = "accel_ts.bbp";
  const ReadOptions cm = with_unit(AccelerationUnit::cm_per_s2);
  // The returned functions run long after this call has ended, so they capture the line number and
  // the text by value; a reference would dangle.
  auto line = [](std::size_t n, std::string text) {
    return [n, text](const std::string& file) { return with_line(file, n, text); };
  };
  // Replaces a piece of text within one line and keeps the rest. The replacements often have the
  // width of the original, which matters in the SMC header, whose fields are read by columns.
  auto on_line = [](std::size_t n, std::string from, std::string to) {
    return [n, from, to](const std::string& file) { return with_on_line(file, n, from, to); };
  };
  auto cut = [](std::size_t n) { return [n](const std::string& file) { return first_lines(file, n); }; };
  const std::vector<BrokenCase> cases = {
      // AT2
      {"cut short", kAt2, cut(104), none,
       "RSN175_IMPVALL.H_H-E12140.AT2:104: the data ends after 500 of the NPTS 7814 values: the file is cut short"},
      {"cut within the header", kAt2, cut(3), none,
       "RSN175_IMPVALL.H_H-E12140.AT2:3: the file ends within the four header lines of an AT2 file"},
      {"NaN", kAt2, on_line(10, ".3369873E-03", "NaN"), none,
       "RSN175_IMPVALL.H_H-E12140.AT2:10: \"NaN\" is not a finite number"},
      {"infinity", kAt2, on_line(10, ".3369873E-03", "-Inf"), none,
       "RSN175_IMPVALL.H_H-E12140.AT2:10: \"-Inf\" is not a finite number"},
      {"beyond a double", kAt2, on_line(10, ".3369873E-03", ".3369873E+309"), none,
       "RSN175_IMPVALL.H_H-E12140.AT2:10: \".3369873E+309\" is beyond the range of a double"},
      {"not a number", kAt2, on_line(10, ".3369873E-03", ".33698.73E-03"), none,
       "RSN175_IMPVALL.H_H-E12140.AT2:10: \".33698.73E-03\" is not a number"},
      {"bad count", kAt2, on_line(4, "7814", "78x4"), none,
       "RSN175_IMPVALL.H_H-E12140.AT2:4: NPTS= \"78x4\" is not a whole number"},
      {"count above the data", kAt2, on_line(4, "7814", "7815"), none,
       "RSN175_IMPVALL.H_H-E12140.AT2:1567: the data ends after 7814 of the NPTS 7815 values: the file is cut short"},
      {"count below the data", kAt2, on_line(4, "7814", "7813"), none,
       "RSN175_IMPVALL.H_H-E12140.AT2:1567: more values than NPTS 7813 (value \"-.2553209E-03\" is one too many)"},
      {"no samples", kAt2, on_line(4, "7814", "   0"), none,
       "RSN175_IMPVALL.H_H-E12140.AT2:4: NPTS 0: the record has no samples"},
      {"step 0", kAt2, on_line(4, ".0050", "0.000"), none,
       "RSN175_IMPVALL.H_H-E12140.AT2:4: the time step 0 s (DT= on line 4) is not a positive number of seconds"},
      {"negative step", kAt2, on_line(4, " .0050", "-.0050"), none,
       "RSN175_IMPVALL.H_H-E12140.AT2:4: the time step -0.005 s (DT= on line 4) is not a positive number of seconds"},
      {"step in milliseconds", kAt2, on_line(4, "SEC", "MSEC"), none,
       "RSN175_IMPVALL.H_H-E12140.AT2:4: DT= is followed by \"MSEC,\": the step must be in seconds (SEC)"},
      {"no count line", kAt2, line(4, "   7814   .0050"), none,
       "RSN175_IMPVALL.H_H-E12140.AT2:4: line 4 \"7814   .0050\" is not an AT2 count line (\"NPTS= N, DT= STEP SEC\" or "
       "\"N STEP NPTS, DT\")"},
      {"unknown unit", kAt2, line(3, "ACCELERATION TIME SERIES IN UNITS OF FURLONGS/FORTNIGHT2"), none,
       "RSN175_IMPVALL.H_H-E12140.AT2:3: unknown unit \"FURLONGS/FORTNIGHT2\": the units read are g, m/s2, cm/s2 (gal), "
       "mm/s2, ft/s2 or in/s2; give the unit"},
      {"a velocity series", kAt2, line(3, "VELOCITY TIME SERIES IN UNITS OF CM/S"), none,
       "RSN175_IMPVALL.H_H-E12140.AT2:3: line 3 \"VELOCITY TIME SERIES IN UNITS OF CM/S\" is not of an acceleration time "
       "series"},
      {"a unit that disagrees with the one given", kAt2, nullptr, cm,
       "RSN175_IMPVALL.H_H-E12140.AT2:3: the file states the unit \"G\" (g); the unit given is cm/s2"},
      {"a step that disagrees with the dt given", kAt2, nullptr, with_dt(0.01),
       "RSN175_IMPVALL.H_H-E12140.AT2:4: the file's time step 0.005 s (DT= on line 4) is not the dt given, 0.01 s"},
      {"binary garbage", kAt2, on_line(8, ".3488257E-03", std::string("\x00\x9f\x13\x00", 4)), none,
       "RSN175_IMPVALL.H_H-E12140.AT2:8: byte 0x00 is not text: the file is not a record in any format read here"},
      // SMC
      {"SMC cut short", kSmc, cut(200), none,
       "A-CAT090.AT2.smc:200: the data ends after 820 of the 1646 samples of integer header field 17: the file is cut "
       "short"},
      {"SMC cut within its comments", kSmc, cut(30), none,
       "A-CAT090.AT2.smc:30: the file ends within its 9 comment lines (integer header field 16)"},
      {"SMC count above the data", kSmc, on_line(14, "      1646", "      1647"), none,
       "A-CAT090.AT2.smc:366: the data ends after 1646 of the 1647 samples of integer header field 17: the file is "
       "cut short"},
      {"SMC sample rate 0", kSmc, on_line(18, "0.5000000E+02", "0.0000000E+00"), none,
       "A-CAT090.AT2.smc:18: the sample rate (real header field 2) 0 is not a positive number of samples per second"},
      {"SMC sample rate undefined", kSmc, on_line(18, "0.5000000E+02", "0.1700000E+39"), none,
       "A-CAT090.AT2.smc:18: the sample rate (real header field 2) 1.7e+38 is not a positive number of samples per "
       "second"},
      {"SMC NaN", kSmc, on_line(37, "4.5568822E-03", "          NaN"), none,
       "A-CAT090.AT2.smc:37: \"NaN\" is not a finite number"},
      {"SMC of velocity", kSmc, line(1, "3 VELOCITY"), none,
       "A-CAT090.AT2.smc:1: data type 3 \"VELOCITY\" is not an accelerogram (1 or 2)"},
      {"SMC with an empty header field", kSmc, on_line(13, "         9", "          "), none,
       "A-CAT090.AT2.smc:13: header field 8 of this line (columns 71-80) is empty"},
      // Two columns
      {"non-uniform time", kTwo, line(101, "1.9900000000    -0.0063651659"), none,
       "KNG007_EW_Y.txt:101: time 1.99 s should be 1.98 s (row 100 at the uniform step 0.02 s of the first two "
       "times): 0.5 of a step off, at most 1e-06 allowed"},
      {"a missing row", kTwo,
       [](const std::string& file) {
         std::vector<std::string> lines = lines_of(file);
         lines.erase(lines.begin() + 100);
         return joined(lines);
       },
       none,
       "KNG007_EW_Y.txt:101: time 2 s should be 1.98 s (row 100 at the uniform step 0.02 s of the first two times): "
       "1 of a step off, at most 1e-06 allowed"},
      {"time step 0", kTwo, line(3, "0.0000000000    -0.0033309029"), none,
       "KNG007_EW_Y.txt:3: time 0 s does not follow the first time 0 s: the time step must be positive"},
      {"time going back", kTwo, line(3, "-0.0200000000    -0.0033309029"), none,
       "KNG007_EW_Y.txt:3: time -0.02 s does not follow the first time 0 s: the time step must be positive"},
      {"a time column that disagrees with the dt given", kTwo, nullptr, with_dt(0.01),
       "KNG007_EW_Y.txt:3: time 0.02 s should be 0.01 s (row 2 at the uniform step 0.01 s given as dt): 1 of a step "
       "off, at most 1e-06 allowed"},
      {"NaN acceleration", kTwo, on_line(50, "-0.0020246760", "nan"), none,
       "KNG007_EW_Y.txt:50: \"nan\" is not a finite number"},
      {"a row of three", kTwo, on_line(50, "-0.0020246760", "-0.0020246760 1"), none,
       "KNG007_EW_Y.txt:50: 3 values on a row where the rows above have 2"},
      {"unknown unit in the column header", kTwo, line(1, "#Time [sec] \tAcceleration [furlong/s2]"), none,
       "KNG007_EW_Y.txt:1: unknown unit \"furlong/s2\": the units read are g, m/s2, cm/s2 (gal), mm/s2, ft/s2 or in/s2; "
       "give the unit"},
      {"no unit stated", kTwo, line(1, "#Time, Acceleration"), none,
       "KNG007_EW_Y.txt: the file does not state its unit: give the unit (g, m/s2, cm/s2 (gal), mm/s2, ft/s2 or in/s2)"},
      {"cut within a row", kTwo, [](const std::string& file) { return file.substr(0, file.find("-0.0016329510")); }, none,
       "KNG007_EW_Y.txt:7: 1 value on a row where the rows above have 2"},
      // BBP
      {"BBP row of three", kBbp, on_line(12, ",2.194840e-02", ""), cm,
       "accel_ts.bbp:12: 3 values on a row: a .bbp row holds the time and three components (NS, EW, UD)"},
      {"BBP non-uniform time", kBbp, on_line(12, "1.500000e-01", "1.510000e-01"), cm,
       "accel_ts.bbp:12: time 0.151 s should be 0.15 s (row 7 at the uniform step 0.025 s of the first two times): "
       "0.04 of a step off, at most 1e-06 allowed"},
      {"BBP unit of velocity", kBbp, nullptr, none,
       "accel_ts.bbp:5: \"cm/s\" is a unit of velocity, not of acceleration; give the unit if the values are "
       "accelerations"},
      // Any format
      {"empty", kAt2, [](const std::string&) { return std::string(); }, none, "RSN175_IMPVALL.H_H-E12140.AT2: the file is empty"},
      {"blank", kTwo, [](const std::string&) { return std::string(" \r\n\n\t\n"); }, none, "KNG007_EW_Y.txt: the file is empty"},
      {"UTF-16", kTwo,
       [](const std::string& file) {
         // Builds little-endian UTF-16 by hand: the byte order mark, then each ASCII character
         // followed by a zero byte. The reader has to recognise the mark first, or the zero bytes
         // would be reported as bytes that are not text.
         std::string wide = "\xFF\xFE";
         // The braces make a string of exactly two characters, c and the zero byte. Parentheses
         // would select the constructor that takes a count and a character.
         for (char c : file.substr(0, 200)) wide += std::string{c, '\0'};
         return wide;
       },
       none, "KNG007_EW_Y.txt: the file is UTF-16 text: save it as UTF-8 or ASCII"},
      {"dt of 0 given", kTwo, nullptr, with_dt(0), "KNG007_EW_Y.txt: dt 0 is not a positive finite time step in seconds"},
      {"negative dt given", kTwo, nullptr, with_dt(-0.01),
       "KNG007_EW_Y.txt: dt -0.01 is not a positive finite time step in seconds"},
      {"infinite dt given", kTwo, nullptr, with_dt(INFINITY),
       "KNG007_EW_Y.txt: dt inf is not a positive finite time step in seconds"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string original = shipped(c.file);
    const std::string text = c.edit ? c.edit(original) : original;
    // Guards the cases themselves: an edit whose text is no longer found in the shipped file would
    // leave it unchanged, and the case would then test nothing.
    ASSERT_TRUE(!c.edit || text != original);
    std::string refusal;
    const Record record = read(text, c.file, c.options, refusal);
    EXPECT_EQ(refusal, c.refusal);
    // A refusal must not leave a partly filled record behind, even when the fault lies on the last
    // line of the data.
    EXPECT_TRUE(record.components.empty());
  }
}

// The format is told by the name's extension, else by the content; a file
// whose format cannot be told is refused with the formats tried, unless the
// caller names it.
TEST(RecordReaders, TheFormatIsToldByTheNameOrTheContentOrNamedByTheCaller) {
  // The first name is the file the bytes come from, the second the name they are read under. The
  // second names carry no extension that belongs to one format, so the content has to decide.
  struct Case {
    const char* shipped_as;
    const char* read_as;
    const char* format;
  };
  const Case cases[] = {
      {"RSN175_IMPVALL.H_H-E12140.AT2", "record.txt", "PEER NGA-West2 AT2"},
      {"RSN175_IMPVALL.H_H-E12140.AT2", "record", "PEER NGA-West2 AT2"},
      {"A-CAT090.AT2.smc", "record.dat", "USGS SMC"},
      {"KNG007_EW_Y.txt", "record.dat", "two columns (time, acceleration)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read_as);
    std::string refusal;
    const Record record = read(shipped(c.shipped_as), c.read_as, {}, refusal);
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(record.provenance.format, c.format);
  }
  // A count named in a comment on line 4 is no AT2 count line.
  std::string refusal;
  const Record commented = read("# made by hand\n#\n#\n# NPTS = 3, acceleration [g]\n0 1\n0.01 2\n0.02 3\n", "motion.dat",
                                {}, refusal);
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(commented.provenance.format, "two columns (time, acceleration)");
  // A .bbp file without its name: four columns are no plain file's.
  ReadOptions cm = with_unit(AccelerationUnit::cm_per_s2);
  // The unit is given, so the missing format is the one thing left to refuse. The result is not
  // kept because the message alone is of interest.
  read(shipped("accel_ts.bbp"), "motion.txt", cm, refusal);
  EXPECT_EQ(refusal,
            "motion.txt:6: cannot tell the format of the file: not a PEER AT2 (no NPTS count on line 4), a USGS SMC (no "
            "integer header on line 12), JSON (no object), plain columns (line 6 is not numbers) or CSV (no "
            "header row with commas); a .bbp file is told by its name; name the format (at2, smc, bbp, plain, csv, "
            "json)");
  // The same bytes under the same name are now accepted, which shows that a named format replaces
  // the guess from name and content.
  cm.format = RecordFormat::bbp;
  const Record named = read(shipped("accel_ts.bbp"), "motion.txt", cm, refusal);
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(named.components.size(), 3u);
  // Prose is no format either.
  read("An acceleration record\nwritten as a letter.\n", "letter.txt", {}, refusal);
  // The prefix is enough here, as the list of formats tried was compared in full above.
  EXPECT_EQ(refusal.substr(0, 60), "letter.txt:1: cannot tell the format of the file: not a PEER");
  // A named format reads the file as that format and nothing else.
  ReadOptions plain;
  // The named format wins over the .AT2 extension, and there is no falling back to another one.
  // The first line of the file has six words, hence the 6 values in the refusal.
  plain.format = RecordFormat::plain;
  read(shipped("RSN175_IMPVALL.H_H-E12140.AT2"), "record.AT2", plain, refusal);
  EXPECT_EQ(refusal, "record.AT2:1: 6 values on a row: a plain record has one column (acceleration) or two (time, acceleration)");
  EXPECT_EQ(format_names(), "at2, smc, bbp, plain, csv, json");
  // Names are matched without regard to case, and an unknown name gives an empty optional instead
  // of an error.
  EXPECT_EQ(format_by_name("SMC"), RecordFormat::smc);
  EXPECT_EQ(format_by_name("mseed"), std::nullopt);
}

TEST(RecordReaders, OneColumnTakesTheStepAndUnitGiven) {
  // Bare numbers state neither step nor unit. The calls below add one at a time: with nothing
  // given the step is asked for first, with dt given the unit is, and with both the file is read.
  const std::string text = "-0.0012741378376970296\n-0.001568416414819918\n0.00015730591550838517\n";
  std::string refusal;
  read(text, "motion.acc.txt", {}, refusal);
  EXPECT_EQ(refusal, "motion.acc.txt: the file does not state its time step: give dt");
  read(text, "motion.acc.txt", with_dt(0.01), refusal);
  EXPECT_EQ(refusal,
            "motion.acc.txt: the file does not state its unit: give the unit (g, m/s2, cm/s2 (gal), mm/s2, ft/s2 or "
            "in/s2)");
  ReadOptions options = with_dt(0.01);
  options.unit = AccelerationUnit::g;
  const Record record = read(text, "motion.acc.txt", options, refusal);
  ASSERT_EQ(refusal, "");
  EXPECT_EQ(record.provenance.format, "one column (acceleration)");
  EXPECT_EQ(record.time_step, 0.01);
  EXPECT_EQ(record.provenance.time_step_from, "the dt given");
  EXPECT_EQ(record.provenance.unit_from, "the unit given");
  // Compared exactly: the values are written with 16 or 17 significant digits, and reading them
  // must give the same doubles as the compiler does.
  EXPECT_EQ(record.samples(), (std::vector<double>{-0.0012741378376970296, -0.001568416414819918, 0.00015730591550838517}));
  // Rows of five values are not a plain file's: they are refused, not read
  // as time and acceleration.
  read("1 2 3 4 5\n6 7 8 9 10\n", "values.txt", options, refusal);
  // The options still hold a valid step and unit, so the width of the rows is the only ground for
  // the refusal.
  EXPECT_EQ(refusal, "values.txt:1: 5 values on a row: a plain record has one column (acceleration) or two (time, acceleration)");
  // A single time gives no step.
  read("# t [s] a [g]\n0.5 0.01\n", "one.txt", {}, refusal);
  EXPECT_EQ(refusal, "one.txt:2: a single time gives no time step: give dt");
}

// A time column that starts late, in times whose doubles differ from the
// decimal step: the step is the decimal difference, rounded once.
TEST(RecordReaders, TheStepOfATimeColumnIsItsDecimalDifference) {
  std::string text = "# time (s)  acceleration (m/s2)\n";
  char row[64];
  for (int i = 0; i < 400; ++i) {
    // Prints two decimals, so the file holds 1000.00, 1000.02, 1000.04 and so on. Near 1000
    // doubles lie further apart than near 0.02, so the difference of two such times carries an
    // error far larger than the rounding of 0.02.
    std::snprintf(row, sizeof row, "%.2f 0.5\n", 1000 + i * 0.02);
    text += row;
  }
  std::string refusal;
  const Record record = read(text, "late.txt", {}, refusal);
  ASSERT_EQ(refusal, "");
  EXPECT_EQ(record.time_step, 0.02);
  // Checks the premise of the test: plain subtraction of the two doubles does not give 0.02. If it
  // did, the expectation on time_step would prove nothing.
  EXPECT_NE(1000.02 - 1000.0, 0.02);
  // The time of the first row is kept and not shifted to 0.
  EXPECT_EQ(record.start_time, 1000.0);
  EXPECT_EQ(record.unit, AccelerationUnit::m_per_s2);
  EXPECT_EQ(record.samples().size(), 400u);
}

// A time column checked against the dt given within a looser tolerance:
// times printed to four decimals at 256 samples a second.
TEST(RecordReaders, TheDtGivenIsCheckedAgainstTheTimeColumnAndTaken) {
  std::string text = "# time [s], acceleration [g]\n";
  char row[64];
  // 1 / 256 = 0.00390625 is printed as 0.0039, so the step of the first two rows is slightly
  // short. It first shows at row 10: 9 / 256 is printed as 0.0352, while 9 x 0.0039 = 0.0351, and
  // 0.0001 / 0.0039 = 0.0256 of a step.
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(row, sizeof row, "%.4f %.6f\n", i / 256.0, 0.001 * (i % 7));
    text += row;
  }
  std::string refusal;
  read(text, "rounded.txt", {}, refusal);
  EXPECT_EQ(refusal, "rounded.txt:11: time 0.0352 s should be 0.0351 s (row 10 at the uniform step 0.0039 s of the first "
                     "two times): 0.0256 of a step off, at most 1e-06 allowed");
  ReadOptions options = with_dt(1.0 / 256);
  read(text, "rounded.txt", options, refusal);
  EXPECT_EQ(refusal.substr(0, 20), "rounded.txt:3: time ") << refusal;
  // Rounding to four decimals moves a time by at most 0.00005 s, which is 0.0128 of this step, so
  // 0.02 lets the rounded times through.
  options.time_tolerance = 0.02;
  const Record record = read(text, "rounded.txt", options, refusal);
  ASSERT_EQ(refusal, "");
  // The record takes the dt given and not the rounded step of the column, so the error of the
  // printed times does not add up along the record.
  EXPECT_EQ(record.time_step, 1.0 / 256);
  EXPECT_EQ(record.provenance.time_step_from, "the dt given, checked against the time column");
  // The upper bound is excluded: half a step away, a time lies as close to the next row as to its
  // own, and the check could no longer tell a missing row.
  options.time_tolerance = 0.5;
  read(text, "rounded.txt", options, refusal);
  EXPECT_EQ(refusal, "rounded.txt: the time tolerance 0.5 is not a fraction of a step from 0 up to 0.5");
}

TEST(RecordReaders, CsvColumnsAreChosenByNameOrUnit) {
  const std::string three = "# a CSV of three components\ntime (s), NS (cm/s/s), EW (cm/s/s), UD (cm/s/s)\n"
                            "0,1,2,3\n0.01,4,5,6\n0.02,7,8,9\n";
  std::string refusal;
  // Without a chosen component the three acceleration columns are all read, in file order, and
  // they share one unit and one time column.
  Record record = read(three, "three.csv", {}, refusal);
  ASSERT_EQ(refusal, "");
  ASSERT_EQ(record.components.size(), 3u);
  EXPECT_EQ(record.components[1].name, "EW");
  EXPECT_EQ(record.components[1].samples, (std::vector<double>{2, 5, 8}));
  EXPECT_EQ(record.unit, AccelerationUnit::cm_per_s2);
  EXPECT_EQ(record.time_step, 0.01);
  // One component by name or number.
  ReadOptions options;
  // Matches the column UD, so names are compared without regard to case.
  options.component = "ud";
  record = read(three, "three.csv", options, refusal);
  ASSERT_EQ(refusal, "");
  ASSERT_EQ(record.components.size(), 1u);
  EXPECT_EQ(record.samples(), (std::vector<double>{3, 6, 9}));
  // A number counts the components from 1 and leaves out the time column, so 2 is EW and not NS,
  // the second column of the file.
  options.component = "2";
  record = read(three, "three.csv", options, refusal);
  EXPECT_EQ(record.samples(), (std::vector<double>{2, 5, 8}));
  options.component = "Z";
  read(three, "three.csv", options, refusal);
  EXPECT_EQ(refusal, "three.csv: no component \"Z\": the file's components are 1 \"NS\", 2 \"EW\", 3 \"UD\"");
  // A column of another name only when named; without a time column, the
  // step given.
  const std::string named = "t,a,v\n0,1,0\n0.5,2,0.75\n";
  // The unit is given, yet the file is refused: "a" does not begin with "acc" and no header states
  // a unit, so the reader does not guess between "a" and "v".
  read(named, "named.csv", with_unit(AccelerationUnit::g), refusal);
  EXPECT_EQ(refusal,
            "named.csv:1: no acceleration column among \"t\", \"a\", \"v\" (a name beginning with \"acc\", or a unit of "
            "acceleration beside a time column): name the column as the component");
  options = with_unit(AccelerationUnit::g);
  // Naming the column settles it. The step still comes from the column "t", 0.5 - 0 = 0.5 s, and
  // "v" is ignored.
  options.component = "a";
  record = read(named, "named.csv", options, refusal);
  ASSERT_EQ(refusal, "");
  EXPECT_EQ(record.samples(), (std::vector<double>{1, 2}));
  EXPECT_EQ(record.time_step, 0.5);
  // The quoted header holds a comma and must stay one field, from which the bracketed unit is
  // split off. The second column holds words, so a column that is not chosen must not be parsed as
  // numbers.
  const std::string untimed = "\"acceleration, filtered [g]\",quality\n0.1,good\n0.2,good\n";
  read(untimed, "untimed.csv", {}, refusal);
  EXPECT_EQ(refusal, "untimed.csv: the file does not state its time step: give dt");
  record = read(untimed, "untimed.csv", with_dt(0.005), refusal);
  ASSERT_EQ(refusal, "");
  EXPECT_EQ(record.components.front().name, "acceleration, filtered");
  EXPECT_EQ(record.unit, AccelerationUnit::g);
  // Refusals of the layout.
  read("0.1,0.2\n0.3,0.4\n", "bare.csv", with_dt(0.01), refusal);
  EXPECT_EQ(refusal, "bare.csv:1: line 1 holds numbers where a CSV record's header row names its columns");
  // The last row lacks a field. It is refused at its own line and not filled with a zero.
  read("time [s],acc [g]\n0,1\n0.01\n", "short.csv", {}, refusal);
  EXPECT_EQ(refusal, "short.csv:3: 1 value on a row where the header row names 2 columns");
  // A time column in another unit is refused, not converted; reading it as seconds would make the
  // step a thousand times too long.
  read("time [ms],acc [g]\n0,1\n1,2\n", "ms.csv", {}, refusal);
  EXPECT_EQ(refusal, "ms.csv:1: the time column's unit \"ms\" is not seconds");
  // A record has one unit for all its components, so columns in g and in m/s2 cannot go into the
  // same one.
  read("time [s],acc x [g],acc y [m/s2]\n0,1,2\n1,2,3\n", "mixed.csv", {}, refusal);
  EXPECT_EQ(refusal, "mixed.csv:1: the columns \"acc x\" and \"acc y\" state different units");
  read("time [s],acc [g]\n", "headonly.csv", {}, refusal);
  EXPECT_EQ(refusal, "headonly.csv:1: no samples: no row follows the header row");
}

TEST(RecordReaders, BbpComponentsByChoice) {
  ReadOptions options = with_unit(AccelerationUnit::cm_per_s2);
  // The choice of a component works for a .bbp file as it does for a CSV: the other two are
  // dropped, and samples() then gives the chosen one.
  options.component = "EW";
  std::string refusal;
  const Record record = read_record_file(kRecords / "accel_ts.bbp", options, refusal);
  ASSERT_EQ(refusal, "");
  ASSERT_EQ(record.components.size(), 1u);
  EXPECT_EQ(record.components[0].name, "EW");
  EXPECT_EQ(record.samples().front(), -3.024800e-02);
  // The format's own header line, "#  Time(sec)  N-S(cm/s/s) ...".
  const std::string own = "# a BBP file\n#    Time(sec)    N-S(cm/s/s)   E-W(cm/s/s)   U-D(cm/s/s)\n"
                          "  0.000000e+00  1.0e+00  2.0e+00  3.0e+00\n  1.000000e-02  4.0e+00  5.0e+00  6.0e+00\n";
  // No options are needed, since this header states cm/s/s in each column. Its names are separated
  // by blanks, not by commas as in the shipped file.
  const Record blank_separated = read(own, "own.bbp", {}, refusal);
  ASSERT_EQ(refusal, "");
  // The name is kept as the header writes it, "U-D", and is not turned into the "UD" of the
  // shipped file.
  EXPECT_EQ(blank_separated.components[2].name, "U-D");
  EXPECT_EQ(blank_separated.components[2].samples, (std::vector<double>{3, 6}));
  EXPECT_EQ(blank_separated.unit, AccelerationUnit::cm_per_s2);
  EXPECT_EQ(blank_separated.time_step, 0.01);
}

TEST(RecordReaders, JsonRecordsAreCheckedAgainstTheirOwnCounts) {
  const std::string good = "{\n \"time_step\": 0.01,\n \"samples\": 3,\n \"units\": {\"acceleration\": \"g\"},\n"
                           " \"acceleration\": [0.1,-0,2.5e-3]\n}\n";
  std::string refusal;
  const Record record = read(good, "motion.json", {}, refusal);
  ASSERT_EQ(refusal, "");
  EXPECT_EQ(record.time_step, 0.01);
  EXPECT_EQ(record.unit, AccelerationUnit::g);
  ASSERT_EQ(record.samples().size(), 3u);
  // -0.0 == 0.0 holds, so a comparison of values could not see a lost sign. Reading "-0" as an
  // integer would lose it.
  EXPECT_TRUE(std::signbit(record.samples()[1]));  // "-0" is the negative zero
  EXPECT_EQ(record.samples()[2], 2.5e-3);
  // Each text puts its keys on lines of their own, so the line number in the refusal shows that
  // the reader found the place of the faulty key or value and not merely the start of the file.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\n \"time_step\": 0.01,\n \"samples\": 4,\n \"acceleration\": [0.1,0,2.5e-3]\n}\n",
       "motion.json:3: \"samples\" \"4\" is not the 3 values of \"acceleration\""},
      {"{\n \"time_step\": 0.01,\n \"acceleration\": [0.1,\n null]\n}\n",
       "motion.json:4: acceleration value 2 is \"null\", not a number"},
      {"{\n \"time_step\": 0,\n \"units\": {\"acceleration\": \"g\"},\n \"acceleration\": [0.1]\n}\n",
       "motion.json:2: the time step 0 s (\"time_step\" on line 2) is not a positive number of seconds"},
      {"{\n \"time_step\": 0.01,\n \"acceleration\": [0.1,\n 0.2,\n", "motion.json:5: not JSON: syntax error while "
       "parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {"{\n \"time_step\": 0.01,\n \"velocity\": [0.1]\n}\n", "motion.json:1: no \"acceleration\" array"},
      {"{\n \"time_step\": 0.01,\n \"acceleration\": [1],\n \"acceleration\": [2]\n}\n",
       "motion.json:3: the key \"acceleration\" appears 2 times"},
      {"{\n \"time_step\": 0.01,\n \"units\": {\"acceleration\": \"m/s\"},\n \"acceleration\": [1]\n}\n",
       "motion.json:3: \"m/s\" is a unit of velocity, not of acceleration; give the unit if the values are "
       "accelerations"},
      {"[0.1, 0.2]", "motion.json:1: a JSON record is an object with \"time_step\" and \"acceleration\""},
      {"{\n \"time_step\": 0.01,\n \"samples\": 1e4003,\n \"acceleration\": [1]\n}\n",
       "motion.json:3: not read as JSON: number overflow parsing '1e4003'"},
  };
  // The record returned is dropped, because these cases check the wording and the line of the
  // refusal.
  for (const auto& [text, expected] : cases) {
    read(text, "motion.json", {}, refusal);
    EXPECT_EQ(refusal, expected);
  }
}

TEST(RecordReaders, TheFileWrapperRefusesFoldersMissingFilesAndFilesTooLarge) {
  std::string refusal;
  read_record_file(kRecords, {}, refusal);
  // In the words every input of the companion is refused in.
  EXPECT_EQ(refusal, kRecords.string() + " is a folder, not a file");
  read_record_file(kRecords / "no-such.AT2", {}, refusal);
  EXPECT_EQ(refusal, "cannot read " + (kRecords / "no-such.AT2").string() + ": No such file or directory");
  // The process number in the name keeps test runs at the same time from sharing, or deleting,
  // each other's file.
  const fs::path large = fs::temp_directory_path() / ("records-test-large-" + std::to_string(::getpid()) + ".AT2");
  { std::ofstream(large) << "x"; }
  // One byte above the limit is the smallest size that must be refused. The stream was closed at
  // the end of its block, so nothing is written after the resize.
  fs::resize_file(large, synthoseis::kit::kLargestInput + 1);
  EXPECT_TRUE(read_record_file(large, {}, refusal).samples().empty());
  read_record_file(large, {}, refusal);
  EXPECT_EQ(refusal, large.string() + " is 256 MiB, more than the 256 MiB the companion reads");
  // Reached even when the checks above fail, because they are EXPECT and not ASSERT, so the large
  // file does not stay behind.
  fs::remove(large);
  // A refusal is one line, whatever the name or the file holds.
  read_record("3 VELOCITY\r\r\n", "two\nlines.smc", {}, refusal);
  // The newline in the name is shown as a question mark and the stray carriage returns of the line
  // are dropped, which keeps the refusal on one line.
  EXPECT_EQ(refusal, "two?lines.smc:1: data type 3 \"VELOCITY\" is not an accelerogram (1 or 2)");
}

// The reader reads records longer than a run holds; the caller refuses
// them by the run's capacity.
TEST(RecordReaders, RecordsLongerThanARunHoldsAreReadAndMeasuredAgainstTheCapacity) {
  // One sample more than the 100001 a run holds. Reading succeeds, so the limit is not the
  // reader's; capacity_refusal has to be asked separately before a run.
  std::string text = "# acceleration [g]\n";
  for (int i = 0; i < 100002; ++i) text += i % 2 ? "0.5\n" : "-0.25\n";
  std::string refusal;
  Record record = read(text, "long.txt", with_dt(0.01), refusal);
  ASSERT_EQ(refusal, "");
  EXPECT_EQ(record.samples().size(), 100002u);
  EXPECT_EQ(capacity_refusal(record), "long.txt: 100002 samples, more than the 100001 of a time history a run holds");
  // Leaves exactly 100001 samples, which are accepted: the limit itself is still allowed.
  record.components.front().samples.pop_back();
  EXPECT_EQ(capacity_refusal(record), "");
}

}  // namespace
