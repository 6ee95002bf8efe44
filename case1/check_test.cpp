// 展開 of the (x+a)(x+b) drill: the check row, its colours and the verdict.
#include "tests/fixtures/case1_fixture.h"
#include "tests/support/verdict_expect.h"

namespace case1_test {
namespace {

using Answer = drilltest::TwoFactors;

using Case = drilltest::CheckCase<Answer>;

// Draws stand in the order syutudai takes them: r1, r2, then at level 3 g and k1. u_constant(3) is
// 11/18, and 18 · 11/18 - 8 = 3.
const std::vector<double> kX2PlusXMinus6 = {u_constant(3), u_constant(-2)};
// 2(x＋2)(x＋3): g = 2 and k1 = 1 multiply out to 2, 10, 12.
const std::vector<double> k2X2Plus10XPlus12 = {u_constant(2), u_constant(3), u_g(2), u_k1_level3(1)};
// g = -1 turns x² + x - 6 into -x² - x + 6, so an answer without the factor has all three terms
// wrong.
const std::vector<double> kMinusX2MinusXPlus6 = {u_constant(3), u_constant(-2), u_g(-1), u_k1_level3(1)};

// The captions run x² coefficient, sign, x coefficient, sign, constant, and the colours cover the
// three terms. A coefficient of 1 is shown as an empty caption. Only the product counts:
// (2x＋4)(x＋3) gives 2, 10, 12 just as 2(x＋2)(x＋3) does, so both rows are right.
const std::vector<Case> kCases = {
    {"right",
     1,
     kX2PlusXMinus6,
     {"", "", "3", 1, "", "2", -1},
     {"", "＋", "", "－", "６"},
     {kGreen, kGreen, kGreen},
     true},
    {"factors swapped",
     1,
     kX2PlusXMinus6,
     {"", "", "2", -1, "", "3", 1},
     {"", "＋", "", "－", "６"},
     {kGreen, kGreen, kGreen},
     true},
    {"wrong signs",
     1,
     kX2PlusXMinus6,
     {"", "", "2", 1, "", "3", 1},
     {"", "＋", "５", "＋", "６"},
     {kGreen, kRed, kRed},
     false},
    {"x coefficient of the wrong sign",
     1,
     kX2PlusXMinus6,
     {"", "", "3", -1, "", "2", 1},
     {"", "－", "", "－", "６"},
     {kGreen, kRed, kGreen},
     false},
    {"an empty constant box reads 0",
     1,
     kX2PlusXMinus6,
     {"", "", "3", 1, "", "", 1},
     {"", "＋", "３", "＋", "０"},
     {kGreen, kRed, kRed},
     false},
    {"level 3: common factor in kake2",
     3,
     k2X2Plus10XPlus12,
     {"2", "", "2", 1, "", "3", 1},
     {"　２", "＋", "１０", "＋", "１２"},
     {kGreen, kGreen, kGreen},
     true},
    {"level 3: factor folded into a bracket",
     3,
     k2X2Plus10XPlus12,
     {"", "2", "4", 1, "", "3", 1},
     {"　２", "＋", "１０", "＋", "１２"},
     {kGreen, kGreen, kGreen},
     true},
    {"level 3: pa = -1 needs a negative factor",
     3,
     kMinusX2MinusXPlus6,
     {"", "", "3", 1, "", "2", -1},
     {"", "＋", "", "－", "６"},
     {kRed, kRed, kRed},
     false},
    {"level 3: pa = -1 with -1 typed into kake2",
     3,
     kMinusX2MinusXPlus6,
     {"-1", "", "3", 1, "", "2", -1},
     {"－", "－", "", "＋", "６"},
     {kGreen, kGreen, kGreen},
     true},
};

TEST_F(Case1Test, CheckRowColoursAndVerdict) {
  for (const Case& t : kCases) {
    open();
    draw_at(t.level, t.problem);
    // kake2 at level 3, the x coefficients from level 2.
    type_and_expand(drilltest::two_factor_boxes(t.answer, t.level == 3, t.level >= 2),
                    drilltest::two_factor_signs(t.answer), t.raw);

    EXPECT_EQ(check_row_captions(), t.captions) << t.what;
    std::vector<int> colours = check_row_colours();
    // Taking over the expected colour makes the comparison below ignore the x² label, which the
    // pupil does not see at this level.
    if (t.level == 1) colours[0] = t.colours[0];  // hidden at level 1
    EXPECT_EQ(colours, t.colours) << t.what;
    expect_check_row_shown(t.level >= 2, t.what);
    drilltest::expect_verdict(rig, t.outcome, t.what);
    press(U'm');
  }
}

// Types (x＋3)(x－2) for x² + x - 6. FUGOU1 keeps the plus a new problem starts with, so only FUGOU2
// has to be set.
TEST_F(Case1Test, TheScaleRisesThroughThreeOctavesWhileTheMessageWaits) {
  open({u_constant(3), u_constant(-2)});
  rig.term.enter(c("d", 1), "3");
  rig.term.enter(c("d", 3), "2");
  set_sign("FUGOU2", -1);
  press(U'c');
  std::vector<rt::Note> notes = rig.sound.all_notes();
  // Seven notes in each of three octaves, from C4 up to B6. It is an ASSERT because front and back
  // below need a list that is not empty.
  ASSERT_EQ(notes.size(), 21u);
  EXPECT_NEAR(notes.front().hz, 261.63, 0.01);
  EXPECT_NEAR(notes.back().hz, 1975.53, 0.01);
  for (std::size_t i = 1; i < notes.size(); ++i) EXPECT_GT(notes[i].hz, notes[i - 1].hz);
  for (const rt::Note& n : notes) EXPECT_DOUBLE_EQ(n.seconds, 0.125);
  for (std::size_t i = 1; i < rig.sound.played.size(); ++i) EXPECT_TRUE(rig.sound.played[i].background);
  // The message box stood over the drill.
  ASSERT_EQ(rig.term.messages.size(), 1u);
  EXPECT_TRUE(drilltest::on_screen_with_message(rig, 0, "正解です。"));
}

}  // namespace
}  // namespace case1_test
