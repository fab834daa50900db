// Hostile names through each format's quoting, read back by that format's
// own reader (tclsh, sh, Python's csv module, the JSON parser): the text
// comes back byte for byte and nothing in it runs.
#include "kit/files/quoting.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace synthoseis::kit {
namespace {

namespace fs = std::filesystem;
using testing_support::ChildSetup;
using testing_support::read_file;
using testing_support::run_child;

// Names a user, a cluster or an attacker may give: each one tries to end
// the quoting it lands in and run something.
std::vector<std::string> hostile_names() {
  // The commands inside would create a file named INJECTED, a trace the tests can look for. Other
  // entries try line breaks, lone braces and brackets, a backslash at the end, blanks at either
  // edge and a text of 8193 bytes. Each entry is valid UTF-8 and has no null byte; both are tested
  // separately.
  return {
      "plain-name.deck",
      "two words.deck",
      "line\nbreak.deck",
      "carriage\rreturn",
      "tab\there",
      "quote\"d.deck",
      "single'quote.deck",
      "$(touch INJECTED).deck",
      "`touch INJECTED`.deck",
      "a; touch INJECTED",
      "a && touch INJECTED",
      "100%_%j_%A_%a.deck",
      "{brace}.deck",
      "unbalanced{brace",
      "closing}brace",
      "[exec touch INJECTED]",
      "$env(HOME)",
      "back\\slash\\",
      "back\\\nslash-newline",
      "\";exec touch INJECTED;\"",
      "}\nexec touch INJECTED\n#{",
      "<script>alert(1)</script>&amp;",
      "séisme-東京-σεισμός.deck",
      "bell\a-escape\x1b[31m-del\x7f",
      "trailing space ",
      " leading space",
      "comma,separated",
      std::string(4096, 'x') + "\n" + std::string(4096, '['),
  };
}

bool ci() {
  const char* value = std::getenv("CI");
  // The null test comes first because a string must not be built from a null pointer, which is
  // what getenv returns for an unset variable.
  return value != nullptr && std::string(value) == "true";
}

// Two lowercase digits per byte, the form that the Tcl and Python scripts below print. Names with
// line breaks can so be compared one per line.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const char ch : bytes) {
    // Where char is signed, a byte such as 0xC3 is negative and would index before the table. As
    // unsigned it gives 12 and 3, that is "c3".
    const auto c = static_cast<unsigned char>(ch);
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The path depends only on the process number, so two objects alive at once in a process would
// share a folder and delete each other's files. Each test therefore holds a single one.
class Scratch {
 public:
  Scratch() : path_(fs::temp_directory_path() / ("quoting-" + std::to_string(::getpid()))) {
    // Clears what an earlier process with the same number may have left, which could otherwise
    // pass for a result of this run.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() { fs::remove_all(path_); }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write(const fs::path& path, const std::string& text) {
  // Binary mode keeps line breaks as given. The stream is a temporary and closes at the end of the
  // statement, so a program started next finds the whole text.
  std::ofstream(path, std::ios::binary) << text;
}

// Both macros inside return from the enclosing function, so this belongs directly in a test body.
// A missing program fails the test under CI, where a skip could go unnoticed, and skips it
// elsewhere.
#define REQUIRE_PROGRAM(path)                                                  \
  if (!fs::exists(path)) {                                                     \
    if (ci()) FAIL() << path << " is needed under CI";                         \
    GTEST_SKIP() << path << " is not installed";                               \
  }

TEST(Quoting, TclWordsAndCommentsGiveBackTheNameAndRunNothing) {
  REQUIRE_PROGRAM("/usr/bin/tclsh");
  Scratch scratch;
  const std::vector<std::string> names = hostile_names();
  // One script, sourced as OpenSees would: for each name a comment naming
  // it, then the name as a word; the script prints each word in hex.
  std::string script;
  for (const std::string& name : names) {
    // A line break left in the comment would end it, and the rest of the name would run as a
    // command.
    script += "# deck: " + tcl_comment_text(name) + "\n";
    script += "puts [binary encode hex [encoding convertto utf-8 " + tcl_word(name) + "]]\n";
  }
  // Shows that the script was read to its end; an open brace or quote from a name could otherwise
  // swallow the lines after it.
  script += "puts END\n";
  write(scratch / "names.tcl", script);
  ChildSetup setup;
  // Names the encoding of the script, so that reading the accented names does not depend on the
  // locale.
  setup.arguments = {"-encoding", "utf-8", (scratch / "names.tcl").string()};
  const auto outcome = run_child("/usr/bin/tclsh", setup);
  ASSERT_TRUE(outcome.exited) << outcome.err;
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::string expected;
  for (const std::string& name : names) expected += hex(name) + "\n";
  EXPECT_EQ(outcome.out, expected + "END\n");
  EXPECT_FALSE(fs::exists(scratch / "INJECTED"));
}

TEST(Quoting, ShellWordsGiveBackTheNameAndRunNothing) {
  REQUIRE_PROGRAM("/bin/sh");
  Scratch scratch;
  for (const std::string& name : hostile_names()) {
    // Cut to 40 bytes because the longest name would fill the message.
    SCOPED_TRACE(name.substr(0, 40));
    ASSERT_EQ(shell_refusal(name), "");
    // The change of folder makes a stray "touch INJECTED" leave its file where the check looks.
    // The name is an argument of printf, not its format, so percent signs stay as they are, and no
    // line break is added to the output.
    write(scratch / "word.sh", "cd " + shell_word(scratch.path().string()) + " && printf %s " + shell_word(name) +
                                   " > out\n");
    ChildSetup setup;
    setup.arguments = {(scratch / "word.sh").string()};
    const auto outcome = run_child("/bin/sh", setup);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(read_file(scratch / "out"), name);
    EXPECT_FALSE(fs::exists(scratch / "INJECTED"));
  }
  // The length is given because a literal would end at the null byte. No program argument can
  // carry that byte, so quoting cannot help and the name is refused.
  EXPECT_NE(shell_refusal(std::string("nul\0byte", 8)), "");
}

TEST(Quoting, CsvFieldsReadBackWithPythonsCsvModule) {
  REQUIRE_PROGRAM("/usr/bin/python3");
  Scratch scratch;
  std::string table = "name,value\n";
  std::vector<std::string> names;
  for (const std::string& name : hostile_names()) {
    if (!is_utf8(name)) continue;
    names.push_back(name);
    // The constant second field shows that the field ends where it should: a comma or quote that
    // escaped would shift it and fail the script's assertion.
    table += csv_field(name) + ",1\n";
  }
  write(scratch / "names.csv", table);
  // Opening with newline='' hands the line breaks inside fields to the csv module unchanged;
  // otherwise a lone carriage return would come back as a line feed. A failed assertion ends
  // Python with a status other than 0.
  write(scratch / "read.py",
        "import csv, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    rows = list(csv.reader(f))\n"
        "assert rows[0] == ['name', 'value'], rows[0]\n"
        "for row in rows[1:]:\n"
        "    assert len(row) == 2 and row[1] == '1', row\n"
        "    sys.stdout.write(row[0].encode('utf-8').hex() + '\\n')\n");
  ChildSetup setup;
  setup.arguments = {(scratch / "read.py").string(), (scratch / "names.csv").string()};
  const auto outcome = run_child("/usr/bin/python3", setup);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::string expected;
  for (const std::string& name : names) expected += hex(name) + "\n";
  EXPECT_EQ(outcome.out, expected);
}

TEST(Quoting, HtmlTextHoldsNoMarkupAndStaysUtf8) {
  for (const std::string& name : hostile_names()) {
    const std::string text = html_text(name);
    // Both kinds of quote are included, so the text can also stand inside an attribute value.
    EXPECT_EQ(text.find_first_of("<>\"'"), std::string::npos) << text;
    EXPECT_TRUE(is_utf8(text));
  }
  // The ampersand of the input is escaped once, and those brought in by the other replacements are
  // not escaped again.
  EXPECT_EQ(html_text("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  EXPECT_EQ(html_text("séisme"), "séisme");
}

TEST(Quoting, TextThatIsNotUtf8IsRepairedForJsonAndPages) {
  struct Case {
    std::string bytes;
    bool valid;
    std::string repaired;
  };
  // The three UTF-8 bytes of U+FFFD, the replacement character.
  const std::string replacement = "\xEF\xBF\xBD";
  // One replacement stands for each byte that cannot be used, not for each broken sequence. E6
  // announces three bytes and only two are there, so two replacements follow. ED A0 80 would be
  // the surrogate U+D800 and gives three; F4 90 80 80 would be U+110000, just past the last code
  // point, and gives four.
  const Case cases[] = {
      {"ascii", true, "ascii"},
      {"séisme 東京 😀", true, "séisme 東京 😀"},
      {"latin1 \xE9t\xE9", false, "latin1 " + replacement + "t" + replacement},
      {"cut \xE6\x9D", false, "cut " + replacement + replacement},
      {"stray \x80 byte", false, "stray " + replacement + " byte"},
      {"overlong \xC0\xAF", false, "overlong " + replacement + replacement},
      {"surrogate \xED\xA0\x80", false, "surrogate " + replacement + replacement + replacement},
      {"beyond \xF4\x90\x80\x80", false, "beyond " + replacement + replacement + replacement + replacement},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(is_utf8(c.bytes), c.valid);
    EXPECT_EQ(utf8_text(c.bytes), c.repaired);
    // The JSON writer takes the repaired text without throwing, and reads
    // it back as it was written.
    const std::string json = nlohmann::json{{"name", utf8_text(c.bytes)}}.dump();
    EXPECT_EQ(nlohmann::json::parse(json)["name"].get<std::string>(), c.repaired);
  }
}

TEST(Quoting, SbatchDirectivesRefuseWhatEndsThemAndEscapePercent) {
  struct Case {
    std::string value;
    bool refused;
  };
  const Case cases[] = {
      {"debug", false},
      {"/scratch/my suite/slurm/logs/member-%A_%a.out", false},
      {"line\nbreak", true},
      {"carriage\rreturn", true},
      {"tab\tinside", true},
      {"quote\"inside", true},
      {"$(rm -rf ~)", false},  // plain text in a directive: sbatch runs nothing in it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // An empty refusal means the value is accepted. A double quote must be refused because the
    // values are written between double quotes, as the last two checks show.
    EXPECT_EQ(!sbatch_refusal(c.value).empty(), c.refused);
  }
  // sbatch replaces percent patterns in file names, and a doubled percent sign stands for a plain
  // one. The "%A" given here is doubled too, so it stays part of the name and is not filled in.
  EXPECT_EQ(sbatch_filename("/a/100%/b %A.out"), "\"/a/100%%/b %%A.out\"");
  EXPECT_EQ(sbatch_value("two words"), "\"two words\"");
}

TEST(Quoting, HeaderLinesRefuseLineBreaksAndControlCharacters) {
  // Accented letters, blanks and brackets are accepted; only what breaks or controls the line is
  // refused below.
  EXPECT_EQ(header_line_refusal("RSN175 IMPVALL.H E12140 (séisme)"), "");
  EXPECT_NE(header_line_refusal("two\nlines"), "");
  EXPECT_NE(header_line_refusal("carriage\rreturn"), "");
  EXPECT_NE(header_line_refusal("escape\x1b[2J"), "");
  // The length 4 counts the null byte, which would be lost if the text were taken up to its
  // terminator.
  EXPECT_NE(header_line_refusal(std::string("nul\0", 4)), "");
}

}  // namespace
}  // namespace synthoseis::kit
