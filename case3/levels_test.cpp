// The level button of the (x+a)(x-a) drill, its sign buttons, the focus
// order and the ways out.
#include "tests/fixtures/case3_fixture.h"

namespace case3_test {
namespace {

// An index of -1 marks a control outside any array. kigou1, a3 and x are absent because this
// drill's factor-out row has no x term.
const std::vector<std::pair<std::string, int>> kLevel2Only = {{"kake2", -1},  {"equ", -1}, {"kake", -1},
                                                              {"kako1", -1},  {"a2", -1},  {"x3", -1},
                                                              {"kigou2", -1}, {"a4", -1},  {"kako2", -1}};

// Each level keeps its own question counter, and changing level asks a new problem there. Going up
// after three level-1 problems shows question 1, and coming back shows question 4.
TEST_F(Case3Test, LevelToggleCaptionsVisibilityAndCounters) {
  open();
  struct Step {
    char32_t key;
    int level;
    std::string mon;
  };
  // Three level-1 problems, then level 2 starts at 第１問 and level 1 goes on at 第４問.
  const std::vector<Step> steps = {
      {0, 1, "第１問"},    {U'a', 1, "第２問"}, {U'a', 1, "第３問"},
      {U'u', 2, "第１問"}, {U'u', 2, "第１問"},                       // no button answers to U at level 2
      {U'a', 2, "第２問"}, {U'd', 1, "第４問"}, {U'd', 1, "第４問"},  // nor to D at level 1
      {U'u', 2, "第３問"}, {U'd', 1, "第５問"},
  };
  bool switched = false;  // the form starts with the level-2 controls hidden but enabled
  for (const Step& s : steps) {
    if (s.key) press(s.key);
    // What level 1 expects depends on history: before the first visit to level 2 its boxes are
    // hidden but enabled, afterwards hidden and disabled. The flag therefore never goes back to
    // false.
    switched = switched || s.level == 2;
    std::string at = "after Alt+" + (s.key ? rt::utf8_encode(s.key) : std::string("nothing"));
    EXPECT_EQ(vars().level, s.level) << at;
    EXPECT_EQ(c("dan").caption, s.level == 1 ? "レベル１" : "レベル２") << at;
    EXPECT_EQ(c("up2").caption, s.level == 1 ? "レベルアップ2(&U)" : "元のレベルへ(&D)") << at;
    EXPECT_EQ(c("mon").caption, s.mon) << at;
    for (const auto& [name, index] : kLevel2Only)
      EXPECT_EQ(c(name, index).visible, s.level == 2) << at << name;
    for (const char* name : {"kake2", "a2", "a4", "kigou2"})
      EXPECT_EQ(c(name).enabled, s.level == 2 || !switched) << at << name;
    // kake is the one box of the factor-out row whose enabled state no rule changes.
    EXPECT_TRUE(c("kake").enabled) << at;
    EXPECT_EQ(c("FUGOU2").caption, "－") << at;
    EXPECT_EQ(vars().sign2, -1) << at;
    EXPECT_EQ(c("kigou2").caption, "－") << at;
    // No step here expands an answer, so the check row's results and its title must stay hidden.
    for (const char* name : {"na", "kekka1", "kekka2", "kekka3"}) EXPECT_FALSE(c(name).visible) << at << name;
  }
}

TEST_F(Case3Test, OneClickChangesTheLevelOnce) {
  open();
  rig.term.click(c("up2"));
  EXPECT_EQ(vars().level, 2);
  // If the handler tested the level again after raising it, one click would end at level 1 with
  // qnum1 at 2.
  EXPECT_EQ(std::make_tuple(vars().qnum1, vars().qnum2), std::make_tuple(1, 1));
  rig.term.click(c("up2"));
  EXPECT_EQ(vars().level, 1);
  EXPECT_EQ(std::make_tuple(vars().qnum1, vars().qnum2), std::make_tuple(2, 1));
}

TEST_F(Case3Test, TabOrderAtBothLevels) {
  const std::vector<std::string> level1 = {"syutudai", "kenzan", "OWARI", "d(0)", "FUGOU1", "d(1)",
                                           "d(2)",     "FUGOU2", "d(3)",  "MAE",  "up2"};
  std::vector<std::string> level2 = level1;
  // The level-2 stops come after all the others, up2 included, although they stand higher on the
  // screen.
  for (const char* name : {"kake2", "kake", "a2", "kigou2", "a4"}) level2.push_back(name);
  open();
  // The first pass runs before level 2 was ever shown, so it also proves that hidden boxes which
  // are still enabled are skipped.
  for (int level : {1, 2}) {
    raise_to(level);
    rig.term.click(c("syutudai"));
    const std::vector<std::string>& expected = level == 1 ? level1 : level2;
    std::vector<std::string> wrapped = expected;
    // The starting button is expected once more at the end, which shows that the order closes into
    // a ring with no further stop.
    wrapped.push_back("syutudai");
    EXPECT_EQ(tab_order(wrapped.size()), wrapped) << "level " << level;
  }
}

TEST_F(Case3Test, SignButtonsAlternate) {
  open();
  for (const char* button : {"FUGOU1", "FUGOU2", "kigou2"}) {
    // kigou2 is hidden at level 1, so the form goes up first; the new problem this asks also sets
    // the signs afresh.
    if (std::string(button) == "kigou2") press(U'u');
    int start = vars().sign_of(button);
    EXPECT_EQ(start, std::string(button) == "FUGOU1" ? 1 : -1) << button;
    for (int click = 1; click <= 3; ++click) {
      rig.term.click(c(button));
      // Odd clicks give the opposite sign and even clicks the starting one: kigou2 goes from -1 to
      // 1, -1, 1.
      int expected = click % 2 ? -start : start;
      EXPECT_EQ(vars().sign_of(button), expected) << button << " " << click;
      EXPECT_EQ(c(button).caption, expected == 1 ? "＋" : "－") << button << " " << click;
    }
  }
}

}  // namespace
}  // namespace case3_test
