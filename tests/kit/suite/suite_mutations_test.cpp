// A campaign of changes to a suite's files after its run, as a careless user,
// a script or a damaged disk makes them: motions rescaled, a digit changed,
// arrays cut, the target of suite.deck lowered, numbers huge or negative,
// the check's file edited. A suite that fails as it was made never passes
// once a file is changed; every command ends with its status and at most a
// line (never a signal), in bounded time and memory; and `suite run` makes
// the suite whole again wherever a member's file was changed.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <regex>

#include "kit/run/sha256.h"
#include "kit/run/text_fields.h"
#include "suite_support.h"

namespace {

using namespace kit_test;
using synthoseis::testing_support::ChildSetup;
using synthoseis::testing_support::kAddressLimitsWork;
using synthoseis::testing_support::kMegabyte;
using synthoseis::testing_support::run_child;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// run.json's text before its seal, and sealed again: a script that knew how.
std::string unsealed(const std::string& json) { return json.substr(0, json.rfind(",\n \"seal\": \"")); }
std::string resealed(const std::string& json) {
  const std::string body = unsealed(json);
  return body + ",\n \"seal\": \"" + synthoseis::kit::sha256_hex(body) + "\"\n}\n";
}

// The samples of run.json's acceleration, changed by `change`.
std::string with_motion(const std::string& json, const std::function<std::vector<double>(std::vector<double>)>& change) {
  const std::size_t start = json.find("\"acceleration\": [") + 17, end = json.find(']', start);
  std::vector<double> samples;
  std::stringstream in(json.substr(start, end - start));
  for (std::string item; std::getline(in, item, ',');) samples.push_back(std::stod(item));
  std::string text;
  for (double value : change(samples)) text += (text.empty() ? "" : ",") + synthoseis::kit::exact_text(value);
  return json.substr(0, start) + text + json.substr(end);
}

void edit(const fs::path& path, const std::function<std::string(std::string)>& change) {
  write_file(path, change(read_file(path)));
}

void edit_json(const fs::path& path, const std::function<void(nlohmann::json&)>& change) {
  nlohmann::json value = nlohmann::json::parse(read_file(path));
  change(value);
  write_file(path, value.dump(2));
}

struct Mutation {
  const char* what;
  std::function<void(const fs::path& suite)> apply;
  bool mended_by_run;  // `suite run` makes the suite as it was
  // A change of the check's own file: the members are as made, so a scale
  // of them is done; whether the page draws an edited verdict is the
  // business of the check's files (their fingerprint), not of the members'.
  bool check_file = false;
};

std::vector<Mutation> mutations() {
  auto every_member = [](const fs::path& suite, const std::function<void(const fs::path&)>& change) {
    for (int i = 0; i < 3; ++i) change(member_folder(suite, i));
  };
  return {
      {"every motion times 3",
       [=](const fs::path& s) {
         every_member(s, [](const fs::path& m) {
           edit(m / "run.json", [](std::string j) {
             return with_motion(j, [](std::vector<double> v) {
               for (double& x : v) x *= 3;
               return v;
             });
           });
         });
       },
       true},
      {"every motion times 3, sealed again",
       [=](const fs::path& s) {
         every_member(s, [](const fs::path& m) {
           edit(m / "run.json", [](std::string j) {
             return resealed(with_motion(j, [](std::vector<double> v) {
               for (double& x : v) x *= 3;
               return v;
             }));
           });
         });
       },
       true},
      {"one digit of one sample",
       [](const fs::path& s) {
         edit(member_folder(s, 1) / "run.json", [](std::string j) {
           const std::size_t at = j.find("\"acceleration\": [") + 20;
           j[at] = j[at] == '1' ? '2' : '1';
           return j;
         });
       },
       true},
      {"the motion cut to half, sealed again",
       [](const fs::path& s) {
         edit(member_folder(s, 0) / "run.json", [](std::string j) {
           return resealed(with_motion(j, [](std::vector<double> v) {
             v.resize(v.size() / 2);
             return v;
           }));
         });
       },
       true},
      {"the motion cut to no samples, sealed again",
       [](const fs::path& s) {
         edit(member_folder(s, 0) / "run.json", [](std::string j) {
           return resealed(with_motion(j, [](std::vector<double>) { return std::vector<double>{}; }));
         });
       },
       true},
      {"run.json: its format a number",
       [](const fs::path& s) {
         edit(member_folder(s, 2) / "run.json",
              [](std::string j) { return replaced(j, "\"format\": \"synthoseis-kit run\"", "\"format\": 1"); });
       },
       true},
      {"an export's digit",
       [](const fs::path& s) {
         edit(member_folder(s, 2) / "member-0002.AT2", [](std::string t) {
           t[t.size() - 3] = t[t.size() - 3] == '1' ? '2' : '1';
           return t;
         });
       },
       true},
      {"the member's deck",
       [](const fs::path& s) { edit(member_folder(s, 1) / "member.deck", [](std::string t) { return t + "\n"; }); },
       true},
      {"status.json: a huge seed",
       [](const fs::path& s) {
         edit_json(member_folder(s, 0) / "status.json", [](nlohmann::json& j) { j["seed"] = 9223372036854775807LL; });
       },
       true},
      {"status.json: negative and fractional numbers",
       [](const fs::path& s) {
         edit_json(member_folder(s, 0) / "status.json", [](nlohmann::json& j) {
           j["report_bytes"] = -1;
           j["exit_status"] = 1e300;
         });
       },
       true},
      {"status.json: a file's SHA-256 changed",
       [](const fs::path& s) {
         edit_json(member_folder(s, 0) / "status.json", [](nlohmann::json& j) {
           j["files"]["run.json"] = synthoseis::kit::sha256_hex("another file");
         });
       },
       true},
      {"status.json: a failed member recorded as done",
       [](const fs::path& s) {
         fs::remove(member_folder(s, 1) / "run.json");
         edit_json(member_folder(s, 1) / "status.json", [](nlohmann::json& j) { j["files"].erase("run.json"); });
       },
       true},
      {"suite.deck's target lowered by 20 %",
       [](const fs::path& s) {
         edit(s / "suite.deck", [](std::string t) { return replaced(replaced(t, "0.5 8.0", "0.5 6.4"), "0.05 8.0", "0.05 6.4"); });
       },
       false},
      {"suite.json: a digit added to the member count",
       [](const fs::path& s) { edit(s / "suite.json", [](std::string t) { return replaced(t, "\"members\": 3", "\"members\": 2000000"); }); },
       false},
      {"suite.json: the largest base seed",
       [](const fs::path& s) {
         edit(s / "suite.json", [](std::string t) { return replaced(t, "\"base_seed\": 12345", "\"base_seed\": 9223372036854775807"); });
       },
       false},
      {"suite.json: a count and a factor out of range",
       [](const fs::path& s) {
         edit_json(s / "suite.json", [](nlohmann::json& j) {
           j["components"] = -4;
           j["scale_factor"] = -1;
         });
       },
       false},
      {"last.json: the verdict edited to a pass",
       [](const fs::path& s) { edit_json(s / "check" / "last.json", [](nlohmann::json& j) { j["passed"] = true; }); },
       false, true},
      {"last.json: arrays cut short and emptied",
       [](const fs::path& s) {
         edit_json(s / "check" / "last.json", [](nlohmann::json& j) {
           j["members"][0] = nlohmann::json::array({1.0});
           j["target"] = nlohmann::json::array();
           j["set_names"] = nlohmann::json::array();
         });
       },
       false, true},
      {"last.json: its format and version of other types",
       [](const fs::path& s) {
         edit_json(s / "check" / "last.json", [](nlohmann::json& j) {
           j["format"] = 3;
           j["format_version"] = "1";
         });
       },
       false, true},
      {"last.json: a first period of 0 and huge numbers",
       [](const fs::path& s) {
         edit_json(s / "check" / "last.json", [](nlohmann::json& j) {
           j["periods"][0] = 0.0;
           j["base_seed"] = 9223372036854775807LL;
           j["t1"] = 1e308;
         });
       },
       false, true},
  };
}

// The commands a suite meets, each after the change.
std::vector<std::vector<std::string>> commands(const fs::path& suite, const fs::path& scratch) {
  return {
      {"suite", "check", suite.string(), "--rule", "mean", "--ratio", "0.9"},
      {"page", suite.string(), "-o", (scratch / "page.html").string()},
      {"export", (suite / "members" / "member-0000").string(), "--to", (scratch / "export").string()},
      {"spectra", (suite / "members" / "member-0001").string(), "--per-decade", "20"},
      {"page", (suite / "members" / "member-0002").string(), "-o", (scratch / "member.html").string()},
      {"suite", "export", suite.string(), "--to", (scratch / "suite-export").string(), "--force"},
      {"suite", "scale", suite.string(), "--factor", "3"},
  };
}

TEST(SuiteMutations, NoChangedFileMakesAFailingSuitePassAndEveryCommandEndsCleanly) {
  Scratch scratch("suite-mutations");
  write_file(scratch / "site.deck", SuiteDeck{}.text());
  const fs::path made = scratch / "made";
  const std::string run_suite = "suite run '" + (scratch / "site.deck").string() + "' --members 3 --out ";
  ASSERT_EQ(kit(run_suite + "'" + made.string() + "'", scratch).status, kSuiteDeckRunStatus);
  // The suite fails the rule as made: a check passing later passed on a
  // changed file.
  const Outcome original = kit("suite check '" + made.string() + "' --rule mean --ratio 0.9", scratch);
  ASSERT_EQ(original.status, 1) << original.out;
  ASSERT_NE(original.out.find("Verdict: FAIL"), std::string::npos);

  for (const Mutation& mutation : mutations()) {
    SCOPED_TRACE(mutation.what);
    const fs::path suite = scratch / "suite";
    fs::remove_all(suite);
    fs::copy(made, suite, fs::copy_options::recursive);
    mutation.apply(suite);
    for (const std::vector<std::string>& command : commands(suite, scratch.path())) {
      SCOPED_TRACE(command[0] + " " + command[1]);
      ChildSetup setup;
      setup.arguments = command;
      setup.input = synthoseis::testing_support::ChildInput::kFile;
      setup.input_file = "/dev/null";
      // No allocation without bound: 2 GB of address space is far more
      // than any of these needs.
      if (kAddressLimitsWork) setup.address_space_limit = 2048 * kMegabyte;
      const auto outcome = run_child(SYNTHOSEIS_KIT_PROGRAM, setup);
      ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal << ": " << outcome.err;
      EXPECT_LE(outcome.status, 2) << outcome.err;
      EXPECT_LT(outcome.seconds, 30);
      EXPECT_LE(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
      EXPECT_EQ(outcome.err.find("not enough memory"), std::string::npos) << outcome.err;
      EXPECT_EQ(outcome.out.find("Verdict: PASS"), std::string::npos) << outcome.out;
      if (command[1] == "check" || ((command[1] == "scale" || command[1] == "export") && !mutation.check_file)) {
        EXPECT_NE(outcome.status, 0) << outcome.out;
      }
    }
    // A page drawn after a member's file changed never shows a pass: it is
    // refused, or drawn from a check made again.
    if (fs::exists(scratch / "page.html")) {
      if (!mutation.check_file) EXPECT_EQ(read_file(scratch / "page.html").find("Verdict: PASS"), std::string::npos);
      fs::remove(scratch / "page.html");
    }
    if (!mutation.mended_by_run) continue;
    // The member's files changed: suite run runs it again, and the suite
    // is as it was made.
    const Outcome mended = kit(run_suite + "'" + suite.string() + "'", scratch);
    EXPECT_EQ(mended.status, kSuiteDeckRunStatus) << mended.out << mended.err;
    const Outcome again = kit("suite check '" + suite.string() + "' --rule mean --ratio 0.9", scratch);
    EXPECT_EQ(again.out, original.out);
  }
}

}  // namespace
