// Levels of the (x+a)(x+b) drill and the ways out of it.
#include "case1/case1_fixture.h"

namespace case1_test {
namespace {

const std::vector<std::string> kLevel2Extra = {"d(0)", "d(2)", "aone"};
const std::vector<std::string> kLevel3Extra = {"kake2",  "equ", "kake", "kako1",  "a2", "x3",
                                               "kigou1", "a3",  "x",    "kigou2", "a4", "kako2"};

rt::Control& named(rt::Form& f, const std::string& n) {
  auto open = n.find('(');
  return open == std::string::npos ? f(n) : f(n.substr(0, open), std::stoi(n.substr(open + 1)));
}

TEST_F(Case1Test, LevelTransitionsCaptionsVisibilityAndCounters) {
  open();
  struct Step {
    char32_t key;
    int level;
    std::string up, up2, mon;
    bool aone;  // back at level 1 through up2, aone stays (empty) on screen
  };
  const std::vector<Step> steps = {
      {U'u', 2, "元のレベルへ(&B)", "レベルアップ3(&T)", "第１問", true},
      {U'b', 1, "レベルアップ2(&U)", "レベルアップ3(&T)", "第２問", false},
      {U'u', 2, "元のレベルへ(&B)", "レベルアップ3(&T)", "第２問", true},
      {U't', 3, "元のレベルへ(&B)", "元のレベルへ(&D)", "第１問", true},
      {U'b', 3, "元のレベルへ(&B)", "元のレベルへ(&D)", "第１問", true},  // up does nothing at level 3
      {U'd', 1, "レベルアップ2(&U)", "レベルアップ3(&T)", "第３問", true},
      {U't', 3, "レベルアップ2(&U)", "元のレベルへ(&D)", "第２問", true},
      {U'd', 1, "レベルアップ2(&U)", "レベルアップ3(&T)", "第４問", true},
  };
  for (const Step& s : steps) {
    press(s.key);
    std::string at = "after Alt+" + rt::utf8_encode(s.key) + " to level " + std::to_string(s.level);
    EXPECT_EQ(vars().level, s.level) << at;
    EXPECT_EQ(c("up").caption, s.up) << at;
    EXPECT_EQ(c("up2").caption, s.up2) << at;
    EXPECT_EQ(c("mon").caption, s.mon) << at;
    EXPECT_EQ(c("dan").caption, std::string("レベル") + (s.level == 1   ? "１"
                                                         : s.level == 2 ? "２"
                                                                        : "３"))
        << at;
    for (const std::string& n : kLevel2Extra) {
      bool expect = n == "aone" ? s.aone : s.level >= 2;
      EXPECT_EQ(named(form(), n).visible, expect) << at << " " << n;
    }
    for (const std::string& n : kLevel3Extra)
      EXPECT_EQ(named(form(), n).visible, s.level == 3) << at << " " << n;
    EXPECT_EQ(c("d", 0).enabled, s.level >= 2) << at;
    if (s.level == 1) {
      EXPECT_EQ(c("aone").caption, "") << at;
    }
  }
}

TEST_F(Case1Test, AtLevelOneOnlyTheConstantBoxesTakeTheFocus) {
  open();
  std::vector<std::string> order;
  for (int i = 0; i < 10; ++i) {
    rt::Control* f = rig.rt.active()->focused();
    order.push_back(f->name + (f->index >= 0 ? "(" + std::to_string(f->index) + ")" : ""));
    rig.term.key(rt::Key::Tab);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"syutudai", "kenzan", "OWARI", "FUGOU1", "d(1)", "FUGOU2",
                                             "d(3)", "MAE", "up", "up2"}));
}

TEST_F(Case1Test, MenuAndANewVisitStartAfresh) {
  open();
  press(U'u');
  press(U'a');
  press(U'a');
  ASSERT_EQ(c("mon").caption, "第３問");
  press(U'm');
  EXPECT_EQ(rig.rt.active()->name(), "Kaisi");
  EXPECT_EQ(rig.rt.form("case1"), nullptr);
  EXPECT_EQ(rig.rt.active()->focused()->name, "Command1");
  open();
  EXPECT_EQ(c("dan").caption, "レベル１");
  EXPECT_EQ(c("mon").caption, "第１問");
  EXPECT_EQ(c("up").caption, "レベルアップ2(&U)");
  EXPECT_FALSE(c("d", 0).visible);
  press(U'x');
  EXPECT_TRUE(rig.rt.ended());
}

TEST_F(Case1Test, CounterStopsAtItsLimitAndStaysLegible) {
  open();
  vars().qnum1 = drill::kMaxQuestion - 1;
  press(U'a');
  press(U'a');
  EXPECT_EQ(vars().qnum1, drill::kMaxQuestion);
  EXPECT_EQ(c("mon").caption, "第32767問");
  vars().qnum1 = 998;
  press(U'a');
  EXPECT_EQ(c("mon").caption, "第９９９問");
  press(U'a');
  EXPECT_EQ(c("mon").caption, "第1000問");
}

}  // namespace
}  // namespace case1_test
