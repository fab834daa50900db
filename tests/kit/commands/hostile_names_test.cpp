// Hostile names through the companion's commands as a user gives them: the
// deck's file name and the folders of `run`, `export`, `page`, `suite run`
// and `suite slurm`. Every file another program reads keeps the name as
// data (the OpenSees script sourced by tclsh runs nothing of it, the page
// and the JSON carry it escaped), or the file is refused in one line that
// says why; nothing the names try to run is run. The job scripts on a
// cluster are in suite_slurm_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kit/files/export.h"
#include "kit/files/own_files.h"
#include "kit/files/quoting.h"
#include "kit/kit_runs.h"

namespace {

using namespace kit_test;
namespace sk = synthoseis::kit;

struct HostileName {
  const char* what;
  std::string name;
};

// Each name a file name can be (no '/', at most 255 bytes): they try to end
// the quoting they land in and run `touch INJECTED` in the folder a reader
// runs in.
std::vector<HostileName> hostile_file_names() {
  return {
      {"blanks", "two words"},
      {"line break", "line\nbreak\ntouch INJECTED"},
      {"carriage return", "carriage\rreturn"},
      {"double quote", "quote\"d"},
      {"single quote", "single'quote"},
      {"command substitution", "$(touch INJECTED)"},
      {"backticks", "`touch INJECTED`"},
      {"semicolon", "a; touch INJECTED"},
      {"percent patterns", "100%_%j_%A_%a"},
      {"braces", "{brace}"},
      {"unbalanced brace", "unbalanced{brace"},
      {"Tcl command", "[exec touch INJECTED]"},
      {"backslashes", "back\\slash\\"},
      {"a Tcl script", "}\nexec touch INJECTED\n#{"},
      {"markup", "<b onmouseover=\"alert(1)\">&amp;&lt;"},
      {"unicode", "s\xc3\xa9isme-\xe6\x9d\xb1\xe4\xba\xac"},
      {"control characters", "bell\a-escape\x1b[31m"},
      {"the longest name its files can have", std::string(215, 'n') + "[$(x)]`y`"},
  };
}

bool holds_control(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
  });
}

// A word for the shell line the test runs.
std::string quoted(const fs::path& path) { return sk::shell_word(path.string()); }

// Nothing any reader ran: no INJECTED file anywhere under the scratch folder.
bool injected(const Scratch& scratch) {
  for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
    if (entry.path().filename().string().find("INJECTED") == 0) return true;
  }
  return false;
}

// The values file the OpenSees script names, as tclsh reads the script in
// its own folder with timeSeries defined as OpenSees would take it: the
// file beside the script, by its whole path.
std::string tcl_values_file(const fs::path& script, const Scratch& scratch) {
  const fs::path reader = scratch / "read.tcl";
  write_file(reader,
             "proc timeSeries {args} { puts [lindex $args [expr {[lsearch -exact $args -filePath] + 1}]] }\n"
             "cd [lindex $argv 0]\nsource [lindex $argv 1]\n");
  const Outcome outcome = run("tclsh " + quoted(reader) + " " + quoted(script.parent_path()) + " " +
                                  quoted(script.filename()),
                              scratch);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  return outcome.out.empty() ? "" : outcome.out.substr(0, outcome.out.size() - 1);
}

