// The hint after a second wrong answer to one problem: for each pattern, a
// problem and the words the pupil's page shows, the problem's own numbers
// in them; a right answer has none.
#include <gtest/gtest.h>

#include <string>

#include "drill/hint.h"

namespace {

using drill::ProblemKind;
namespace m = drill::mistake;

struct Case {
  const char* what;
  drill::Factors factors;  // g(k x + r1)(k x + r2)
  ProblemKind kind;
  std::string_view mistake;
  bool right;
  std::string hint;
};

drill::DrillState state_of(const Case& c) {
  drill::DrillState s;
  s.factors = c.factors;
  s.kind = c.kind;
  s.mistake = c.mistake;
  s.verdict = drill::Verdict{};
  if (c.right) s.verdict = drill::Verdict{drill::Mark::Right, drill::Mark::Right, drill::Mark::Right, true};
  return s;
}

TEST(Hints, EachPatternsHintIsWrittenWithTheProblemsNumbers) {
  const Case cases[] = {
      {"x²＋7x＋12, another pair", {1, 1, 3, 4}, ProblemKind::Product, m::kOtherPair, false,
       "かけて１２、たして７になる２つの数を探そう"},
      {"x²－7x＋12, both signs turned", {1, 1, -3, -4}, ProblemKind::Product, m::kSignsReversed, false,
       "xの係数の符号に注目。かけて１２、たして－７になるように符号を決めよう"},
      {"x²＋x－12, one sign", {1, 1, 4, -3}, ProblemKind::Product, m::kOneSign, false,
       "定数項の符号に注目。かけて－１２になるように２つの数の符号を決めよう"},
      {"x²＋5x＋6, sum and product swapped", {1, 1, 2, 3}, ProblemKind::Product, m::kSumProductSwapped, false,
       "かけると定数項、たすとxの係数。かけて６、たして５になる２つの数を探そう"},
      {"2x²＋10x＋12, another pair: the common factor first", {2, 1, 2, 3}, ProblemKind::Product,
       m::kOtherPair, false, "まず２でくくってから、かけて６、たして５になる２つの数を探そう"},
      {"3x²＋15x＋18, no common factor", {3, 1, 2, 3}, ProblemKind::Product, m::kNoCommonFactor, false,
       "どの係数も３で割り切れます。まず３でくくり出そう"},
      {"9x²＋9x＋2, no x coefficient", {1, 3, 1, 2}, ProblemKind::Product, m::kNoLeadingCoefficient, false,
       "かっこの中のxの係数も書こう。２つをかけると９です"},
      {"x²＋6x＋9, the constant for its root", {1, 1, 3, 3}, ProblemKind::Square, m::kConstantForRoot, false,
       "かっこの中の数は、２乗して９になる数です"},
      {"x²－10x＋25, the x coefficient for its half", {1, 1, -5, -5}, ProblemKind::Square, m::kXForHalf, false,
       "かっこの中の数は、同じ数を２つたして－１０になる数です"},
      {"x²－16, equal signs", {1, 1, 4, -4}, ProblemKind::DifferenceOfSquares, m::kEqualSigns, false,
       "かけて－１６になる２つの数は、片方が＋、もう片方が－です"},
      {"x²＋6x＋9 as two brackets", {1, 1, 3, 3}, ProblemKind::Square, m::kWrongForm, false,
       "かけて９、たして６になる２つの数は同じ数です。２乗の形で答えよう"},
      {"x²＋5x＋6 as a square", {1, 1, 2, 3}, ProblemKind::Product, m::kWrongForm, false,
       "かけて６、たして５になる２つの数は同じ数ではありません。かっこ２つで答えよう"},
      {"2x²＋10x＋12 with a box empty: no common factor first", {2, 1, 2, 3}, ProblemKind::Product, m::kBlank,
       false, "空いている欄があります。かっこの中の数を全部入れよう"},
      {"no pattern", {1, 1, -2, 5}, ProblemKind::Product, m::kOther, false,
       "かけて－１０、たして３になる２つの数を探そう"},
      {"right", {1, 1, 3, 4}, ProblemKind::Product, "", true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(drill::hint_for(state_of(c)), c.hint) << c.what;
  EXPECT_EQ(drill::hint_for(drill::DrillState{}), "") << "before any 展開";
}

}  // namespace
