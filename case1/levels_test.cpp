// Levels of the (x+a)(x+b) drill and the ways out of it.
#include "tests/fixtures/case1_fixture.h"

namespace case1_test {
namespace {

// Kept apart from the level 3 list because these also show at level 2, and aone can outlast both
// levels.
const std::vector<std::string> kLevel2Extra = {"d(0)", "d(2)", "aone"};
const std::vector<std::string> kLevel3Extra = {"kake2",  "equ", "kake", "kako1",  "a2", "x3",
                                               "kigou1", "a3",  "x",    "kigou2", "a4", "kako2"};

TEST_F(Case1Test, LevelTransitionsCaptionsVisibilityAndCounters) {
  open();
  for (const drilltest::LevelStep& s : drilltest::kThreeLevelWalk) {
    press_level_step(s);
    std::string at = s.name();
    for (const std::string& n : kLevel2Extra) {
      // up hides aone on the way back to level 1 but up2 does not, so its visibility depends on
      // the path taken and comes from the step, not from the level.
      bool expect = n == "aone" ? s.aone : s.level >= 2;
      EXPECT_EQ(named(n).visible, expect) << at << " " << n;
    }
    for (const std::string& n : kLevel3Extra) EXPECT_EQ(named(n).visible, s.level == 3) << at << " " << n;
    EXPECT_EQ(c("d", 0).enabled, s.level >= 2) << at;
    if (s.level == 1) {
      EXPECT_EQ(c("aone").caption, "") << at;
    }
  }
}

TEST_F(Case1Test, AtLevelOneOnlyTheConstantBoxesTakeTheFocus) {
  open();
  // d(0) and d(2) are missing because they are hidden and disabled at this level.
  EXPECT_EQ(tab_order(10), (std::vector<std::string>{"syutudai", "kenzan", "OWARI", "FUGOU1", "d(1)",
                                                     "FUGOU2", "d(3)", "MAE", "up", "up2"}));
}

}  // namespace
}  // namespace case1_test