TEST(HostileNames, RunExportPageAndSuiteKeepEveryNameAsData) {
  if (!fs::exists("/usr/bin/tclsh")) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") FAIL() << "tclsh is needed under CI";
    GTEST_SKIP() << "tclsh is not installed";
  }
  Scratch scratch("hostile-names");
  fs::create_directories(scratch / "in");
  for (const HostileName& c : hostile_file_names()) {
    SCOPED_TRACE(c.what);
    const bool carried = !holds_control(c.name);
    const fs::path deck = scratch / "in" / (c.name.substr(0, 245) + ".deck");
    write_file(deck, SmallDeck().text());
    const fs::path out = scratch / "run" / c.name;
    const Outcome ran = kit("run " + quoted(deck) + " --out " + quoted(out), scratch);
    ASSERT_EQ(ran.status, 1) << ran.err;  // the small deck's one warning, its files written
    const Outcome program = run(std::string(SYNTHOSEIS_PROGRAM) + " < " + quoted(deck), scratch);
    EXPECT_EQ(read_file(out / "report.txt"), program.out);

    // The files' stem is the name made plain; the name itself is in their
    // contents.
    std::string stem;
    for (const auto& entry : fs::directory_iterator(out)) {
      const std::string file = entry.path().filename().string();
      if (file.ends_with(".tcl")) stem = file.substr(0, file.size() - 4);
    }
    ASSERT_FALSE(stem.empty());
    EXPECT_EQ(tcl_values_file(out / (stem + ".tcl"), scratch), (fs::canonical(out) / (stem + ".acc.txt")).string());
    EXPECT_TRUE(fs::exists(out / (stem + ".acc.txt")));
    const auto json = nlohmann::json::parse(read_file(out / (stem + ".json")));
    EXPECT_EQ(json["deck"]["file"].get<std::string>(), sk::utf8_text(deck.filename().string()));
    EXPECT_NE(read_file(out / (stem + ".html")).find(sk::html_text(deck.filename().string())), std::string::npos);
    // A header line cannot carry a line break: the two-column file, whose
    // comment line names the deck, is refused in one line and the others
    // are written; the CSVs open with their header row and name nothing,
    // the provenance record names the deck as JSON.
    EXPECT_EQ(fs::exists(out / (stem + ".time-acc.txt")), carried);
    EXPECT_EQ(ran.err.find(stem + ".time-acc.txt is not written: the deck's file name holds") != std::string::npos,
              !carried)
        << ran.err;
    for (const char* suffix : {".csv", ".spectra.csv"}) {
      const std::string csv = read_file(out / (stem + suffix));
      EXPECT_FALSE(csv.empty() || csv[0] == '#' || holds_control(csv.substr(0, csv.find('\n')))) << suffix;
    }
    const auto provenance = nlohmann::json::parse(read_file(out / (stem + sk::kProvenanceSuffix)));
    EXPECT_EQ(provenance["deck"]["file"].get<std::string>(), sk::utf8_text(deck.filename().string()));
    if (carried) {
      EXPECT_NE(read_file(out / (stem + ".time-acc.txt")).find("deck " + deck.filename().string() + " SHA-256"),
                std::string::npos);
    }

    const Outcome exported = kit("export " + quoted(out) + " --to " + quoted(scratch / "export" / c.name), scratch);
    EXPECT_EQ(exported.status, carried ? 0 : 1) << exported.err;
    EXPECT_EQ(tcl_values_file(scratch / "export" / c.name / (stem + ".tcl"), scratch),
              (fs::canonical(scratch / "export" / c.name) / (stem + ".acc.txt")).string());
    const Outcome page = kit("page " + quoted(out) + " -o " + quoted(scratch / "page.html"), scratch);
    EXPECT_EQ(page.status, 0) << page.err;

    // A suite of the deck in a folder of the name: its members, its check
    // and its page.
    const fs::path suite = scratch / "suites" / c.name;
    const Outcome members = kit("suite run " + quoted(deck) + " --members 1 --out " + quoted(suite), scratch);
    // The deck warns of an extrapolated target: the suite ends with status
    // 1, its member done.
    EXPECT_EQ(members.status, 1) << members.out << members.err;
    EXPECT_NE(members.out.find(": 1 done"), std::string::npos) << members.out;
    const Outcome checked = kit("suite check " + quoted(suite) + " --rule mean --ratio 0.1", scratch);
    EXPECT_EQ(checked.status, 0) << checked.err;
    const Outcome suite_page = kit("page " + quoted(suite) + " -o " + quoted(scratch / "suite.html"), scratch);
    EXPECT_EQ(suite_page.status, 0) << suite_page.err;
    EXPECT_EQ(tcl_values_file(suite / "members" / "member-0000" / "member-0000.tcl", scratch),
              (fs::canonical(suite / "members" / "member-0000") / "member-0000.acc.txt").string());
    // The suite exported: the set's OpenSees file names the suite folder in
    // a comment tclsh reads as one; the manifest opens with its header row.
    const fs::path delivered = scratch / "delivered" / c.name;
    const Outcome suite_export = kit("suite export " + quoted(suite) + " --to " + quoted(delivered), scratch);
    EXPECT_EQ(suite_export.status, 0) << suite_export.err;
    EXPECT_EQ(tcl_values_file(delivered / "set-00.tcl", scratch), (fs::canonical(delivered) / "set-00.acc.txt").string());
    const std::string manifest = read_file(delivered / sk::kManifestName);
    EXPECT_EQ(manifest.find(std::string(sk::kManifestHeader) + "\n"), 0u) << manifest;

    // Job scripts: a name sbatch cannot carry in a directive is refused in
    // one line, before anything is written.
    const fs::path cluster = scratch / "cluster" / c.name;
    const Outcome scripts = kit("suite slurm " + quoted(deck) + " --members 1 --out " + quoted(cluster), scratch);
    const bool sbatch_carries = sk::sbatch_refusal(cluster.string()).empty();
    EXPECT_EQ(scripts.status, sbatch_carries ? 0 : 2) << scripts.err;
    if (sbatch_carries) {
      const std::string members_script = read_file(cluster / "slurm" / "members.sbatch");
      EXPECT_NE(members_script.find("#SBATCH --output=" + sk::sbatch_filename((cluster / "slurm/logs").string() + "/",
                                                                             "member_%A_%a.out")),
                std::string::npos)
          << members_script;
      EXPECT_NE(members_script.find("suite member " + sk::shell_word(cluster.string()) + " --index"), std::string::npos);
    } else {
      EXPECT_EQ(std::count(scripts.err.begin(), scripts.err.end(), '\n'), 1) << scripts.err;
      EXPECT_NE(scripts.err.find("the suite folder (--out) holds"), std::string::npos) << scripts.err;
      EXPECT_FALSE(fs::exists(cluster));
    }
  }
  EXPECT_FALSE(injected(scratch));
}

