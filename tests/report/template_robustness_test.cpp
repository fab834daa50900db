// Mistyped templates must be rejected as programming errors, never crash or
// write out of bounds: mutations of the report's own templates, applied to
// values of every kind when they still parse.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/layout.h"
#include "report/report_stream.h"

namespace synthoseis {
namespace {

// Feeds randomly damaged templates to the parser and, when they still parse, to the line writer
// and the text editor. mutate changes a seed by a few characters, and the test accepts just two
// outcomes: normal completion or a std::logic_error. Any other exception escapes the handlers and
// fails the test.
const char* const kSeeds[] = {
    "(T11, A45, 1X, A, ' OF', I2, 1X, A)",
    "(I4, F10.5, F9.2, 2(1X,G12.5), F6.1, 2(2X,G12.5), 1X, F8.3)",
    "(/, 80('#'), //, T27, 'OVERALL BEST GROUND MOTION', //, 80('#'), /)",
    "(I10, 1X, F10.4, 1X, G15.6, 1X, G15.6, 1X, E11.4)",
    "('DAMP', I1, '=', F4.2, 1X)",
};

// Characters that templates are made of, so that many mutants stay close to valid. The apostrophe
// occurs twice and is drawn twice as often.
const char kAlphabet[] = "()'/,.0123456789 AIFEGTX';";

std::string mutate(std::string text, std::mt19937& rng) {
  std::uniform_int_distribution<int> edits(1, 4);
  const int count = edits(rng);
  for (int k = 0; k < count; ++k) {
    // The upper bound is inclusive, so an insertion can also append; erasing and replacing have to
    // check for that end position.
    std::uniform_int_distribution<std::size_t> where(0, text.size());
    // sizeof counts the terminating null, so the last usable index is sizeof minus 2.
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kAlphabet - 2);
    const std::size_t at = where(rng);
    switch (rng() % 3) {
      case 0:
        text.insert(at, 1, kAlphabet[letter(rng)]);
        break;
      case 1:
        if (at < text.size()) text.erase(at, 1);
        break;
      default:
        if (at < text.size()) text[at] = kAlphabet[letter(rng)];
        break;
    }
  }
  return text;
}

TEST(TemplateRobustness, MutatedTemplatesParseOrThrowLogicError) {
  // The fixed seed makes a failing trial repeatable.
  std::mt19937 rng(12345);
  const std::vector<std::vector<FormatValue>> value_lists = {
      {},
      {"LABEL ......", "  9.8100", 3, "[s]"},
      {7, 1.5, -2.0e300, std::numeric_limits<double>::quiet_NaN(), 0.0, 1e-310},
      {-std::numeric_limits<double>::infinity(), 12345678, "x"},
  };
  int parsed = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    const std::string text = mutate(kSeeds[trial % std::size(kSeeds)], rng);
    try {
      const LayoutTemplate layout(text);
      ++parsed;
      for (const auto& values : value_lists) {
        // A fresh stream for each list keeps a line left open by one trial out of the next.
        ReportStream stream;
        ReportRedirect redirect(stream);
        try {
          // Odd trials leave the line open, so the second write has to continue it.
          WRITE_LINE(layout, values, trial % 2 == 0);
          WRITE_LINE(layout, values);
        } catch (const std::logic_error&) {
          // A value of the wrong kind, or more values than the template takes.
        }
        try {
          EXPECT_EQ(EDIT_TO_TEXT(layout, std::span<const FormatValue>(values)).size(), 80u);
        } catch (const std::logic_error&) {
        }
      }
    } catch (const std::logic_error&) {
    }
  }
  // Keeps the test from passing with hardly any mutant reaching the writing code.
  EXPECT_GT(parsed, 100);
}

}  // namespace
}  // namespace synthoseis
