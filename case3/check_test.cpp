// 展開 of the (x+a)(x-a) drill: the check row, its colours and the verdict.
#include "tests/fixtures/case3_fixture.h"
#include "tests/support/verdict_expect.h"

namespace case3_test {
namespace {

using Answer = drilltest::TwoFactors;

using Case = drilltest::CheckCase<Answer>;

// 2x² - 2 at level 2.
const std::vector<double> k2X2Minus2 = {u_r1(1), u_g(2), u_k1_level2(1)};

// An empty x coefficient or common factor counts as 1 and an empty constant as 0, so the first row
// expands to x²: its x² caption is empty, the x coefficient 0 is right by itself, and the constant
// 0 is red against -4. In (3x+2)(x-1) the x terms give -3x + 2x = -x, hence an empty caption after
// －. (2x+2)(x-1) passes because the expansion is judged, not the way it was factorised.
const std::vector<Case> kCases = {
    {"all boxes empty",
     1,
     k9X2Minus4,
     {"", "", "", 1, "", "", -1},
     {"", "＋", "０", "＋", "０"},
     {kRed, kGreen, kRed},
     false},
    {"(3x+2)(3x-2)",
     1,
     k9X2Minus4,
     {"", "3", "2", 1, "3", "2", -1},
     {"　９", "＋", "０", "－", "４"},
     {kGreen, kGreen, kGreen},
     true},
    {"(3x-2)(3x+2): signs swapped",
     1,
     k9X2Minus4,
     {"", "3", "2", -1, "3", "2", 1},
     {"　９", "＋", "０", "－", "４"},
     {kGreen, kGreen, kGreen},
     true},
    {"(-3x+2)(-3x-2)",
     1,
     k9X2Minus4,
     {"", "-3", "2", 1, "-3", "2", -1},
     {"　９", "＋", "０", "－", "４"},
     {kGreen, kGreen, kGreen},
     true},
    {"both constants under ＋",
     1,
     k9X2Minus4,
     {"", "3", "2", 1, "3", "2", 1},
     {"　９", "＋", "１２", "＋", "４"},
     {kGreen, kRed, kRed},
     false},
    {"x coefficient of magnitude 1 is empty and red",
     1,
     k9X2Minus4,
     {"", "3", "2", 1, "", "1", -1},
     {"　３", "－", "", "－", "２"},
     {kRed, kRed, kRed},
     false},
    {"a constant of magnitude 1 shows as １",
     1,
     k9X2Minus4,
     {"", "3", "1", 1, "3", "1", -1},
     {"　９", "＋", "０", "－", "１"},
     {kGreen, kGreen, kRed},
     false},
    {"level 2 without the common factor",
     2,
     kMinus2X2Plus18,
     {"", "", "3", 1, "", "3", -1},
     {"", "＋", "０", "－", "９"},
     {kRed, kGreen, kRed},
     false},
    {"level 2: -2(x+3)(x-3)",
     2,
     kMinus2X2Plus18,
     {"-2", "", "3", 1, "", "3", -1},
     {"－２", "＋", "０", "＋", "１８"},
     {kGreen, kGreen, kGreen},
     true},
    {"level 2: the factor folded into a bracket, (2x+2)(x-1)",
     2,
     k2X2Minus2,
     {"", "2", "2", 1, "", "1", -1},
     {"　２", "＋", "０", "－", "２"},
     {kGreen, kGreen, kGreen},
     true},
};

TEST_F(Case3Test, CheckRowColoursAndVerdict) {
  for (const Case& t : kCases) {
    // A problem's draws fit one level only: two numbers at level 1, three at level 2, where the
    // common factor comes between the other two.
    open_at(t.level, t.problem);
    // kake2 at level 2; the x coefficients at both levels.
    type_and_expand(drilltest::two_factor_boxes(t.answer, t.level == 2, true),
                    drilltest::two_factor_signs(t.answer), t.raw);

    EXPECT_EQ(check_row_captions(), t.captions) << t.what;
    EXPECT_EQ(check_row_colours(), t.colours) << t.what;
    expect_check_row_shown(true, t.what);  // kekka1 too: every problem has its x² coefficient
    expect_check_row_enabled(t.what);
    drilltest::expect_verdict(rig, t.outcome, t.what);
    // 展開 changes nothing of the problem.
    EXPECT_EQ(std::make_tuple(vars().pb, vars().question_count()), std::make_tuple(0, 1)) << t.what;
    // Back to the start menu, so that the next row opens a new form whose question count is 1
    // again, as the tuple above expects.
    press(U'm');
  }
}

// The fanfare is seven notes in each of three octaves, so 21 notes, each higher than the one
// before.
TEST_F(Case3Test, TheScalePlaysInTheBackgroundWhileTheMessageWaits) {
  open(k9X2Minus4);
  rig.term.enter(c("d", 0), "3");
  rig.term.enter(c("d", 1), "2");
  rig.term.enter(c("d", 2), "3");
  rig.term.enter(c("d", 3), "2");
  rig.sound.clear();
  press(U'c');
  std::vector<std::string> music;
  // What follows the X refers to the string holding the scale and is no fixed text, so only the
  // letter is compared.
  for (auto& p : rig.sound.played) music.push_back(p.music[0] == 'X' ? "X" : p.music);
  EXPECT_EQ(music, (std::vector<std::string>{"L16", "MBO 0", "X", "MBO 1", "X", "MBO 2", "X"}));
  std::vector<rt::Note> notes = rig.sound.all_notes();
  ASSERT_EQ(notes.size(), 21u);
  for (std::size_t i = 1; i < notes.size(); ++i) EXPECT_GT(notes[i].hz, notes[i - 1].hz) << i;
  // L16 goes out before the first MB and is therefore not in the background; the test starts at
  // the second string.
  for (std::size_t i = 1; i < rig.sound.played.size(); ++i) EXPECT_TRUE(rig.sound.played[i].background) << i;
  // The check row is on screen under the message.
  ASSERT_EQ(rig.term.messages.size(), 1u);
  EXPECT_TRUE(drilltest::on_screen_with_message(rig, 0, "検算"));
  // Each press checks again and rewards again.
  press(U'c');
  EXPECT_EQ(rig.term.messages.size(), 2u);
  EXPECT_EQ(focused(), "syutudai");
}

// With both x boxes empty the answer reads -2(x+3)(x-3), which is right. Any 5 taken from the
// factor-out row would spoil it.
TEST_F(Case3Test, TheFactorOutRowIsNeverRead) {
  open_at(2, kMinus2X2Plus18);
  rig.term.enter(c("kake2"), "-2");
  rig.term.enter(c("d", 1), "3");
  rig.term.enter(c("d", 3), "3");
  for (const char* box : {"kake", "a2", "a4"}) rig.term.enter(c(box), "5");
  // Two passes cover both signs of kigou2, which starts at － and is turned after each check.
  for (int clicks = 0; clicks < 2; ++clicks) {
    rig.term.messages.clear();
    press(U'c');
    // One message means the answer was judged right: a wrong one sounds a tone and opens no box.
    EXPECT_EQ(rig.term.messages.size(), 1u) << "kigou2 " << c("kigou2").caption;
    rig.term.click(c("kigou2"));
  }
}

}  // namespace
}  // namespace case3_test
