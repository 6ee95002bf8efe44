// Levels, the answer-form toggle and the ways out of the mixed drill.
#include "tests/fixtures/nii_fixture.h"

namespace nii_test {
namespace {

// Walks the drill through its three levels and two answer forms by access keys and checks what is
// shown, enabled, captioned and stored. A level change ends with a new problem in the ordinary
// form, while NIJYOU changes the form alone and leaves boxes, signs and problem as they were. The
// access keys follow the button captions, so the way back has a key of its own: b after u, d after
// t. Loops leave the drill with m and open it again, so each pass starts from level 1.
const std::vector<std::string> kFactorOutRow = {"equ",    "kake", "kako1", "a2",   "x3",
                                                "kigou2", "a4",   "kako2", "kake2"};

// Counts matches that do not overlap. The search moves on by the byte length of part, which passes
// a full-width character whole; part must not be empty, or the search would never advance.
int count_of(const std::string& s, const std::string& part) {
  int n = 0;
  for (auto at = s.find(part); at != std::string::npos; at = s.find(part, at + part.size())) ++n;
  return n;
}

TEST_F(NiiTest, LevelTransitionsCaptionsVisibilityAndCounters) {
  open();
  // The steps run in one session and depend on their order. Questions are numbered for each level
  // apart: level 1 reads 2, 3, 4 on its three returns, while levels 2 and 3 each begin at 1. Going
  // up to level 3 leaves the caption of up alone, so there its key is b when coming from level 2
  // but u when coming from level 1.
  const std::vector<drilltest::LevelStep> steps = {
      {U'u', 2, "元のレベルへ(&B)", "レベルアップ3(&T)", "第１問", true, true},
      {U'b', 1, "レベルアップ2(&U)", "レベルアップ3(&T)", "第２問", false, true},
      {U'u', 2, "元のレベルへ(&B)", "レベルアップ3(&T)", "第２問", true, true},
      {U't', 3, "元のレベルへ(&B)", "元のレベルへ(&D)", "第１問", true, true},    // from level 2
      {U'b', 3, "元のレベルへ(&B)", "元のレベルへ(&D)", "第１問", true, false},   // up does nothing here
      {U'd', 1, "レベルアップ2(&U)", "レベルアップ3(&T)", "第３問", true, true},  // aone stays, empty
      {U't', 3, "レベルアップ2(&U)", "元のレベルへ(&D)", "第２問", true, true},   // from level 1
      {U'u', 3, "レベルアップ2(&U)", "元のレベルへ(&D)", "第２問", true, false},  // nor here
      {U'd', 1, "レベルアップ2(&U)", "レベルアップ3(&T)", "第４問", true, true},
  };
  for (const drilltest::LevelStep& s : steps) {
    press_level_step(s);
    std::string at = s.name();
    // Needs a flag of its own because the level does not decide it: up hides aone on the way back
    // to level 1, while up2 only empties it.
    EXPECT_EQ(c("aone").visible, s.aone) << at;
    for (int i : {0, 2}) {
      EXPECT_EQ(c("d", i).visible, s.level >= 2) << at << " d" << i;
      EXPECT_EQ(c("d", i).enabled, s.level >= 2) << at << " d" << i;
    }
    for (const std::string& n : kFactorOutRow) EXPECT_EQ(named(n).visible, s.level == 3) << at << " " << n;
    // These make up the x term of the factor-out row, so they are kept out of kFactorOutRow and
    // depend on the problem drawn: x²-9, for one, has no such term.
    for (const char* n : {"kigou1", "a3", "x"})
      EXPECT_EQ(c(n).visible, s.level == 3 && vars().pb != 0) << at << n;
    // The template has them enabled while hidden; the way back disables them.
    if (s.level == 3 || s.key == U'd') {
      for (const char* n : {"a2", "a4", "kigou2", "kake2"}) EXPECT_EQ(c(n).enabled, s.level == 3) << at << n;
    }
    if (s.level == 1) {
      EXPECT_EQ(c("aone").caption, "") << at;
      EXPECT_EQ(vars().pa, 1) << at;
    }
    if (s.new_problem) {
      for (const char* n : {"kekka1", "kekka2", "kekka3", "na"}) EXPECT_FALSE(c(n).visible) << at << n;
    }
  }
}

TEST_F(NiiTest, GoingBackToLevelOneHidesTheCheckRowAndEmptiesTheBoxes) {
  for (char32_t raise : {U'u', U't'}) {
    open();
    press(raise);
    rig.term.enter(c("d", 0), "2");
    rig.term.enter(c("d", 1), "3");
    rig.term.click(c("FUGOU1"));
    press(U'c');
    // kekka1 is shown only from level 2, so this makes sure there is something to hide before
    // going back.
    ASSERT_TRUE(c("kekka1").visible);
    press(raise == U'u' ? U'b' : U'd');
    EXPECT_EQ(vars().level, 1);
    for (const char* n : {"kekka1", "kekka2", "kekka3", "na"}) EXPECT_FALSE(c(n).visible) << n;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c("d", i).text, "") << i;
    EXPECT_EQ(c("FUGOU1").caption, "＋");
    // The caption and the variable are set separately, so a ＋ on the button alone would not prove
    // that the sign was reset.
    EXPECT_EQ(vars().sign1, 1);
    press(U'm');
  }
}

TEST_F(NiiTest, NijyouTwiceRestoresTheOrdinaryFormWithTheBoxesUntouched) {
  for (int level = 1; level <= 3; ++level) {
    open();
    EXPECT_EQ(c("NIJYOU").caption, " ２乗型(&P)");  // as the template has it, until the first 出題
    raise_to(level);
    std::string at = "level " + std::to_string(level);
    if (level >= 2) {
      rig.term.enter(c("d", 0), "2");
      rig.term.enter(c("d", 2), "3");
    }
    rig.term.enter(c("d", 1), "4");
    rig.term.enter(c("d", 3), "5");
    // A － on the button that the toggle hides shows later whether its sign outlives being hidden.
    set_sign("FUGOU2", -1);
    std::vector<std::string> texts;
    for (int i = 0; i < 4; ++i) texts.push_back(c("d", i).text);
    auto problem = std::make_tuple(vars().pa, vars().pb, vars().pc, c("mon").caption);
    // An unchanged count after both presses shows that the toggle did not seed the generator
    // again.
    std::size_t seeds = rig.random.seeds.size();

    press(U'p');
    EXPECT_EQ(std::make_tuple(vars().ansform, vars().sqans), std::make_tuple(-1, 1)) << at;
    EXPECT_EQ(c("NIJYOU").caption, "通常型(&P)") << at;
    EXPECT_TRUE(c("TWO").visible) << at;
    for (const char* n : {"FR", "XXXX", "BK", "d(2)", "d(3)", "FUGOU2"})
      EXPECT_FALSE(named(n).visible) << at << n;
    EXPECT_FALSE(c("FUGOU2").enabled) << at;
    EXPECT_EQ(c("d", 0).visible, level >= 2) << at;
    EXPECT_TRUE(c("d", 1).visible) << at;
    EXPECT_TRUE(c("FUGOU1").visible) << at;
    if (level == 1) {
      // ＝ (x ＋ [box])² on screen
      std::string rows = rig.term.screen_rows()[7] + rig.term.screen_rows()[8] + rig.term.screen_rows()[9];
      EXPECT_EQ(count_of(rows, "ｘ"), 1) << rig.term.screen_text();
      EXPECT_EQ(count_of(rows, "（"), 1);
      EXPECT_EQ(count_of(rows, "）"), 1);
      EXPECT_EQ(count_of(rows, "²"), 1);
      // This ＋ is the one on FUGOU1: FUGOU2 was set to － and is hidden now.
      EXPECT_EQ(count_of(rows, "＋"), 1);
    }

    press(U'p');
    EXPECT_EQ(std::make_tuple(vars().ansform, vars().sqans), std::make_tuple(1, 0)) << at;
    EXPECT_EQ(c("NIJYOU").caption, "２乗型(&P)") << at;
    EXPECT_FALSE(c("TWO").visible) << at;
    // d(2) is checked apart below, since at level 1 it stays hidden in the ordinary form too.
    for (const char* n : {"FR", "XXXX", "BK", "d(3)", "FUGOU2"}) EXPECT_TRUE(named(n).visible) << at << n;
    EXPECT_TRUE(c("FUGOU2").enabled) << at;
    EXPECT_EQ(c("d", 2).visible, level >= 2) << at;
    if (level == 1) {
      std::string rows = rig.term.screen_rows()[7] + rig.term.screen_rows()[8] + rig.term.screen_rows()[9];
      EXPECT_EQ(count_of(rows, "ｘ"), 2) << rig.term.screen_text();
      EXPECT_EQ(count_of(rows, "（"), 2);
      EXPECT_EQ(count_of(rows, "²"), 0);
    }

    std::vector<std::string> after;
    for (int i = 0; i < 4; ++i) after.push_back(c("d", i).text);
    EXPECT_EQ(after, texts) << at;
    EXPECT_EQ(vars().sign2, -1) << at;
    EXPECT_EQ(c("FUGOU2").caption, "－") << at;
    EXPECT_EQ(std::make_tuple(vars().pa, vars().pb, vars().pc, c("mon").caption), problem) << at;
    EXPECT_EQ(rig.random.seeds.size(), seeds) << at;
    press(U'm');
  }
}

TEST_F(NiiTest, EveryLevelChangeReturnsToTheOrdinaryForm) {
  struct Case {
    std::vector<char32_t> before;  // reach the starting level
    char32_t change;
    int level;
  };
  // These are all the moves there are: 1 to 2, 1 to 3, 2 to 1, 2 to 3 and 3 to 1. No button leads
  // from level 3 to level 2.
  const std::vector<Case> cases = {
      {{}, U'u', 2}, {{}, U't', 3}, {{U'u'}, U'b', 1}, {{U'u'}, U't', 3}, {{U't'}, U'd', 1},
  };
  for (const Case& t : cases) {
    open();
    for (char32_t k : t.before) press(k);
    // Pressed only once the starting level is reached, because the moves leading there would undo
    // it.
    press(U'p');
    ASSERT_EQ(vars().ansform, -1);
    press(t.change);
    std::string at = "to level " + std::to_string(t.level);
    EXPECT_EQ(vars().level, t.level) << at;
    EXPECT_EQ(std::make_tuple(vars().ansform, vars().sqans), std::make_tuple(1, 0)) << at;
    EXPECT_EQ(c("NIJYOU").caption, "２乗型(&P)") << at;
    EXPECT_FALSE(c("TWO").visible) << at;
    // On the way up show_x_boxes leaves d(2) hidden while the squared form is on. It appears here
    // because the return to the ordinary form comes after the new level is set, and that form
    // shows d(2) only above level 1.
    EXPECT_EQ(c("d", 2).visible, t.level >= 2) << at;
    for (const char* n : {"FR", "XXXX", "BK", "d(3)", "FUGOU2"}) EXPECT_TRUE(named(n).visible) << at << n;
    for (const char* b : {"FUGOU1", "FUGOU2", "kigou1", "kigou2"}) EXPECT_EQ(c(b).caption, "＋") << at << b;
    press(U'm');
  }
}

TEST_F(NiiTest, SignButtonsToggleTheirVariables) {
  open();
  press(U't');
  // The draws make 2(x+2)(x+5), that is 2(x²+7x+10).
  press(U'a', problem(2, 5, 0, {u_m(2), u_k3(1)}));  // with an x term, so kigou1 shows
  for (const char* b : {"FUGOU1", "FUGOU2", "kigou1", "kigou2"}) {
    rig.term.click(c(b));
    EXPECT_EQ(vars().sign_of(b), -1) << b;
    EXPECT_EQ(c(b).caption, "－") << b;
    rig.term.click(c(b));
    EXPECT_EQ(vars().sign_of(b), 1) << b;
    EXPECT_EQ(c(b).caption, "＋") << b;
  }
}

TEST_F(NiiTest, FocusSequenceAtEachLevelAndForm) {
  open();
  // Eleven stops and the first one again, which proves that the order wraps.
  EXPECT_EQ(tab_order(12),
            (std::vector<std::string>{"syutudai", "kenzan", "OWARI", "FUGOU1", "d(1)", "FUGOU2", "d(3)",
                                      "MAE", "up", "up2", "NIJYOU", "syutudai"}));
  press(U'p');
  // The list starts at the focused control, so the focus is put back before counting.
  rig.rt.set_focus(c("syutudai"));
  EXPECT_EQ(tab_order(10), (std::vector<std::string>{"syutudai", "kenzan", "OWARI", "FUGOU1", "d(1)", "MAE",
                                                     "up", "up2", "NIJYOU", "syutudai"}));
  // Going up also ends the squared form, which is why d(2), FUGOU2 and d(3) are among the stops
  // again.
  press(U't');
  press(U'a', problem(2, 5, 0, {u_m(2), u_k3(1)}));
  EXPECT_EQ(tab_order(21), (std::vector<std::string>{
                               "syutudai", "kenzan", "OWARI", "d(0)",   "FUGOU1", "d(1)",   "d(2)",
                               "FUGOU2",   "d(3)",   "MAE",   "up",     "up2",    "kake2",  "kake",
                               "a2",       "kigou1", "a3",    "kigou2", "a4",     "NIJYOU", "syutudai"}));
}

}  // namespace
}  // namespace nii_test
