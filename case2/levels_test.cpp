// Levels of the (x+a)² drill and the ways out of it.
#include "tests/fixtures/case2_fixture.h"

namespace case2_test {
namespace {

// These show at level 3 only, so one comparison with the level serves for the whole row.
const std::vector<std::string> kFactorOutRow = {"equ", "kake", "kako1",  "a2", "x3",   "kigou1",
                                                "a3",  "x",    "kigou2", "a4", "kako2"};
const std::vector<std::string> kFactorOutEnabled = {"kigou1", "kigou2", "a2", "a3", "a4"};

TEST_F(Case2Test, LevelTransitionsCaptionsVisibilityAndCounters) {
  open();
  bool was_at_3 = false, left_3 = false;
  for (const drilltest::LevelStep& s : drilltest::kThreeLevelWalk) {
    // Taken before the key is pressed, to compare with when a step brings no new problem, as up
    // does at level 3.
    auto before = problem();
    press_level_step(s);
    std::string at = s.name();
    if (!s.new_problem) {
      EXPECT_EQ(problem(), before) << at;
    }
    EXPECT_EQ(c("d", 0).visible, s.level >= 2) << at;
    EXPECT_EQ(c("d", 0).enabled, s.level >= 2) << at;
    EXPECT_EQ(c("aone").visible, s.aone) << at;
    EXPECT_EQ(c("kake2").visible, s.level == 3) << at;
    // Hidden but enabled as the template has them, until level 3 is left.
    if (s.level == 1 && was_at_3) left_3 = true;
    // Updated after the test above, which needs the level of the step before. left_3 is never
    // cleared again: from the first return to level 1 the row is enabled only while level 3 lasts.
    was_at_3 = s.level == 3;
    bool enabled = s.level == 3 || !left_3;
    EXPECT_EQ(c("kake2").enabled, enabled) << at;
    for (const std::string& n : kFactorOutRow) EXPECT_EQ(c(n).visible, s.level == 3) << at << " " << n;
    for (const std::string& n : kFactorOutEnabled) EXPECT_EQ(c(n).enabled, enabled) << at << " " << n;
    for (const char* n : {"d(1)", "FUGOU1", "Label4(0)", "Label9(0)", "Label10(0)", "tt"})
      EXPECT_TRUE(named(n).visible) << at << " " << n;
    EXPECT_FALSE(c("kekka1").visible) << at;
    if (s.level == 1) {
      // Level 1 keeps k = m = 1, so the x² coefficient k·m² is 1 and its caption stays empty.
      EXPECT_EQ(vars().pa, 1) << at;
      EXPECT_EQ(c("aone").caption, "") << at;
    }
  }
}

// The keys walk through levels 1, 2, 3, 1, 2, 1, with a wrong check before each, so every change
// starts from coloured labels.
TEST_F(Case2Test, LevelChangesResetTheColoursOfTheCheckRow) {
  open();
  struct Step {
    char32_t key;              // pressed after a wrong check at the level before
    std::vector<int> colours;  // kekka1, kekka2, kekka3 afterwards
  };
  // Going up leaves kekka1 as the check coloured it, going back resets all three.
  const std::vector<Step> steps = {
      {U'u', {kGreen, 7, 7}},  // at level 1 the hidden kekka1 is always green
      {U't', {kRed, 7, 7}},   {U'd', {7, 7, 7}}, {U'u', {kGreen, 7, 7}}, {U'b', {7, 7, 7}},
  };
  for (const Step& s : steps) {
    // Empty boxes expand to x² whatever was drawn. The constant 0 is wrong because a is never 0,
    // and from level 2 the x² coefficient is wrong too, as m is at least 2 there and k is never 1
    // at level 3.
    press(U'c');  // every box empty: a wrong answer
    ASSERT_EQ(c("kekka3").fore, kRed);
    press(s.key);
    std::vector<int> colours = {c("kekka1").fore, c("kekka2").fore, c("kekka3").fore};
    EXPECT_EQ(colours, s.colours) << "after Alt+" << rt::utf8_encode(s.key);
  }
}

TEST_F(Case2Test, TabOrderFollowsTheLevel) {
  open();
  // Nine stops are asked for though there are eight, so that the last one shows the order wrapping
  // round to syutudai.
  EXPECT_EQ(tab_order(9), (std::vector<std::string>{"syutudai", "kenzan", "OWARI", "FUGOU1", "d(1)", "MAE",
                                                    "up", "up2", "syutudai"}));
  press(U't');
  // The expected order is written from syutudai, so the focus has to be put there after the level
  // change.
  rig.rt.set_focus(c("syutudai"));
  EXPECT_EQ(tab_order(17), (std::vector<std::string>{"syutudai", "kenzan", "OWARI", "d(0)", "FUGOU1", "d(1)",
                                                     "MAE", "up", "up2", "kake2", "kake", "a2", "kigou1",
                                                     "a3", "kigou2", "a4", "syutudai"}));
}

TEST_F(Case2Test, OneSquaredBracketAndNoSecondFactor) {
  open();
  EXPECT_EQ(form().controls.size(), 43u);  // 42 declarations, d with two elements
  // The square needs no second bracket, so the boxes and the sign button that case1 has for one
  // are not on this form.
  EXPECT_EQ(form().find("d", 2), nullptr);
  EXPECT_EQ(form().find("d", 3), nullptr);
  EXPECT_EQ(form().find("FUGOU2"), nullptr);
  EXPECT_EQ(c("tt").caption, rt::expand_glyphs("<EBA0>"));  // the superscript 2
  EXPECT_EQ(form().caption, "因数分解");
}

TEST_F(Case2Test, EntryBoxesAndSignButtons) {
  open();
  // Level 3 shows every box in the table below, so each can be clicked.
  press(U't');
  struct Case {
    std::string box, typed, shown;
  };
  // The same input is shown by the role of the box: -1 becomes a bare minus in kake and d(0),
  // which stand before something, but keeps its digit in a3. Likewise 1 vanishes in kake2 and
  // stays in a4 and d(1).
  const std::vector<Case> cases = {
      {"kake", "-1", "－"}, {"kake2", "1", ""},   {"kake2", "12", "１２"}, {"a2", "-5", "－５"},
      {"a2", "123", "123"}, {"a3", "-1", "－１"}, {"a4", "1", "１"},       {"d(0)", "2", "２"},
      {"d(0)", "-1", "－"}, {"d(0)", "-2", "-2"}, {"d(1)", "1", "１"},     {"d(1)", "-3", "－３"},
  };
  for (const Case& t : cases) {
    rt::Control& box = named(t.box);
    // Old text has to be there for the click to clear it, otherwise the empty box would prove
    // nothing.
    box.text = "9";
    rig.term.click(box);
    EXPECT_EQ(box.text, "") << t.box;
    // Colour 6 marks the box being typed in, and leaving it with Tab brings back 7.
    EXPECT_EQ(box.fore, 6) << t.box;
    rig.term.type(t.typed);
    rig.term.key(rt::Key::Tab);
    EXPECT_EQ(box.text, t.shown) << t.box << " " << t.typed;
    EXPECT_EQ(box.fore, 7) << t.box;
  }
  EXPECT_EQ(vars().sign1, 1);
  for (const char* button : {"FUGOU1", "kigou1", "kigou2"})
    for (int sign : {-1, 1, -1}) {
      // Three clicks from plus give minus, plus, minus, so both directions of the toggle are
      // covered for each button.
      rig.term.click(c(button));
      EXPECT_EQ(vars().sign_of(button), sign) << button;
      EXPECT_EQ(c(button).caption, sign == 1 ? "＋" : "－") << button;
    }
}

}  // namespace
}  // namespace case2_test
