// The deck's line source and its free-format value reads.
//
// Most value-reading cases come from data/list_input_cases.txt: doubtful
// value lines run through gfortran's list-directed READ (the reference for
// free-format input), with the expected result where the deck's own rules
// differ and the reason why. See tools/list_input_fixtures/.
#include "driver/list_input.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/stop.h"

namespace synthoseis {
namespace {

constexpr std::int32_t kIntegerSentinel = -777777;
constexpr double kRealSentinel = -7.77e77;

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      switch (text[i + 1]) {
        case 'n': out += '\n'; ++i; continue;
        case 'r': out += '\r'; ++i; continue;
        case 't': out += '\t'; ++i; continue;
        case 's': out += ' '; ++i; continue;
        case '\\': out += '\\'; ++i; continue;
        default: break;
      }
    }
    out += text[i];
  }
  return out;
}

struct ReferenceCase {
  std::string name;
  std::string types;   // one letter per item, I or R
  std::string input;   // unescaped
  std::string expect;  // "ok ... next ..." or "error <message>"
  std::string why;     // set where the deck's rules differ from gfortran's
};

std::vector<ReferenceCase> load_reference_cases() {
  const std::string path = std::string(SYNTHOSEIS_TEST_DATA_DIR) + "/driver/data/list_input_cases.txt";
  std::ifstream file(path);
  std::vector<ReferenceCase> cases;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line.front() == '#') continue;
    const std::size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "case") {
      cases.push_back({value, "", "", "", ""});
    } else if (cases.empty()) {
      continue;
    } else if (key == "types") {
      cases.back().types = value == "-" ? "" : value;
    } else if (key == "input") {
      cases.back().input = unescape(value);
    } else if (key == "expect") {
      cases.back().expect = value;
    } else if (key == "why") {
      cases.back().why = value;
    }
  }
  return cases;
}

std::vector<std::string> split(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

class ReferenceCases : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceCases, ReadAsTheReferenceOrTheDeckRulesSay) {
  const ReferenceCase& c = GetParam();
  SCOPED_TRACE("input: " + c.input + (c.why.empty() ? "" : "\ndiffers from gfortran: " + c.why));
  ASSERT_FALSE(c.expect.empty());

  std::vector<std::int32_t> integers(c.types.size(), kIntegerSentinel);
  std::vector<double> reals(c.types.size(), kRealSentinel);
  std::vector<ListItem> items;
  for (std::size_t i = 0; i < c.types.size(); ++i) {
    if (c.types[i] == 'I') {
      items.emplace_back(integers[i]);
    } else {
      items.emplace_back(reals[i]);
    }
  }
  std::istringstream input(c.input);
  DeckLines lines(input);

  if (c.expect.rfind("error ", 0) == 0) {
    const std::string message = c.expect.substr(6);
    try {
      read_values(lines, items);
      FAIL() << "read without failure, expected: " << message;
    } catch (const DeckReadError& failure) {
      const std::string& diagnostic = failure.diagnostic();
      ASSERT_GE(diagnostic.size(), message.size() + 2);
      EXPECT_EQ(diagnostic.substr(diagnostic.size() - message.size() - 2), ": " + message);
    }
    return;
  }

  read_values(lines, items);
  const std::vector<std::string> words = split(c.expect);
  ASSERT_EQ(words.size(), c.types.size() + 3);  // ok, the values, next, the line
  for (std::size_t i = 0; i < c.types.size(); ++i) {
    const std::string& want = words[i + 1];
    SCOPED_TRACE("item " + std::to_string(i + 1));
    if (c.types[i] == 'I') {
      EXPECT_EQ(integers[i], want == "-" ? kIntegerSentinel : std::stoi(want));
    } else if (want == "-") {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(reals[i]), std::bit_cast<std::uint64_t>(kRealSentinel));
    } else {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(reals[i]), std::stoull(want.substr(2), nullptr, 16))
          << "got " << reals[i];
    }
  }

  // The next read starts on the line after the read's last line.
  const std::string& next = words.back();
  if (next == "EOF") {
    EXPECT_FALSE(lines.advance());
  } else {
    ASSERT_TRUE(lines.advance());
    std::string text = lines.current();
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_EQ(text, unescape(next.substr(1, next.size() - 2)));
  }
}

