// 展開 of the mixed drill: reading either answer form, the check row, its
// colours, the wrong-form step and the verdict.
#include "tests/fixtures/nii_fixture.h"
#include "tests/support/verdict_expect.h"

namespace nii_test {
namespace {

// Types answers to problems fixed in advance, presses 展開 and compares the check row, its colours
// and the verdict with the product worked out by hand. kCases pairs scripted random draws with an
// answer, and one loop takes each case through drawing, typing, switching the form if asked, and
// checking. Green coefficients do not settle the outcome: a perfect square given as two factors
// has them all right and still ends as kWrongForm. The last test carries such an answer on to a
// second press.
enum Outcome { kRight, kWrong, kWrongForm };

// Stands for kake2(d0·x ± d1)(d2·x ± d3), or kake2(d0·x ± d1)² when squared is set. An empty
// kake2, d0 or d2 counts as 1 and an empty d1 as 0, so "2", "6" and "", "3" are (2x+6)(x+3).
struct Answer {
  std::string kake2, d0, d1;
  int sign1;
  std::string d2, d3;
  int sign2;
  bool squared;  // NIJYOU pressed after filling the boxes
};

using Case = drilltest::CheckCase<Answer, Outcome>;

// The third argument picks the shape: 0 multiplies two factors, 1 squares the first and 2 gives a
// difference of squares. With 1 or 2 the second number does not reach the product: 3, 5, 1 is
// (x+3)² and 3, 5, 2 is x²-9.
const std::vector<double> kX2Plus6XPlus9 = problem(3, 5, 1);
const std::vector<double> kX2PlusXMinus6 = problem(3, -2, 0);
const std::vector<double> kX2Minus9 = problem(3, 5, 2);
const std::vector<double> k4X2Plus12XPlus9 = problem(3, -7, 1, {u_k2(3), u_k2(2)});
const std::vector<double> kMinusX2Minus5XMinus6 = problem(2, 3, 0, {u_m(-1), u_k3(1)});
const std::vector<double> k2X2Plus12XPlus18 = problem(3, 5, 1, {u_m(2), u_k3(1)});

const std::vector<int> kAllGreen = {kGreen, kGreen, kGreen};

// Captions run x² coefficient, sign, x coefficient, sign, constant; the colours belong to the
// three numbers in that order. Each number is judged apart: (x-6)(x+1) gives x²-5x-6 against
// -x²-5x-6, so only the first is red. An x coefficient of 1 shows as an empty caption, 0 as ０.
const std::vector<Case> kCases = {
    {"perfect square as two factors: right, but the wrong form",
     1,
     kX2Plus6XPlus9,
     {"", "", "3", 1, "", "3", 1, false},
     {"", "＋", "６", "＋", "９"},
     kAllGreen,
     kWrongForm},
    {"perfect square in the squared form",
     1,
     kX2Plus6XPlus9,
     {"", "", "3", 1, "", "", 1, true},
     {"", "＋", "６", "＋", "９"},
     kAllGreen,
     kRight},
    {"the squared form ignores d(3) and FUGOU2",
     1,
     kX2Plus6XPlus9,
     {"", "", "3", 1, "", "5", -1, true},
     {"", "＋", "６", "＋", "９"},
     kAllGreen,
     kRight},
    {"the squared form ignores d(2), d(3) and FUGOU2",
     2,
     k4X2Plus12XPlus9,
     {"", "2", "3", 1, "7", "5", -1, true},
     {"　４", "＋", "１２", "＋", "９"},
     kAllGreen,
     kRight},
    {"level 2 perfect square as two factors",
     2,
     k4X2Plus12XPlus9,
     {"", "2", "3", 1, "2", "3", 1, false},
     {"　４", "＋", "１２", "＋", "９"},
     kAllGreen,
     kWrongForm},
    {"perfect square answered wrongly as two factors: only the tone",
     1,
     kX2Plus6XPlus9,
     {"", "", "3", 1, "", "2", 1, false},
     {"", "＋", "５", "＋", "６"},
     {kGreen, kRed, kRed},
     kWrong},
    {"a general product in the squared form gives the square of the first factor",
     1,
     kX2PlusXMinus6,
     {"", "", "3", 1, "", "2", -1, true},
     {"", "＋", "６", "＋", "９"},
     {kGreen, kRed, kRed},
     kWrong},
    {"general product as two factors",
     1,
     kX2PlusXMinus6,
     {"", "", "3", 1, "", "2", -1, false},
     {"", "＋", "", "－", "６"},
     kAllGreen,
     kRight},
    {"difference of squares as two factors",
     1,
     kX2Minus9,
     {"", "", "3", 1, "", "3", -1, false},
     {"", "＋", "０", "－", "９"},
     kAllGreen,
     kRight},
    {"difference of squares in the squared form",
     1,
     kX2Minus9,
     {"", "", "3", -1, "", "3", 1, true},
     {"", "－", "６", "＋", "９"},
     {kGreen, kRed, kRed},
     kWrong},
    {"an empty d(1) reads 0",
     1,
     kX2Plus6XPlus9,
     {"", "", "", 1, "", "3", 1, false},
     {"", "＋", "３", "＋", "０"},
     {kGreen, kRed, kRed},
     kWrong},
    {"level 3: -x²-5x-6 as (x-6)(x+1)",
     3,
     kMinusX2Minus5XMinus6,
     {"", "", "6", -1, "", "1", 1, false},
     {"", "－", "５", "－", "６"},
     {kRed, kGreen, kGreen},
     kWrong},
    {"level 3: -1 typed into kake2 becomes － and turns every sign",
     3,
     kMinusX2Minus5XMinus6,
     {"-1", "", "2", 1, "", "3", 1, false},
     {"－", "－", "５", "－", "６"},
     kAllGreen,
     kRight},
    {"level 3: perfect square with a common factor, squared",
     3,
     k2X2Plus12XPlus18,
     {"2", "", "3", 1, "", "", 1, true},
     {"　２", "＋", "１２", "＋", "１８"},
     kAllGreen,
     kRight},
    {"level 3: the same as 2(x+3)(x+3)",
     3,
     k2X2Plus12XPlus18,
     {"2", "", "3", 1, "", "3", 1, false},
     {"　２", "＋", "１２", "＋", "１８"},
     kAllGreen,
     kWrongForm},
    {"level 3: the same as (2x+6)(x+3)",
     3,
     k2X2Plus12XPlus18,
     {"", "2", "6", 1, "", "3", 1, false},
     {"　２", "＋", "１２", "＋", "１８"},
     kAllGreen,
     kWrongForm},
};

TEST_F(NiiTest, CheckRowColoursWrongFormAndVerdict) {
  for (const Case& t : kCases) {
    open();
    draw_at(t.level, t.problem);
    // A draw left over would mean that the script was read differently and another problem set, so
    // the test stops before judging an answer to it.
    ASSERT_EQ(rig.random.remaining(), 0u) << t.what;
    const Answer& a = t.answer;
    // kake2 at level 3, the x coefficients from level 2; the squared form
    // hides d(2), d(3) and FUGOU2, but they are filled all the same.
    type_answer(drilltest::two_factor_boxes(a, t.level == 3, t.level >= 2), drilltest::two_factor_signs(a),
                t.raw);
    // Comes after the typing because the switch hides the second bracket. The texts survive it,
    // which leaves values in d(2) and d(3) for 展開 to ignore.
    if (a.squared) press(U'p');
    ASSERT_EQ(vars().sqans, a.squared ? 1 : 0) << t.what;
    press(U'c');

    EXPECT_EQ(check_row_captions(), t.captions) << t.what;
    // kekka1 is coloured and counts at level 1 too, where it stays hidden.
    EXPECT_EQ(check_row_colours(), t.colours) << t.what;
    expect_check_row_shown(t.level >= 2, t.what);
    if (t.outcome == kRight)
      drilltest::expect_right(rig, t.what);
    else if (t.outcome == kWrongForm)
      drilltest::expect_wrong(rig, t.what, {"型が違います"});
    else
      drilltest::expect_wrong(rig, t.what);
    // 展開 changes no module variable.
    EXPECT_EQ(std::make_tuple(vars().ansform, vars().sqans),
              std::make_tuple(a.squared ? -1 : 1, a.squared ? 1 : 0));
    press(U'm');
  }
}

TEST_F(NiiTest, AfterTheWrongFormTheToggleAndASecondPressGiveTheScale) {
  open();
  press(U'a', kX2Plus6XPlus9);
  // (x+3)(x+3) with both signs still ＋ multiplies out to the problem exactly, so only its form can
  // be refused.
  rig.term.enter(c("d", 1), "3");
  rig.term.enter(c("d", 3), "3");
  press(U'c');
  ASSERT_EQ(rig.term.messages.size(), 1u);
  EXPECT_EQ(rig.term.messages[0].text, "型が違います");
  EXPECT_TRUE(drilltest::on_screen_with_message(rig, 0, "型が違います"));
  // The toggle keeps the check row; the next press reads the squared form.
  press(U'p');
  EXPECT_TRUE(c("kekka2").visible);
  EXPECT_EQ(c("kekka3").caption, "９");
  // Drops the sound of the first press, so that the notes and the empty tones below belong to the
  // second press alone.
  rig.sound.clear();
  press(U'c');
  // The first message stays in the list, so the new verdict is at index 1.
  ASSERT_EQ(rig.term.messages.size(), 2u);
  EXPECT_EQ(rig.term.messages[1].text, "正解です。");
  EXPECT_EQ(rig.sound.all_notes().size(), 21u);
  EXPECT_TRUE(rig.sound.tones.empty());
}

}  // namespace
}  // namespace nii_test
