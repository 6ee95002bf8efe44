// The reader of a drill's problem row that the end-to-end tests share.
#include "tests/support/drill_screen_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks the helpers that turn a drill's screen text into numbers and back. Drawn rows go through
// read_problem_row and coefficient pairs through factor_constants, each from a table where
// std::nullopt marks input that must give no result; question_label is compared with literal text.
struct RowCase {
  const char* what;
  std::string row;
  std::optional<e2e::Quadratic> want;
};

std::optional<e2e::Quadratic> q(int a, int b, int c) { return e2e::Quadratic{a, b, c}; }

// Ends every row, so the full-width digits of the level and question number must not be taken for
// part of the problem.
const std::string kLabels = "║ レベル１ ║║  第１２問 ║      │";

TEST(DrillScreen, ReadsTheProblemRowOfEachDrill) {
  // A missing x term reads as b = 0 and a bare ｘ as 1 or -1 by its sign, but a missing constant
  // gives no problem at all.
  const std::vector<RowCase> cases = {
      {"two factors", "│         ｘ² ＋ １６ ｘ＋６３       " + kLabels, q(1, 16, 63)},
      {"negative terms", "│         ｘ² －  ２  ｘ－３         " + kLabels, q(1, -2, -3)},
      {"x coefficient 1 left out", "│         ｘ² ＋     ｘ－６       " + kLabels, q(1, 1, -6)},
      {"x coefficient -1", "│         ｘ² －     ｘ＋１２     " + kLabels, q(1, -1, 12)},
      {"no x term", "│         ｘ²           －１       " + kLabels, q(1, 0, -1)},
      {"an x² coefficient", "│  　１６ ｘ² －２５               " + kLabels, q(16, 0, -25)},
      {"one-digit x² coefficient", "│    　４ ｘ² －９        " + kLabels, q(4, 0, -9)},
      {"no problem yet", "│                                  " + kLabels, std::nullopt},
      {"no constant", "│         ｘ² ＋ １６ ｘ           " + kLabels, std::nullopt},
      {"constant without digits", "│         ｘ² ＋ １６ ｘ＋         " + kLabels, std::nullopt},
      {"two x terms", "│         ｘ² ＋ ２ ｘ＋３ ｘ      " + kLabels, std::nullopt},
      {"a term without a sign", "│         ｘ² １６ ｘ＋６３       " + kLabels, std::nullopt},
  };
  for (const RowCase& t : cases) {
    std::optional<e2e::Quadratic> got = e2e::read_problem_row(t.row);
    // Stops the test on a mismatch, so want is never dereferenced empty below.
    ASSERT_EQ(got.has_value(), t.want.has_value()) << t.what;
    if (!got) continue;
    EXPECT_EQ(got->a, t.want->a) << t.what;
    EXPECT_EQ(got->b, t.want->b) << t.what;
    EXPECT_EQ(got->c, t.want->c) << t.what;
  }
}

TEST(DrillScreen, FactorConstantsSumToBAndMultiplyToC) {
  struct Case {
    int b, c;
    std::optional<std::pair<int, int>> want;
  };
  // Pairs compare in order, smaller number first: -3 + 1 = -2 and -3 × 1 = -3. For {3, 1} the
  // discriminant 9 - 4 = 5 is no square, so no integers fit.
  const std::vector<Case> cases = {
      {16, 63, std::make_pair(7, 9)},
      {-2, -3, std::make_pair(-3, 1)},
      {0, -25, std::make_pair(-5, 5)},
      {-14, 49, std::make_pair(-7, -7)},
      {1, 1, std::nullopt},
      {3, 1, std::nullopt},
  };
  for (const Case& t : cases) EXPECT_EQ(e2e::factor_constants(t.b, t.c), t.want) << t.b << " " << t.c;
}

// One, two and three digits, without padding.
TEST(DrillScreen, QuestionLabelInFullWidthDigits) {
  EXPECT_EQ(e2e::question_label(1), "第１問");
  EXPECT_EQ(e2e::question_label(12), "第１２問");
  EXPECT_EQ(e2e::question_label(100), "第１００問");
}

}  // namespace