INSTANTIATE_TEST_SUITE_P(Gfortran, ReferenceCases, ::testing::ValuesIn(load_reference_cases()),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) {
                           return info.param.name;
                         });

TEST(ReferenceCases, FileIsFound) { EXPECT_FALSE(load_reference_cases().empty()); }

// --- the line source ---------------------------------------------------------

TEST(DeckLines, LineEndsAndCarriageReturns) {
  std::istringstream input("one\r\ntwo\nthree\rstill three\n\r\nlast\r");
  DeckLines lines(input);
  const std::vector<std::string> expected = {"one", "two", "three\rstill three", "", "last\r"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(lines.advance());
    EXPECT_EQ(lines.current(), expected[i]);
    EXPECT_EQ(lines.line_number(), static_cast<int>(i + 1));
  }
  EXPECT_FALSE(lines.advance());
  EXPECT_FALSE(lines.advance());
}

TEST(DeckLines, FinalLineFeedAddsNoEmptyLine) {
  std::istringstream input("a\nb\n");
  DeckLines lines(input);
  EXPECT_TRUE(lines.advance());
  EXPECT_TRUE(lines.advance());
  EXPECT_FALSE(lines.advance());
}

TEST(ReadTextLine, KeepsEightyCharactersBlankPadded) {
  const std::string long_line = std::string(79, 'x') + "yz" + std::string(19, 'q');
  std::istringstream input("short\t \n" + long_line + "\n\n");
  DeckLines lines(input);
  EXPECT_EQ(read_text_line(lines), "short\t" + std::string(74, ' '));
  EXPECT_EQ(read_text_line(lines), std::string(79, 'x') + "y");
  EXPECT_EQ(read_text_line(lines), std::string(80, ' '));
  try {
    read_text_line(lines);
    FAIL() << "read past the end";
  } catch (const DeckReadError& failure) {
    EXPECT_EQ(failure.diagnostic(), "Error reading the input deck at line 4 (end of input): End of file");
  }
}

// A read takes exactly the lines it needs: what follows stays in the stream.
TEST(ReadValues, LeavesTheFollowingLinesUnread) {
  std::istringstream input("1\n\n2 3 4\nafter\nmore\n");
  DeckLines lines(input);
  double a = 0, b = 0;
  read_values(lines, {a, b});
  EXPECT_EQ(lines.line_number(), 3);
  std::string rest;
  std::getline(input, rest);
  EXPECT_EQ(rest, "after");
}

struct DiagnosticCase {
  const char* name;
  const char* input;  // a comment line, then values for one integer and two reals
  const char* diagnostic;
};

// The diagnostic names the line where the failure was found, or, at the end
// of the deck, the line the read was looking for.
const DiagnosticCase kDiagnosticCases[] = {
    {"bad_integer_on_its_line", "c\n\n1.5 2 3\n", "Error reading the input deck at line 3: Bad integer for item 1 in list input"},
    {"bad_real_on_a_continuation_line", "c\n1\n\n2\n3x\n", "Error reading the input deck at line 5: Bad real number in item 3 of list input"},
    {"overflow", "c\n-2147483649\n", "Error reading the input deck at line 2: Integer overflow while reading item 1"},
    {"zero_repeat", "c\n1 0*2\n", "Error reading the input deck at line 2: Zero repeat count in item 2 of list input"},
    {"repeat_overflow", "c\n1 1 300000000*2\n", "Error reading the input deck at line 2: Repeat count overflow in item 3 of list input"},
    {"semicolon", "c\n1\n2;3\n", "Error reading the input deck at line 3: Semicolon not allowed as separator with DECIMAL='point'"},
    {"end_in_the_middle", "c\n1 2\n\n", "Error reading the input deck at line 4 (end of input): End of file"},
    {"end_before_the_read", "c", "Error reading the input deck at line 2 (end of input): End of file"},
};

