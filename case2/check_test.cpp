// 展開 of the (x+a)² drill: the check row, its colours and the verdict.
#include "tests/fixtures/case2_fixture.h"
#include "tests/support/verdict_expect.h"

namespace case2_test {
namespace {

// One bracket squared, kake2(d0·x ± d1)², with sign1 standing between the two terms. There is no
// second sign, since both factors are the same.
struct Answer {
  std::string kake2, d0, d1;
  int sign1;
};

using Case = drilltest::CheckCase<Answer>;

// u_a(3) is 11.75/18, so INT(11.75) - 8 = 3 and the problem is (x＋3)².
const std::vector<double> kX2Plus6XPlus9 = {u_a(3)};
// a = -2 and m = 3 give 3² = 9, 2 · 3 · (-2) = -12 and (-2)² = 4.
const std::vector<double> k9X2Minus12XPlus4 = {u_a(-2), u_m2(3)};
// Draws follow the order of syutudai: a, k, m. Here -2(3x＋1)² gives -18, -12, -2. In another order
// the same draws would make a different problem.
const std::vector<double> kMinus18X2Minus12XMinus2 = {u_a(1), u_k(-2), u_m3(3)};
const std::vector<double> kMinusX2Minus6XMinus9 = {u_a(3), u_k(-1), u_m3(1)};

// An empty kake2 or d(0) counts as 1 and an empty d(1) as 0. The later rows probe the width of the
// labels: 2 · 4999 = 9998 is still written in full width and 10000 in half width, 10000² has nine
// digits and is shown, and 40000² = 1600000000 has ten and gives the overflow mark. The last row
// makes -100000 · 1000² = -10¹¹.
const std::vector<Case> kCases = {
    {"right",
     1,
     kX2Plus6XPlus9,
     {"", "", "3", 1},
     {"", "＋", "６", "＋", "９"},
     {kGreen, kGreen, kGreen},
     true},
    {"wrong sign",
     1,
     kX2Plus6XPlus9,
     {"", "", "3", -1},
     {"", "－", "６", "＋", "９"},
     {kGreen, kRed, kGreen},
     false},
    {"d(1) left empty reads 0",
     1,
     kX2Plus6XPlus9,
     {"", "", "", 1},
     {"", "＋", "０", "＋", "０"},
     {kGreen, kRed, kRed},
     false},
    {"level 2: 3, －, 2",
     2,
     k9X2Minus12XPlus4,
     {"", "3", "2", -1},
     {"　９", "－", "１２", "＋", "４"},
     {kGreen, kGreen, kGreen},
     true},
    {"level 2: -3, ＋, 2 has the same square",
     2,
     k9X2Minus12XPlus4,
     {"", "-3", "2", 1},
     {"　９", "－", "１２", "＋", "４"},
     {kGreen, kGreen, kGreen},
     true},
    {"level 2: d(0) left empty reads 1",
     2,
     k9X2Minus12XPlus4,
     {"", "", "2", -1},
     {"", "－", "４", "＋", "４"},
     {kRed, kRed, kGreen},
     false},
    {"level 3: -2(3x + 1)²",
     3,
     kMinus18X2Minus12XMinus2,
     {"-2", "3", "1", 1},
     {"－１８", "－", "１２", "－", "２"},
     {kGreen, kGreen, kGreen},
     true},
    {"level 3, pa = -1: -1 typed into kake2 becomes －",
     3,
     kMinusX2Minus6XMinus9,
     {"-1", "", "3", 1},
     {"－", "－", "６", "－", "９"},
     {kGreen, kGreen, kGreen},
     true},
    {"level 3, pa = -1: an x² coefficient of 1 is wrong",
     3,
     kMinusX2Minus6XMinus9,
     {"", "", "3", 1},
     {"", "＋", "６", "＋", "９"},
     {kRed, kRed, kRed},
     false},
    {"level 3, pa = -1: an x² coefficient of 0 is wrong",
     3,
     kMinusX2Minus6XMinus9,
     {"0", "", "3", 1},
     {"　０", "＋", "０", "＋", "０"},
     {kRed, kRed, kRed},
     false},
    {"a nine-digit constant is shown whole",
     1,
     kX2Plus6XPlus9,
     {"", "", "10000", 1},
     {"", "＋", " 20000", "＋", "100000000"},
     {kGreen, kRed, kRed},
     false},
    {"a ten-digit constant does not fit: the overflow mark, wrong",
     3,
     kMinusX2Minus6XMinus9,
     {"", "", "40000", -1},
     {"", "－", " 80000", "＋", "桁あふれ"},
     {kRed, kRed, kRed},
     false},
    {"a negative x² beyond -999 keeps its minus",
     3,
     kMinusX2Minus6XMinus9,
     {"-2", "50", "", 1},
     {"-5000", "＋", "０", "＋", "０"},
     {kRed, kRed, kRed},
     false},
    {"961 and 9998 still in full width",
     3,
     kMinusX2Minus6XMinus9,
     {"", "31", "", 1},
     {"　９６１", "＋", "０", "＋", "０"},
     {kRed, kRed, kRed},
     false},
    {"an x coefficient of 9998 full width, 10000 half-width",
     1,
     kX2Plus6XPlus9,
     {"", "", "4999", 1},
     {"", "＋", "９９９８", "＋", " 24990001"},
     {kGreen, kRed, kRed},
     false},
    {"an x coefficient of 10000 in half-width",
     1,
     kX2Plus6XPlus9,
     {"", "", "5000", -1},
     {"", "－", " 10000", "＋", " 25000000"},
     {kGreen, kRed, kRed},
     false},
    {"an x² coefficient beyond 32 bits",
     3,
     kMinusX2Minus6XMinus9,
     {"-100000", "1000", "", 1},
     {"桁あふれ", "＋", "０", "＋", "０"},
     {kRed, kRed, kRed},
     false},
};

// One bracket, squared: kake2 at level 3, the x coefficient from level 2.
std::vector<drilltest::Typed> boxes_of(const Case& t) {
  const Answer& a = t.answer;
  std::vector<drilltest::Typed> boxes;
  // Boxes hidden at the level of the case are left out, so text a row gives for them would never
  // be typed.
  if (t.level == 3) boxes.push_back({{"kake2"}, a.kake2});
  if (t.level >= 2) boxes.push_back({{"d", 0}, a.d0});
  boxes.push_back({{"d", 1}, a.d1});
  return boxes;
}

TEST_F(Case2Test, CheckRowColoursAndVerdict) {
  for (const Case& t : kCases) {
    open_at(t.level, t.problem);
    type_and_expand(boxes_of(t), {{"FUGOU1", t.answer.sign1}}, t.raw);

    EXPECT_EQ(check_row_captions(), t.captions) << t.what;
    std::vector<int> colours = check_row_colours();
    // The x² colour is compared even at level 1: with only d(1) typed the coefficient is 1, the
    // same as the problem's, so that label is green there.
    EXPECT_EQ(colours, t.colours) << t.what;
    expect_check_row_shown(t.level >= 2, t.what);
    expect_check_row_enabled(t.what);
    // The message comes exactly when every label shown is green.
    bool all_green = colours == std::vector<int>{kGreen, kGreen, kGreen};
    // Ties the two expectations of a row together: a verdict of right with a red label, or the
    // reverse, fails here even if each matched its own column.
    EXPECT_EQ(all_green, t.outcome) << t.what;
    drilltest::expect_verdict(rig, t.outcome, t.what);
    press(U'm');
  }
}

// The first check expands (x－3)² to x² - 6x + 9, so only the x term is wrong. Turning the sign
// gives (x＋3)² and must repaint both the sign caption and the colour.
TEST_F(Case2Test, CheckingAgainRecomputesFromTheBoxesAndChangesNothingElse) {
  open(kX2Plus6XPlus9);
  rig.term.enter(c("d", 1), "3");
  set_sign("FUGOU1", -1);
  press(U'c');
  ASSERT_EQ(c("kekka2").fore, kRed);
  set_sign("FUGOU1", 1);
  press(U'c');
  EXPECT_EQ(c("tasi").caption, "＋");
  EXPECT_EQ(c("kekka2").fore, kGreen);
  // Two checks but one message: the wrong answer raised none.
  EXPECT_EQ(rig.term.messages.size(), 1u);
  EXPECT_EQ(problem(), std::make_tuple(1, 6, 9));
  // The question number stands still, since checking does not go through syutudai.
  EXPECT_EQ(c("mon").caption, "第１問");
}

}  // namespace
}  // namespace case2_test
