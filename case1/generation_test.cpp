// Problems of the (x+a)(x+b) drill: invariants over many draws, and the draws
// that give known problems.
#include <cstdlib>
#include <numeric>

#include "drill/number_text.h"
#include "tests/fixtures/case1_fixture.h"

namespace case1_test {
namespace {

// One way to write a problem as g(k1·x + r1)(k1·x + r2); both brackets share k1.
struct Factors {
  int g, k1, r1, r2;
};

// Every (g, k1, r1, r2) the level may draw that gives the problem; the
// problem is valid when at least one exists.
std::vector<Factors> explain(int level, int pa, int pb, int pc) {
  std::vector<Factors> found;
  // Only level 3 has a common factor: -2 to 3 without 0, which would wipe out the problem, and 1,
  // which would be no factor at all.
  std::vector<int> gs = level == 3 ? std::vector<int>{-2, -1, 2, 3} : std::vector<int>{1};
  std::vector<int> ks = level == 1   ? std::vector<int>{1}
                        : level == 2 ? std::vector<int>{2, 3, 4, 5, 6, 7, 8}
                                     : std::vector<int>{1, 2, 3};
  // Constants are drawn from -8 to 10. r2 reaches 11 because a draw equal to r1 in magnitude is
  // raised by one: 10 and 10 become 10 and 11.
  for (int g : gs)
    for (int k : ks)
      for (int r1 = -8; r1 <= 10; ++r1)
        for (int r2 = -8; r2 <= 11; ++r2) {
          if (r1 == 0 || r2 == 0 || std::abs(r1) == std::abs(r2)) continue;
          // std::gcd works on magnitudes, so negative constants need no special care, and k = 1
          // passes for every constant.
          if (std::gcd(k, r1) != 1 || std::gcd(k, r2) != 1) continue;
          // At level 2, k = 7 with 6 and 10 matches 49, 112 and 60. The same pair in the other
          // order matches too, so one problem can have several entries.
          if (g * k * k == pa && g * k * (r1 + r2) == pb && g * r1 * r2 == pc)
            found.push_back({g, k, r1, r2});
        }
  return found;
}

// The problem as the problem row shows it.
std::tuple<long long, long long, long long> problem_row(rt::Form& f, int level) {
  // Joins a sign label and a magnitude label into one number. An empty caption stands for 1 in the
  // x term, but not in the constant, whose magnitude is at least 2 and is therefore written out.
  auto signed_value = [&](const char* sign, const char* magnitude, bool empty_is_one) {
    const std::string& m = f(magnitude).caption;
    double v = (empty_is_one && m.empty()) ? 1 : drill::numval(m);
    return static_cast<long long>(f(sign).caption == "－" ? -v : v);
  };
  const std::string& a = f("aone").caption;
  // Level 1 shows no x² coefficient, so any caption there becomes -999, which cannot equal the
  // expected 1. At the other levels a lone minus sign means -1, and other captions are read as
  // numbers.
  long long pa = level == 1  ? (a.empty() ? 1 : -999)
                 : a == "－" ? -1
                             : static_cast<long long>(drill::numval(a));
  return {pa, signed_value("wa", "b1", true), signed_value("seki", "c1", false)};
}

// Tries 25 problems for each of 60 clock seconds at three levels, 4500 in all. Each one must be
// explainable by allowed factors and must read the same from the problem row as from the
// variables.
TEST_F(Case1Test, EveryClockSecondAndLevelGivesValidProblems) {
  open();
  for (int level = 1; level <= 3; ++level) {
    raise_to(level);
    std::set<int> leading;
    for (int second = 0; second < 60; ++second) {
      rig.clock.set_seconds(second);
      for (int i = 0; i < 25; ++i) {
        press(U'a');
        // Shows that every press seeds again from the clock, not just the first one in a given
        // second.
        ASSERT_DOUBLE_EQ(rig.random.seeds.back(), second);
        int pa = vars().pa, pb = vars().pb, pc = vars().pc;
        ASSERT_NE(pb, 0);
        // Two nonzero constants of different magnitude multiply to at least 1·2.
        ASSERT_GE(std::abs(pc), 2);
        ASSERT_FALSE(explain(level, pa, pb, pc).empty()) << level << ": " << pa << " " << pb << " " << pc;
        ASSERT_EQ(problem_row(form(), level), std::make_tuple(pa, pb, pc));
        leading.insert(pa);
      }
    }
    // These are the values of g·k1². Level 3 combines -2, -1, 2 and 3 with the squares 1, 4 and 9,
    // which gives twelve. The sets are compared for equality, so each value must also have turned
    // up among the level's 1500 problems.
    const std::set<int> allowed[] = {
        {1}, {4, 9, 16, 25, 36, 49, 64}, {-18, -9, -8, -4, -2, -1, 2, 3, 8, 12, 18, 27}};
    EXPECT_EQ(leading, allowed[level - 1]) << "level " << level;
  }
}

TEST_F(Case1Test, LoadDrawsTheFirstProblemAndCountsIt) {
  open({u_constant(3), u_constant(-2)});
  // The gap before ｘ is the blank caption of b1: the x coefficient is 1 and is not written.
  EXPECT_NE(rig.term.screen_rows()[2].find("ｘ² ＋      ｘ－６"), std::string::npos)
      << rig.term.screen_text();
  EXPECT_EQ(c("b1").caption, "");
  EXPECT_EQ(c("aone").caption, "");
  EXPECT_EQ(c("dan").caption, "レベル１");
  EXPECT_EQ(c("mon").caption, "第１問");
  EXPECT_EQ(focused(), "syutudai");
}

TEST_F(Case1Test, ScriptedDrawsGiveKnownProblems) {
  struct Case {
    const char* what;
    int level;
    std::vector<double> draws;  // of the 出題 that the level button runs
    int pa, pb, pc;
    std::string aone;
  };
  // Rejected draws are part of each script. In the first case 2, 3, 4 and 6 are passed over and 7
  // stays, so pa = 49, pb = 7·(6+10) = 112 and pc = 60. In the fourth, 0 and 1 are refused for g
  // and 2 for k1, which leaves -2(x+2)(x+3).
  const std::vector<Case> cases = {
      {"level 2: 2, 3, 4 and 6 share a factor with 6 or 10; 7 does not",
       2,
       {u_constant(6), u_constant(10), u_k1_level2(2), u_k1_level2(3), u_k1_level2(4), u_k1_level2(6),
        u_k1_level2(7)},
       49,
       112,
       60,
       "　４９"},
      {"level 2: with 7 and 5 the first draw 2 stands",
       2,
       {u_constant(7), u_constant(5), u_k1_level2(2)},
       4,
       24,
       35,
       "　４"},
      {"level 3: g = -1, k1 = 1 gives -x²",
       3,
       {u_constant(3), u_constant(-2), u_g(-1), u_k1_level3(1)},
       -1,
       -1,
       6,
       "－"},
      {"level 3: g redrawn at 0 and 1, k1 redrawn at 2 with an even constant",
       3,
       {u_constant(2), u_constant(3), u_g(0), u_g(1), u_g(-2), u_k1_level3(2), u_k1_level3(1)},
       -2,
       -10,
       -12,
       "－２"},
      {"出題 variant: r2 = -1 with |r1| = 1 becomes 0 and is drawn again",
       1,
       {u_constant(1), u_constant(-1), u_constant(4), u_constant(5)},
       1,
       9,
       20,
       ""},
  };
  for (const Case& t : cases) {
    open();
    // The level buttons change the level and draw a problem in one press, so the script is handed
    // over with the key.
    press(t.level == 2 ? U'u' : t.level == 3 ? U't' : U'a', t.draws);
    EXPECT_EQ(vars().level, t.level) << t.what;
    EXPECT_EQ(std::make_tuple(vars().pa, vars().pb, vars().pc), std::make_tuple(t.pa, t.pb, t.pc)) << t.what;
    EXPECT_EQ(c("aone").caption, t.aone) << t.what;
    // Nothing left over means that the rejected draws really were taken and that drawing stopped
    // at the first acceptable one.
    EXPECT_EQ(rig.random.remaining(), 0u) << t.what;
    press(U'm');  // back to the menu for the next case
  }
}

TEST_F(Case1Test, LoadVariantAddsOneToR2BeforeItsZeroTest) {
  // r1 = 1, r2 = -1: Load makes r2 0 then 2 and keeps it; 出題 would draw again.
  open({u_constant(1), u_constant(-1)});
  // (x+1)(x+2) = x²+3x+2.
  EXPECT_EQ(std::make_tuple(vars().pa, vars().pb, vars().pc), std::make_tuple(1, 3, 2));
}

TEST_F(Case1Test, SyutudaiClearsTheAttemptAndResetsTheSigns) {
  open();
  rig.term.enter(c("d", 1), "5");
  rig.term.click(c("FUGOU2"));
  press(U'c');
  // Makes sure the check row was showing, as otherwise finding it hidden after 出題 would prove
  // nothing.
  ASSERT_TRUE(c("kekka2").visible);
  press(U'a');
  EXPECT_EQ(c("d", 1).text, "");
  EXPECT_EQ(c("FUGOU2").caption, "＋");
  EXPECT_EQ(vars().sign2, 1);
  expect_check_row_hidden();
  // Load counted the first question and 展開 counts none, so this press makes it the second.
  EXPECT_EQ(c("mon").caption, "第２問");
}

}  // namespace
}  // namespace case1_test
