// Problems of the (x+a)² drill: invariants over many draws of the seeded
// generator, and scripted draws that give known problems.
#include <cstdlib>
#include <map>
#include <numeric>
#include <set>

#include "drill/number_text.h"
#include "tests/fixtures/case2_fixture.h"

namespace case2_test {
namespace {

// Checks the problems case2 draws, from two sides. With the seeded generator it draws thousands of
// problems and has explain() search for the (k, m, a) behind each, while problem_row() reads the
// same numbers back from the labels. With scripted draws it pins down exact problems, including
// the draws that must be rejected and repeated. The last test fills in boxes and signs by hand and
// checks that a new problem clears them. A Square is one candidate k(mx + a)² found by the search.
struct Square {
  int k, m, a;
};

// Every admissible (k, m, a) of the level whose k(mx + a)² is the problem.
std::vector<Square> explain(int level, int pa, int pb, int pc) {
  // These are the values the draws can leave: INT(6r) - 2 runs from -2 to 3, and 0 and 1 are drawn
  // again. Below level 3 there is no common factor, so k is 1.
  std::vector<int> ks = level == 3 ? std::vector<int>{-2, -1, 2, 3} : std::vector<int>{1};
  std::vector<int> ms = level == 1   ? std::vector<int>{1}
                        : level == 2 ? std::vector<int>{2, 3, 4, 5, 6, 7, 8}
                                     : std::vector<int>{1, 2, 3};
  std::vector<Square> found;
  for (int k : ks)
    for (int m : ms)
      for (int a = -8; a <= 9; ++a) {
        // Mirrors the rejections of the draws: a is never 0 and shares no factor with m. Otherwise
        // 2x + 6 would count, although its square still has the common factor 4.
        if (a == 0 || std::gcd(m, a) != 1) continue;
        if (k * m * m == pa && 2 * k * m * a == pb && k * a * a == pc) found.push_back({k, m, a});
      }
  return found;
}

// The problem as the problem row shows it; the x coefficient is never blank.
std::tuple<int, int, int> problem_row(rt::Form& f, int level) {
  // Joins a sign label and a magnitude label into one number. Just the full-width － makes it
  // negative; any other sign caption reads as plus.
  auto value = [&](const char* sign, const char* magnitude) {
    EXPECT_FALSE(f(magnitude).caption.empty()) << magnitude;
    int v = static_cast<int>(drill::numval(f(magnitude).caption));
    return f(sign).caption == "－" ? -v : v;
  };
  const std::string& a = f("aone").caption;
  // At level 1 the x² coefficient must be blank, meaning 1. A caption there yields -999, which no
  // problem has, so the comparison with the state fails. From level 2 on a lone － stands for -1,
  // as with k = -1 and m = 1.
  int pa = level == 1 ? (a.empty() ? 1 : -999) : a == "－" ? -1 : static_cast<int>(drill::numval(a));
  return {pa, value("wa", "b1"), value("seki", "c1")};
}

// Draws 60 · 50 = 3000 problems at each level and checks each one against the rules, then looks at
// the spread of the values over the whole level. The tallies are declared inside the level loop,
// so the levels do not mix.
TEST_F(Case2Test, EveryClockSecondAndLevelGivesValidSquares) {
  open();
  for (int level = 1; level <= 3; ++level) {
    raise_to(level);
    std::map<int, int> as;
    std::set<int> ks, ms, pas;
    for (int second = 0; second < 60; ++second) {
      rig.clock.set_seconds(second);
      for (int i = 0; i < 50; ++i) {
        press(U'a');
        // Each new problem must seed the generator from the clock, so the newest seed is the
        // second just set.
        ASSERT_DOUBLE_EQ(rig.random.seeds.back(), second);
        auto [pa, pb, pc] = problem();
        std::vector<Square> why = explain(level, pa, pb, pc);
        // Exactly one candidate can fit. As m and a share no factor, the size of k is the greatest
        // common divisor of pa and pc, its sign is that of pa, and with m positive the sign of pb
        // settles a.
        ASSERT_EQ(why.size(), 1u) << level << ": " << pa << " " << pb << " " << pc;
        ASSERT_EQ(problem_row(form(), level), problem()) << level;
        // Below level 3 the constant is a², so its sign is plus whatever a is.
        if (level < 3) {
          ASSERT_EQ(c("seki").caption, "＋");
        }
        ++as[why[0].a];
        ks.insert(why[0].k);
        ms.insert(why[0].m);
        pas.insert(pa);
      }
    }
    // All 17 values of a, none much rarer or commoner than 3000 / 17.
    ASSERT_EQ(as.size(), 17u) << level;
    EXPECT_EQ(as.count(0), 0u);
    // The mean is about 176 per value. The wide bounds allow for chance but would catch a value
    // drawn about half as often as the rest, as rounding instead of flooring does at the ends of a
    // range.
    for (auto [a, n] : as) {
      EXPECT_GT(n, 110) << level << " a=" << a;
      EXPECT_LT(n, 250) << level << " a=" << a;
    }
    if (level == 1) {
      EXPECT_EQ(pas, (std::set<int>{1}));
    }
    if (level == 2) {
      EXPECT_EQ(ms, (std::set<int>{2, 3, 4, 5, 6, 7, 8}));
      EXPECT_EQ(pas, (std::set<int>{4, 9, 16, 25, 36, 49, 64}));
    }
    if (level == 3) {
      EXPECT_EQ(ks, (std::set<int>{-2, -1, 2, 3}));
      EXPECT_EQ(ms, (std::set<int>{1, 2, 3}));
      // These are the products k·m² of the four k with 1, 4 and 9. 1, 4 and 9 themselves are
      // absent because k = 1 is drawn again.
      EXPECT_EQ(pas, (std::set<int>{-18, -9, -8, -4, -2, -1, 2, 3, 8, 12, 18, 27}));
    }
  }
}

// load() has its own path to the first problem, apart from syutudai(), so it is tested by itself.
TEST_F(Case2Test, LoadDrawsTheFirstSquareWithTheFloor) {
  struct Case {
    const char* what;
    std::vector<double> draws;
    std::tuple<int, int, int> problem;
    std::string wa, b1, c1;
  };
  // The ends of the range show the floor: 18 · 0.99999 = 17.9998 gives 17 - 8 = 9, where rounding
  // would give 10. In the second case a = 0 is rejected, and a = -1 then gives 1, -2, 1.
  const std::vector<Case> cases = {
      {"a = 3", {u_a(3)}, {1, 6, 9}, "＋", "６", "９"},
      {"a = 0 is drawn again", {u_a(0), u_a(-1)}, {1, -2, 1}, "－", "２", "１"},
      {"the smallest draw gives -8", {0.0}, {1, -16, 64}, "－", "１６", "６４"},
      {"the largest draw gives 9", {0.99999}, {1, 18, 81}, "＋", "１８", "８１"},
      {"a = 1: the x coefficient 2 and the constant １ are written", {u_a(1)}, {1, 2, 1}, "＋", "２", "１"},
  };
  for (const Case& t : cases) {
    open(t.draws);
    EXPECT_EQ(problem(), t.problem) << t.what;
    EXPECT_EQ(std::make_tuple(c("wa").caption, c("b1").caption, c("seki").caption, c("c1").caption),
              std::make_tuple(t.wa, t.b1, std::string("＋"), t.c1))
        << t.what;
    // Nothing left over means the form took as many draws as the script holds, so the rejected
    // ones were really repeated.
    EXPECT_EQ(rig.random.remaining(), 0u) << t.what;
    EXPECT_EQ(c("aone").caption, "");
    EXPECT_EQ(c("dan").caption, "レベル１");
    EXPECT_EQ(c("mon").caption, "第１問");
    EXPECT_EQ(vars().qnum1, 1);
    EXPECT_EQ(focused(), "syutudai");
    for (const char* hidden : {"d(0)", "kake2", "kake", "a2", "kekka1", "kekka2", "kekka3", "na", "tasi"})
      EXPECT_FALSE(named(hidden).visible) << hidden;
    press(U'm');
  }
}

TEST_F(Case2Test, LoadScreenShowsTheSquareAndTheBracket) {
  open({u_a(3)});
  std::vector<std::string> rows = rig.term.screen_rows();
  EXPECT_NE(rows[2].find("ｘ² ＋  ６  ｘ＋９"), std::string::npos) << rig.term.screen_text();
  EXPECT_NE(rows[8].find("＝      （     ｘ│ ＋ ││     │）"), std::string::npos) << rig.term.screen_text();
  EXPECT_NE(rows[7].find("┐ ²"), std::string::npos) << rig.term.screen_text();
  EXPECT_EQ(rig.term.screen_text().find("検算"), std::string::npos);
}

// Each script starts with a, since that is drawn first at every level. A rejected number is
// followed by another try for the same number, while those already accepted stay.
TEST_F(Case2Test, ScriptedDrawsGiveKnownSquares) {
  struct Case {
    const char* what;
    int level;
    std::vector<double> draws;  // of the 出題 that the level button runs
    std::tuple<int, int, int> problem;
    std::string aone, seki;
  };
  // In the first case a = 6 rejects m = 2, 3, 4, 6 and 8, each sharing 2 or 3 with it. Then m = 5
  // gives 25, 2·5·6 = 60 and 36.
  const std::vector<Case> cases = {
      {"level 2, a = 6: 2, 3, 4, 6 and 8 share a factor, 5 does not",
       2,
       {u_a(6), u_m2(2), u_m2(3), u_m2(4), u_m2(6), u_m2(8), u_m2(5)},
       {25, 60, 36},
       "　２５",
       "＋"},
      {"level 2, a = -6: 6 shares a factor, 7 does not",
       2,
       {u_a(-6), u_m2(6), u_m2(7)},
       {49, -84, 36},
       "　４９",
       "＋"},
      {"level 2, a = 9: 3 and 6 share 3, then 2 stands",
       2,
       {u_a(9), u_m2(3), u_m2(6), u_m2(2)},
       {4, 36, 81},
       "　４",
       "＋"},
      {"level 2, a = -8: the even m are drawn again until 3",
       2,
       {u_a(-8), u_m2(2), u_m2(4), u_m2(6), u_m2(8), u_m2(3)},
       {9, -48, 64},
       "　９",
       "＋"},
      {"level 2: a = 0 is drawn again before m",
       2,
       {u_a(0), u_a(5), u_m2(5), u_m2(4)},
       {16, 40, 25},
       "　１６",
       "＋"},
      {"level 3, k = -1 and m = 1: －x² and a negative constant",
       3,
       {u_a(3), u_k(-1), u_m3(1)},
       {-1, -6, -9},
       "－",
       "－"},
      {"level 3, k = -2 and m = 2", 3, {u_a(5), u_k(-2), u_m3(2)}, {-8, -40, -50}, "－８", "－"},
      {"level 3: k drawn again at 0 and 1; with a = 6 only m = 1 stands",
       3,
       {u_a(6), u_k(0), u_k(1), u_k(3), u_m3(2), u_m3(3), u_m3(1)},
       {3, 36, 108},
       "　３",
       "＋"},
      {"level 3, a even and not divisible by 3: m = 2 drawn again, 3 stands",
       3,
       {u_a(4), u_k(2), u_m3(2), u_m3(3)},
       {18, 48, 32},
       "　１８",
       "＋"},
      {"level 3, a odd and divisible by 3: m = 3 drawn again, 2 stands",
       3,
       {u_a(-3), u_k(3), u_m3(3), u_m3(2)},
       {12, -36, 27},
       "　１２",
       "＋"},
      {"level 3: the largest magnitudes", 3, {u_a(9), u_k(3), u_m3(2)}, {12, 108, 243}, "　１２", "＋"},
  };
  for (const Case& t : cases) {
    open();
    // The script goes with the key press, not with open(), so the first problem of level 1 does
    // not use it up.
    press(t.level == 2 ? U'u' : U't', t.draws);
    EXPECT_EQ(vars().level, t.level) << t.what;
    EXPECT_EQ(problem(), t.problem) << t.what;
    EXPECT_EQ(problem_row(form(), t.level), t.problem) << t.what;
    EXPECT_EQ(c("aone").caption, t.aone) << t.what;
    EXPECT_EQ(c("seki").caption, t.seki) << t.what;
    EXPECT_EQ(rig.random.remaining(), 0u) << t.what;
    // Each level counts its own questions, so arriving at a level for the first time shows
    // question 1.
    EXPECT_EQ(c("mon").caption, "第１問") << t.what;
    press(U'm');  // back to the menu for the next case
  }
}

// Dirties the boxes, signs and check row, then asks for two new problems and expects the state of
// a fresh one. This is repeated at each level, with hidden boxes included.
TEST_F(Case2Test, SyutudaiEmptiesEveryBoxResetsTheSignsAndCounts) {
  for (int level = 1; level <= 3; ++level) {
    open();
    raise_to(level);
    int count = vars().question_count();
    for (const char* box : {"d(0)", "d(1)", "kake2", "kake", "a2", "a3", "a4"}) named(box).text = "7";
    for (const char* button : {"FUGOU1", "kigou1", "kigou2"}) {
      // The sign and its caption are separate: the check reads the stored value, the button shows
      // the caption. Both are set here so that a reset of just one would be noticed.
      vars().sign_of(button) = -1;
      c(button).caption = "－";
    }
    press(U'c');
    // Without a visible check row beforehand, the test that it is hidden afterwards would prove
    // nothing.
    ASSERT_TRUE(c("na").visible);
    press(U'a');
    press(U'a');
    for (const char* box : {"d(0)", "d(1)", "kake2", "kake", "a2", "a3", "a4"})
      EXPECT_EQ(named(box).text, "") << level << " " << box;
    for (const char* button : {"FUGOU1", "kigou1", "kigou2"}) {
      EXPECT_EQ(vars().sign_of(button), 1) << level << " " << button;
      EXPECT_EQ(c(button).caption, "＋") << level << " " << button;
    }
    expect_check_row_hidden(std::to_string(level));
    expect_check_row_cleared(std::to_string(level));
    EXPECT_EQ(vars().question_count(), count + 2) << level;
    EXPECT_EQ(c("mon").caption, drill::question_text(count + 2)) << level;
    press(U'm');
  }
}

}  // namespace
}  // namespace case2_test