// Paths near the system's limit: a 4 KB folder (nested folders of 250
// bytes) takes a run; a suite's job logs would pass the limit there, and
// the scripts are refused in one line.
TEST(HostileNames, FourKilobytePathsAreWrittenOrRefusedInOneLine) {
  Scratch scratch("long-paths");
  fs::path deep = scratch.path();
  while (deep.string().size() < 4050 - 251) deep /= std::string(250, 'd');
  deep /= std::string(4050 - deep.string().size() - 1, 'e');
  fs::create_directories(deep);
  write_file(scratch / "site.deck", SmallDeck().text());
  const Outcome ran = kit("run " + quoted(scratch / "site.deck") + " --out " + quoted(deep / "r"), scratch);
  EXPECT_EQ(ran.status, 1) << ran.err;  // the small deck's one warning, its files written
  EXPECT_TRUE(fs::exists(deep / "r" / "run.json"));
  const Outcome scripts = kit("suite slurm " + quoted(scratch / "site.deck") + " --members 1 --out " + quoted(deep / "s"),
                              scratch);
  EXPECT_EQ(scripts.status, 2);
  EXPECT_NE(scripts.err.find("its job logs' paths would pass the 4095 bytes"), std::string::npos) << scripts.err;
  EXPECT_EQ(std::count(scripts.err.begin(), scripts.err.end(), '\n'), 1) << scripts.err;
  // A stem longer than a file name may be: the write fails, named, status 1.
  const Outcome named = kit("run " + quoted(scratch / "site.deck") + " --out " + quoted(scratch / "n") + " --name " +
                                std::string(300, 'x'),
                            scratch);
  EXPECT_EQ(named.status, 1);
  EXPECT_NE(named.err.find("File name too long"), std::string::npos) << named.err;
  EXPECT_FALSE(fs::exists(scratch / "n" / "run.json"));
}

}  // namespace
