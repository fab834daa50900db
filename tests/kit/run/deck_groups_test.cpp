// The deck's item groups have one home, the program's reader: the lines it
// takes for each group are the lines `target` writes them on, the lines
// `explain` names for each value, and the lines a suite's seed rewrite
// changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "kit/commands/explain.h"
#include "kit/run/library_calls.h"
#include "kit/run/text_fields.h"
#include "kit/suite/suite_folder.h"
#include "kit/target/target_deck.h"
#include "kit/kit_runs.h"

namespace {

using namespace kit_test;
namespace sk = synthoseis::kit;
using synthoseis::DeckGroup;
using synthoseis::kDeckGroups;

std::vector<std::string> deck_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string_view line : sk::split_lines(text)) lines.emplace_back(line);
  return lines;
}

// The first line `explain` names for the value ("  line 15   RANDOM_SEED ...").
long long explained_line(const std::string& explanation, const std::string& name) {
  std::istringstream in(explanation);
  std::string line;
  while (std::getline(in, line)) {
    long long number = 0;
    char value[64] = {};
    if (std::sscanf(line.c_str(), "  line %lld %63s", &number, value) == 2 && name == value) return number;
  }
  return -1;
}

// Decks of every shape the groups take: as target writes them, the
// example deck, values spread over lines and a read that runs short.
std::vector<std::pair<std::string, std::string>> decks() {
  const sk::TargetDeck written = sk::target_deck({"ec8", {{"type", "1"}, {"ground", "C"}, {"ag", "0.25g"}}, {}, ""});
  EXPECT_EQ(written.error, "");
  const std::string data = SYNTHOSEIS_TEST_DATA_DIR;
  return {{"target ec8", written.text},
          {"example", read_file(data + "/decks/example-design-spectrum/input.deck")},
          {"three damping ratios", read_file(data + "/decks/results-three-damping-ratios/input.deck")},
          {"counts over two lines",
           "T\nu\nm\np\n0.05 2.0 0 0 0\ne\n1 0 0 2\npa\n2 1 .5 .1\ns\n0.01 3\ng\n9.81\nc\n12345 1 1\n1 11 3\nd\n0.05\n"
           "st\n0 0.1\nty\n0\npt\n0.05 8\n0.5 8\n2 2\n"},
          {"a short read", read_file(data + "/decks/read-short-line-swallows-comment/input.deck")}};
}

TEST(DeckGroups, TheWriterTheExplainerAndTheSeedRewriteFindEachGroupWhereTheReaderDoes) {
  for (const auto& [name, text] : decks()) {
    SCOPED_TRACE(name);
    const synthoseis::DeckLayout layout = sk::read_deck_layout(text);
    const std::vector<std::string> lines = deck_lines(text);

    // The explainer names, for each value, the first line of its group.
    const sk::Explanation explanation = sk::explain_deck(text);
    if (explanation.verdict != sk::Explanation::Verdict::unusable) {
      for (int g = static_cast<int>(DeckGroup::PERIOD_RANGE); g < static_cast<int>(DeckGroup::DAMPING_RATIOS); ++g) {
        for (std::string_view item : synthoseis::deck_group_items(static_cast<DeckGroup>(g))) {
          EXPECT_EQ(explained_line(explanation.text, std::string(item)), layout.groups[g].first_line) << item;
        }
      }
      EXPECT_EQ(explained_line(explanation.text, "DAMP_RATIOS"), layout[DeckGroup::DAMPING_RATIOS].first_line);
    }

    // The seed rewrite changes the lines of the counts group and no other.
    const synthoseis::DeckLineSpan counts = layout[DeckGroup::COUNTS];
    if (counts.last_line < 1) continue;
    const std::vector<std::string> member = deck_lines(sk::member_deck_text(text, 424242));
    const auto before = static_cast<std::size_t>(counts.first_line - 1);
    const auto spread = static_cast<std::size_t>(counts.last_line - counts.first_line);
    ASSERT_EQ(member.size(), lines.size() - spread);
    for (std::size_t i = 0; i < member.size(); ++i) {
      const std::size_t original = i <= before ? i : i + spread;
      if (i == before) {
        EXPECT_EQ(member[i].find("424242"), member[i].find_first_not_of(" \t")) << member[i];
      } else {
        EXPECT_EQ(member[i], lines[original]) << "line " << i + 1;
      }
    }
    EXPECT_EQ(sk::read_deck_layout(sk::member_deck_text(text, 424242)).as_read.RANDOM_SEED, 424242);
  }
}

TEST(DeckGroups, TargetWritesEveryGroupOnTheLineAfterItsComment) {
  const std::string text = decks().front().second;
  const synthoseis::DeckLayout layout = sk::read_deck_layout(text);
  for (int g = 0; g < kDeckGroups; ++g) {
    SCOPED_TRACE(g);
    // Line 1 the title; then, for every group, its comment and its line.
    EXPECT_EQ(layout.groups[g].first_line, 2 * g + 1);
    if (static_cast<DeckGroup>(g) != DeckGroup::TARGET_POINTS) {
      EXPECT_EQ(layout.groups[g].last_line, 2 * g + 1);
    }
  }
  EXPECT_EQ(layout[DeckGroup::TARGET_POINTS].last_line,
            static_cast<long long>(deck_lines(text).size()));  // the points to the end, one pair a line
}

TEST(DeckGroups, AReadThatStopsOrFailsKeepsTheGroupsReadBeforeIt) {
  SmallDeck small;
  const std::string six_ratios = [&] {
    std::string text = small.text();
    text.replace(text.find("12345 1 1 1 11 3"), 16, "12345 6 1 1 11 3");
    return text;
  }();
  const synthoseis::DeckLayout stopped = sk::read_deck_layout(six_ratios);
  EXPECT_EQ(stopped[DeckGroup::COUNTS].first_line, 15);
  EXPECT_EQ(stopped.as_read.N_DAMP_RATIOS, 6);
  EXPECT_EQ(stopped[DeckGroup::DAMPING_RATIOS].first_line, 0);

  const synthoseis::DeckLayout unreadable = sk::read_deck_layout("TITLE\nunit\nm\nperiods\n0.05 two\n");
  EXPECT_EQ(unreadable[DeckGroup::LENGTH_UNIT].first_line, 3);
  EXPECT_EQ(unreadable[DeckGroup::PERIOD_RANGE].first_line, 0);
}

}  // namespace
