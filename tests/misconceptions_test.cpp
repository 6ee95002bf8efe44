// A wrong 展開 named by its drill's table of mistakes: for each pattern a
// problem and an answer, typed as a pupil types them, that reach it, and
// answers beside them that must not (right ones name nothing, and what
// fits no pattern is その他).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "forms/catalogue.h"
#include "tests/fixtures/case1_fixture.h"
#include "tests/fixtures/case2_fixture.h"
#include "tests/fixtures/case3_fixture.h"
#include "tests/fixtures/nii_fixture.h"
#include "texts/texts.h"

namespace {

using drilltest::Sign;
using drilltest::Typed;
namespace m = drill::mistake;

// One drill opened from the menu in a rig of its own.
class Drill : public drilltest::DrillTest {
 public:
  // gtest does not run this object as a test, so the constructor calls SetUp itself. That lets a
  // test make a fresh drill as a local variable, one for each case.
  Drill(const std::string& form, char32_t menu_key) : DrillTest(form, menu_key) { SetUp(); }
  // Needed only so that the class is not abstract; the tests drive the drill from outside.
  void TestBody() override {}
  using DrillTest::c;
  using DrillTest::open;
  using DrillTest::press;
  using DrillTest::type_and_expand;
  using DrillTest::vars;
};

// One row of the table: how to reach a problem, what to type into it and what must come of it. The
// draws fix the problem, so the numbers in `boxes` can be chosen against a known expansion.
struct Case {
  const char* what;
  const char* form;
  char32_t menu_key;
  // The key that sets the problem from `draws` once the drill is open
  // (0: Load's own problem), and the level it leaves.
  char32_t problem_key;
  // Checked before anything is typed, so a key that leads to another level stops the case at its
  // cause.
  int level;
  std::vector<double> draws;
  std::vector<Typed> boxes;
  std::vector<Sign> signs;
  // Matters for the verdict too: in the mixed drill (x＋3)(x＋3) for x²＋6x＋9 is not right but
  // kWrongForm, though it expands to the same, and only the square form is accepted.
  bool squared;               // the mixed drill's ２乗型 chosen first
  // Decides two checks at once: empty means the verdict must be right and no mistake named,
  // anything else that it must be wrong and carry this very id.
  std::string_view expected;  // "" for a right answer
};

const char* kCase1 = "case1";
const char* kCase2 = "case2";
const char* kCase3 = "case3";
const char* kNii = "nii";

Typed box(const char* name, int index, std::string text) { return {{name, index}, std::move(text)}; }
// Boxes 0 and 2 take the x coefficients of the two brackets, 1 and 3 their constants: 3, 2, 3, 1
// with both signs ＋ is (3x＋2)(3x＋1). A box missing from a row is not typed in. A coefficient left
// out reads as 1, so x²＋5x＋6 needs only boxes 1 and 3, while a constant left out is kBlank.
Typed d(int i, std::string text) { return box("d", i, std::move(text)); }
// The common factor in front of the brackets, a single box and hence index -1. One row types 20
// digits, more than 64 bits hold, and expects plain kOther from it.
Typed kake2(std::string text) { return box("kake2", -1, std::move(text)); }
// 1 stands for ＋ and -1 for －, first bracket first. Rows that test a reversed sign keep the
// constants right, so that the sign is the only fault.
std::vector<Sign> signs(int s1, int s2) { return {{"FUGOU1", s1}, {"FUGOU2", s2}}; }
// For case2, whose answer is one squared bracket and so has one sign.
std::vector<Sign> sign(int s1) { return {{"FUGOU1", s1}}; }

// x²＋5x＋6 = (x＋2)(x＋3) as case1's Load draws it.
const std::vector<double> kC1 = {case1_test::u_constant(2), case1_test::u_constant(3)};
// 9x²＋9x＋2 = (3x＋1)(3x＋2) at level 2; 2x²＋10x＋12 = 2(x＋2)(x＋3) at level 3.
const std::vector<double> kC1Level2 = {case1_test::u_constant(1), case1_test::u_constant(2),
                                       case1_test::u_k1_level2(3)};
// 2(x＋2)(x＋3) may also be answered as (2x＋4)(x＋3): boxes 0, 1 and 3 hold 2, 4 and 3, the product
// is 2x²＋10x＋12 and the answer is right. Typing (x＋2)(x＋3) alone gives half of that and is
// kNoCommonFactor.
const std::vector<double> kC1Level3 = {case1_test::u_constant(2), case1_test::u_constant(3),
                                       case1_test::u_g(2), case1_test::u_k1_level3(1)};
// x²＋6x＋9 = (x＋3)²; 4x²＋4x＋1 = (2x＋1)² at level 2; 2x²＋12x＋18 = 2(x＋3)² at level 3.
const std::vector<double> kC2 = {case2_test::u_a(3)};
const std::vector<double> kC2Level2 = {case2_test::u_a(1), case2_test::u_m2(2)};
// With a common factor the slips are made on the numbers shown. In 2x²＋12x＋18 the constant 18
// typed for the root 3 is kConstantForRoot, and 6, half of 12 with the factor 2 still in it, is
// kXForHalf.
const std::vector<double> kC2Level3 = {case2_test::u_a(3), case2_test::u_k(2), case2_test::u_m3(1)};
// 9x²－4 = (3x－2)(3x＋2); －2x²＋18 = －2(x＋3)(x－3) at level 2.
const std::vector<double>& kC3 = case3_test::k9X2Minus4;
// Typing (x＋3)(x－3) here gives x²－9, which only the factor －2 turns into －2x²＋18, hence
// kNoCommonFactor.
const std::vector<double>& kC3Level2 = case3_test::kMinus2X2Plus18;
// The mixed drill: (x＋2)(x＋3) by Load; (x＋3)² and (x＋3)(x－3) by 出題;
// (3x＋1)(3x＋2) at level 2 and 2(x＋2)(x＋3) at level 3.
const std::vector<double> kNiiLoad = {nii_test::u_constant(2), nii_test::u_constant(3)};
// The third argument picks the kind: 1 the square, 2 the difference, and 0 the product, as in the
// lists for levels 2 and 3. The 5 does not show in either problem made with it: they are x²＋6x＋9
// and x²－9.
const std::vector<double> kNiiSquare = nii_test::problem(3, 5, 1);
const std::vector<double> kNiiDifference = nii_test::problem(3, 5, 2);
// The constants 1 and 2 with the x coefficient 3 in both brackets: 9x²＋9x＋2. Leaving both
// coefficients out gives x²＋3x＋2.
const std::vector<double> kNiiLevel2 = nii_test::problem(1, 2, 0, {nii_test::u_k2(3)});
const std::vector<double> kNiiLevel3 = nii_test::problem(2, 3, 0, {nii_test::u_m(2), nii_test::u_k3(1)});

// Each wrong row is built to fit one pattern. For x²＋5x＋6, 2 and 3 with both signs － keep the
// product 6 but make the sum －5; 1 and 6 keep the product with sum 7; 1 and 5 have sum 6 and
// product 5, the two numbers swapped. Two slips together, such as 1 and 6 with one sign wrong,
// must fall to kOther. The lists of draws stand above the table because its rows copy them while
// it is initialised, in order of definition.
const std::vector<Case> kCases = {
    // (x＋a)(x＋b)
    {"right, factors swapped", kCase1, U'a', 0, 1, kC1, {d(1, "3"), d(3, "2")}, signs(1, 1), false, ""},
    {"both signs reversed",
     kCase1,
     U'a',
     0,
     1,
     kC1,
     {d(1, "2"), d(3, "3")},
     signs(-1, -1),
     false,
     m::kSignsReversed},
    {"one sign wrong", kCase1, U'a', 0, 1, kC1, {d(1, "2"), d(3, "3")}, signs(1, -1), false, m::kOneSign},
    {"the other sign wrong",
     kCase1,
     U'a',
     0,
     1,
     kC1,
     {d(1, "2"), d(3, "3")},
     signs(-1, 1),
     false,
     m::kOneSign},
    {"another pair of factors of 6",
     kCase1,
     U'a',
     0,
     1,
     kC1,
     {d(1, "1"), d(3, "6")},
     signs(1, 1),
     false,
     m::kOtherPair},
    {"sum 6 and product 5",
     kCase1,
     U'a',
     0,
     1,
     kC1,
     {d(1, "1"), d(3, "5")},
     signs(1, 1),
     false,
     m::kSumProductSwapped},
    {"a constant left empty", kCase1, U'a', 0, 1, kC1, {d(1, "2")}, signs(1, 1), false, m::kBlank},
    {"neither product nor sum",
     kCase1,
     U'a',
     0,
     1,
     kC1,
     {d(1, "4"), d(3, "7")},
     signs(1, 1),
     false,
     m::kOther},
    {"another pair, one sign wrong too",
     kCase1,
     U'a',
     0,
     1,
     kC1,
     {d(1, "1"), d(3, "6")},
     signs(1, -1),
     false,
     m::kOther},
    {"level 2: no x coefficient",
     kCase1,
     U'a',
     U'u',
     2,
     kC1Level2,
     {d(1, "1"), d(3, "2")},
     signs(1, 1),
     false,
     m::kNoLeadingCoefficient},
    {"level 2: x coefficient in one bracket",
     kCase1,
     U'a',
     U'u',
     2,
     kC1Level2,
     {d(0, "3"), d(1, "1"), d(3, "2")},
     signs(1, 1),
     false,
     m::kNoLeadingCoefficient},
    {"level 2: right",
     kCase1,
     U'a',
     U'u',
     2,
     kC1Level2,
     {d(0, "3"), d(1, "2"), d(2, "3"), d(3, "1")},
     signs(1, 1),
     false,
     ""},
    {"level 3: no common factor",
     kCase1,
     U'a',
     U't',
     3,
     kC1Level3,
     {d(1, "2"), d(3, "3")},
     signs(1, 1),
     false,
     m::kNoCommonFactor},
    {"level 3: signs reversed under the factor",
     kCase1,
     U'a',
     U't',
     3,
     kC1Level3,
     {kake2("2"), d(1, "2"), d(3, "3")},
     signs(-1, -1),
     false,
     m::kSignsReversed},
    {"level 3: factor folded into a bracket, right",
     kCase1,
     U'a',
     U't',
     3,
     kC1Level3,
     {d(0, "2"), d(1, "4"), d(3, "3")},
     signs(1, 1),
     false,
     ""},
    {"level 3: a common factor of 20 digits",
     kCase1,
     U'a',
     U't',
     3,
     kC1Level3,
     {kake2("99999999999999999999"), d(1, "2"), d(3, "3")},
     signs(1, 1),
     false,
     m::kOther},

    // (x＋a)²
    {"right", kCase2, U'b', 0, 1, kC2, {d(1, "3")}, sign(1), false, ""},
    {"sign reversed", kCase2, U'b', 0, 1, kC2, {d(1, "3")}, sign(-1), false, m::kSignsReversed},
    {"the constant 9 for its root",
     kCase2,
     U'b',
     0,
     1,
     kC2,
     {d(1, "9")},
     sign(1),
     false,
     m::kConstantForRoot},
    {"the x coefficient 6 for its half", kCase2, U'b', 0, 1, kC2, {d(1, "6")}, sign(1), false, m::kXForHalf},
    {"the bracket's constant empty", kCase2, U'b', 0, 1, kC2, {}, sign(1), false, m::kBlank},
    {"a constant of no pattern", kCase2, U'b', 0, 1, kC2, {d(1, "5")}, sign(1), false, m::kOther},
    {"level 2: no x coefficient",
     kCase2,
     U'b',
     U'u',
     2,
     kC2Level2,
     {d(1, "1")},
     sign(1),
     false,
     m::kNoLeadingCoefficient},
    {"level 3: no common factor",
     kCase2,
     U'b',
     U't',
     3,
     kC2Level3,
     {d(1, "3")},
     sign(1),
     false,
     m::kNoCommonFactor},
    {"level 3: the constant shown, 18, for the root",
     kCase2,
     U'b',
     U't',
     3,
     kC2Level3,
     {kake2("2"), d(1, "18")},
     sign(1),
     false,
     m::kConstantForRoot},
    {"level 3: 2·3 for the half",
     kCase2,
     U'b',
     U't',
     3,
     kC2Level3,
     {kake2("2"), d(1, "6")},
     sign(1),
     false,
     m::kXForHalf},

    // (x＋a)(x－a); the second sign starts as －.
    {"right", kCase3, U'c', 0, 1, kC3, {d(0, "3"), d(1, "2"), d(2, "3"), d(3, "2")}, signs(1, -1), false, ""},
    {"both signs ＋",
     kCase3,
     U'c',
     0,
     1,
     kC3,
     {d(0, "3"), d(1, "2"), d(2, "3"), d(3, "2")},
     signs(1, 1),
     false,
     m::kEqualSigns},
    {"both signs －",
     kCase3,
     U'c',
     0,
     1,
     kC3,
     {d(0, "3"), d(1, "2"), d(2, "3"), d(3, "2")},
     signs(-1, -1),
     false,
     m::kEqualSigns},
    {"no x coefficient",
     kCase3,
     U'c',
     0,
     1,
     kC3,
     {d(1, "2"), d(3, "2")},
     signs(1, -1),
     false,
     m::kNoLeadingCoefficient},
    {"another pair of factors of －4",
     kCase3,
     U'c',
     0,
     1,
     kC3,
     {d(0, "3"), d(1, "1"), d(2, "3"), d(3, "4")},
     signs(1, -1),
     false,
     m::kOtherPair},
    {"the second constant empty",
     kCase3,
     U'c',
     0,
     1,
     kC3,
     {d(0, "3"), d(1, "2"), d(2, "3")},
     signs(1, -1),
     false,
     m::kBlank},
    {"equal signs and no x coefficient",
     kCase3,
     U'c',
     0,
     1,
     kC3,
     {d(1, "2"), d(3, "2")},
     signs(1, 1),
     false,
     m::kOther},
    {"level 2: no common factor",
     kCase3,
     U'c',
     U'u',
     2,
     kC3Level2,
     {d(1, "3"), d(3, "3")},
     signs(1, -1),
     false,
     m::kNoCommonFactor},

    // The three kinds mixed.
    {"product: right", kNii, U'd', 0, 1, kNiiLoad, {d(1, "2"), d(3, "3")}, signs(1, 1), false, ""},
    {"product: answered as a square",
     kNii,
     U'd',
     0,
     1,
     kNiiLoad,
     {d(1, "2")},
     signs(1, 1),
     true,
     m::kWrongForm},
    {"product: both signs reversed",
     kNii,
     U'd',
     0,
     1,
     kNiiLoad,
     {d(1, "2"), d(3, "3")},
     signs(-1, -1),
     false,
     m::kSignsReversed},
    {"product: one sign wrong",
     kNii,
     U'd',
     0,
     1,
     kNiiLoad,
     {d(1, "2"), d(3, "3")},
     signs(-1, 1),
     false,
     m::kOneSign},
    {"product: another pair",
     kNii,
     U'd',
     0,
     1,
     kNiiLoad,
     {d(1, "1"), d(3, "6")},
     signs(1, 1),
     false,
     m::kOtherPair},
    {"product: sum and product swapped",
     kNii,
     U'd',
     0,
     1,
     kNiiLoad,
     {d(1, "1"), d(3, "5")},
     signs(1, 1),
     false,
     m::kSumProductSwapped},
    {"square: right as a square", kNii, U'd', U'a', 1, kNiiSquare, {d(1, "3")}, signs(1, 1), true, ""},
    {"square: right but as two brackets",
     kNii,
     U'd',
     U'a',
     1,
     kNiiSquare,
     {d(1, "3"), d(3, "3")},
     signs(1, 1),
     false,
     m::kWrongForm},
    {"square: two brackets, one sign wrong",
     kNii,
     U'd',
     U'a',
     1,
     kNiiSquare,
     {d(1, "3"), d(3, "3")},
     signs(1, -1),
     false,
     m::kOneSign},
    {"square: sign reversed",
     kNii,
     U'd',
     U'a',
     1,
     kNiiSquare,
     {d(1, "3")},
     signs(-1, 1),
     true,
     m::kSignsReversed},
    {"square: the constant for its root",
     kNii,
     U'd',
     U'a',
     1,
     kNiiSquare,
     {d(1, "9")},
     signs(1, 1),
     true,
     m::kConstantForRoot},
    {"square: the x coefficient for its half",
     kNii,
     U'd',
     U'a',
     1,
     kNiiSquare,
     {d(1, "6")},
     signs(1, 1),
     true,
     m::kXForHalf},
    {"difference: equal signs",
     kNii,
     U'd',
     U'a',
     1,
     kNiiDifference,
     {d(1, "3"), d(3, "3")},
     signs(1, 1),
     false,
     m::kEqualSigns},
    {"difference: another pair",
     kNii,
     U'd',
     U'a',
     1,
     kNiiDifference,
     {d(1, "1"), d(3, "9")},
     signs(1, -1),
     false,
     m::kOtherPair},
    {"difference: right with the signs swapped",
     kNii,
     U'd',
     U'a',
     1,
     kNiiDifference,
     {d(1, "3"), d(3, "3")},
     signs(-1, 1),
     false,
     ""},
    {"level 2: no x coefficient",
     kNii,
     U'd',
     U'u',
     2,
     kNiiLevel2,
     {d(1, "1"), d(3, "2")},
     signs(1, 1),
     false,
     m::kNoLeadingCoefficient},
    {"level 3: no common factor",
     kNii,
     U'd',
     U't',
     3,
     kNiiLevel3,
     {d(1, "2"), d(3, "3")},
     signs(1, 1),
     false,
     m::kNoCommonFactor},
};

TEST(Mistakes, EachWrongAnswerIsNamedByItsDrillsTable) {
  for (const Case& t : kCases) {
    SCOPED_TRACE(std::string(t.form) + ": " + t.what);
    // A new drill for each row, so no typed box, sign or verdict carries over from the row before.
    Drill drill(t.form, t.menu_key);
    // Load sets its problem while the form opens, so its draws have to go in with open. For the
    // other rows the form opens first, and the draws belong to the key that asks for the new
    // problem.
    if (t.problem_key == 0) {
      drill.open(t.draws);
    } else {
      drill.open();
      drill.press(t.problem_key, t.draws);
    }
    ASSERT_EQ(drill.vars().level, t.level);
    // The form of the answer is chosen once the problem stands and before the boxes are filled.
    if (t.squared) drill.press(U'p');
    drill.type_and_expand(t.boxes, t.signs);
    // Stops the case if no verdict was reached, since the next line reads through the optional,
    // which must not be empty.
    ASSERT_TRUE(drill.vars().verdict.has_value());
    EXPECT_EQ(drill.vars().verdict->right, t.expected.empty());
    // Also run for right answers, where a named mistake would be an error even though the verdict
    // is right.
    EXPECT_EQ(drill.vars().mistake, t.expected);
  }
}

TEST(Mistakes, ANewProblemForgetsTheLastOne) {
  Drill drill(kCase1, U'a');
  drill.open(kC1);
  drill.type_and_expand({d(1, "2"), d(3, "3")}, signs(-1, -1));
  // Makes sure there is a mistake to forget; otherwise the empty value at the end could have been
  // there from the start.
  ASSERT_EQ(drill.vars().mistake, m::kSignsReversed);
  // Inside the drill this key asks for a new problem, though the same key opened the drill from
  // the menu. No draws are given, as it does not matter which problem comes.
  drill.press(U'a');
  EXPECT_EQ(drill.vars().mistake, "");
}

// Every pattern a table names has its name and explanation for the
// teacher, and every named pattern is some drill's (その他 is everyone's):
// the catalogue points at each drill's table.
TEST(Mistakes, EveryPatternOfTheTablesHasItsTexts) {
  // `used` starts with kOther because a drill's table need not list it. The sets compare ids by
  // their text, not by address.
  std::set<std::string_view> named, used = {m::kOther};
  for (const texts::MistakeText& t : texts::kMistakes) {
    // insert reports false for an id already in the set, so two texts for one pattern fail here,
    // where the set alone would hide it.
    EXPECT_TRUE(named.insert(t.id).second) << "twice: " << t.id;
    EXPECT_STRNE(t.name, "") << t.id;
    EXPECT_STRNE(t.explanation, "") << t.id;
  }
  for (const forms::DrillEntry& d : forms::program_drills()) {
    // An empty table would pass the loop below without a single check.
    ASSERT_FALSE(forms::mistakes_of(d.form()).empty()) << d.form();
    for (const drill::Pattern& p : forms::mistakes_of(d.form())) {
      EXPECT_TRUE(named.count(p.id)) << d.form() << " " << p.id;
      used.insert(p.id);
    }
  }
  // The loop proves that each pattern of a drill has a text; equality adds the reverse, that no
  // text is left without a drill. It also requires a text for kOther, which is in `used` from the
  // start.
  EXPECT_EQ(used, named);
  // A form without a table of mistakes gets an empty list.
  EXPECT_TRUE(forms::mistakes_of("Kaisi").empty());
}

}  // namespace