class Diagnostics : public ::testing::TestWithParam<DiagnosticCase> {};

TEST_P(Diagnostics, NameTheLineAndTheMessage) {
  std::istringstream input(GetParam().input);
  DeckLines lines(input);
  read_text_line(lines);
  std::int32_t count = 0;
  double a = 0, b = 0;
  try {
    read_values(lines, {count, a, b});
    FAIL() << "read without failure";
  } catch (const DeckReadError& failure) {
    EXPECT_EQ(failure.diagnostic(), GetParam().diagnostic);
  }
}

INSTANTIATE_TEST_SUITE_P(Deck, Diagnostics, ::testing::ValuesIn(kDiagnosticCases),
                         [](const ::testing::TestParamInfo<DiagnosticCase>& info) {
                           return std::string(info.param.name);
                         });

// A read that meets billions of blank lines must still name the right line.
// Feeding 2^31 lines is too slow for the suite, so the reader starts as if
// that many lines had been read already.
static_assert(std::is_same_v<decltype(std::declval<DeckLines&>().line_number()), std::int64_t>);

struct HighLineCase {
  const char* name;
  std::int64_t lines_before;
  const char* input;  // values for one integer and one real
  const char* diagnostic;
};

const HighLineCase kHighLineCases[] = {
    {"just_past_32_bits", std::int64_t{2147483647}, "1.5\n",
     "Error reading the input deck at line 2147483648: Bad integer for item 1 in list input"},
    {"blank_lines_then_bad_real", std::int64_t{4294967296}, "\n\n7 x\n",
     "Error reading the input deck at line 4294967299: Bad real number in item 2 of list input"},
    {"end_of_input", std::int64_t{3000000000}, "\n7\n",
     "Error reading the input deck at line 3000000003 (end of input): End of file"},
};

class HighLineNumbers : public ::testing::TestWithParam<HighLineCase> {};

TEST_P(HighLineNumbers, DiagnosticNamesTheLine) {
  std::istringstream input(GetParam().input);
  DeckLines lines(input, GetParam().lines_before);
  std::int32_t count = 0;
  double value = 0;
  try {
    read_values(lines, {count, value});
    FAIL() << "read without failure";
  } catch (const DeckReadError& failure) {
    EXPECT_EQ(failure.diagnostic(), GetParam().diagnostic);
  }
}

INSTANTIATE_TEST_SUITE_P(Deck, HighLineNumbers, ::testing::ValuesIn(kHighLineCases),
                         [](const ::testing::TestParamInfo<HighLineCase>& info) {
                           return std::string(info.param.name);
                         });

// Reals are converted exactly as the C library's correctly rounded
// conversion does; the exponent forms only change how they are written.
TEST(ReadValues, ExponentFormsGiveTheSameDouble) {
  std::istringstream input("0.1e1 0.1d1 0.1Q1 0.1+1 .1E+01 1.0 1\n");
  DeckLines lines(input);
  double v[7] = {};
  read_values(lines, {v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
  for (double x : v) EXPECT_EQ(x, 1.0);
}

TEST(ReadValues, ManyValuesOverManyLines) {
  // 1000 values, as for 500 target points, three to a line.
  std::string text;
  for (int i = 0; i < 1000; ++i) text += std::to_string(i) + ((i % 3 == 2) ? "\n" : " ");
  text += "\n";
  std::istringstream input(text);
  DeckLines lines(input);
  std::vector<double> values(1000, -1.0);
  std::vector<ListItem> items(values.begin(), values.end());
  read_values(lines, items);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(values[i], i);
  EXPECT_FALSE(lines.advance());
}

}  // namespace
}  // namespace synthoseis
