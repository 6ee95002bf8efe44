// The hint after a second wrong answer to one problem: for each pattern, a
// problem and the words the pupil's page shows, the problem's own numbers
// in them; a right answer has none.
#include <gtest/gtest.h>

#include <string>

#include "drill/hint.h"

namespace {

using drill::ProblemKind;
namespace m = drill::mistake;

// A problem g(k x + r1)(k x + r2) of a kind, the pattern of the answer ("":
// right) and the hint.
struct Case {
  drill::Factors factors;
  ProblemKind kind;
  std::string_view mistake;
  std::string hint;
};

drill::DrillState state_of(const Case& c) {
  drill::DrillState s;
  s.factors = c.factors;
  s.kind = c.kind;
  s.mistake = c.mistake;
  s.verdict = drill::Verdict{};
  if (c.mistake.empty())
    s.verdict = drill::Verdict{drill::Mark::Right, drill::Mark::Right, drill::Mark::Right, true};
  return s;
}

using K = ProblemKind;

TEST(Hints, EachPatternsHintIsWrittenWithTheProblemsNumbers) {
  const Case cases[] = {
      // x²＋7x＋12, x²－7x＋12, x²＋x－12, x²＋5x＋6.
      {{1, 1, 3, 4}, K::Product, m::kOtherPair, "かけて１２、たして７になる２つの数を探そう"},
      {{1, 1, -3, -4},
       K::Product,
       m::kSignsReversed,
       "xの係数の符号に注目。かけて１２、たして－７になるように符号を決めよう"},
      {{1, 1, 4, -3},
       K::Product,
       m::kOneSign,
       "定数項の符号に注目。かけて－１２になるように２つの数の符号を決めよう"},
      {{1, 1, 2, 3},
       K::Product,
       m::kSumProductSwapped,
       "かけると定数項、たすとxの係数。かけて６、たして５になる２つの数を探そう"},
      // 2x²＋10x＋12: the common factor first; 3x²＋15x＋18; 9x²＋9x＋2.
      {{2, 1, 2, 3},
       K::Product,
       m::kOtherPair,
       "まず２でくくってから、かけて６、たして５になる２つの数を探そう"},
      {{3, 1, 2, 3}, K::Product, m::kNoCommonFactor, "どの係数も３で割り切れます。まず３でくくり出そう"},
      {{1, 3, 1, 2},
       K::Product,
       m::kNoLeadingCoefficient,
       "かっこの中のxの係数も書こう。２つをかけると９です"},
      // x²＋6x＋9, x²－10x＋25, x²－16.
      {{1, 1, 3, 3}, K::Square, m::kConstantForRoot, "かっこの中の数は、２乗して９になる数です"},
      {{1, 1, -5, -5}, K::Square, m::kXForHalf, "かっこの中の数は、同じ数を２つたして－１０になる数です"},
      {{1, 1, 4, -4},
       K::DifferenceOfSquares,
       m::kEqualSigns,
       "かけて－１６になる２つの数は、片方が＋、もう片方が－です"},
      // The mixed drill: x²＋6x＋9 as two brackets, x²＋5x＋6 as a square.
      {{1, 1, 3, 3},
       K::Square,
       m::kWrongForm,
       "かけて９、たして６になる２つの数は同じ数です。２乗の形で答えよう"},
      {{1, 1, 2, 3},
       K::Product,
       m::kWrongForm,
       "かけて６、たして５になる２つの数は同じ数ではありません。かっこ２つで答えよう"},
      // An empty box says nothing of the common factor; no pattern; right.
      {{2, 1, 2, 3}, K::Product, m::kBlank, "空いている欄があります。かっこの中の数を全部入れよう"},
      {{1, 1, -2, 5}, K::Product, m::kOther, "かけて－１０、たして３になる２つの数を探そう"},
      {{1, 1, 3, 4}, K::Product, "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(drill::hint_for(state_of(c)), c.hint) << c.mistake << " " << c.hint;
  EXPECT_EQ(drill::hint_for(drill::DrillState{}), "") << "before any 展開";
}

}  // namespace
