// Problems of the (x+a)(x-a) drill: invariants over many seeded draws, the
// rounding of the constant, and the draws that give known problems.
#include <cstdlib>
#include <map>
#include <numeric>
#include <set>

#include "drill/number_text.h"
#include "tests/fixtures/case3_fixture.h"

namespace case3_test {
namespace {

// One way to build a problem: g(k1 x + r1)(k1 x - r1), which multiplies out to g k1² x² - g r1².
struct Factors {
  int g, k1, r1;
};

// Every (g, k1, r1) the level may draw that gives pa x² + pc.
std::vector<Factors> explain(int level, int pa, int pc) {
  std::vector<Factors> found;
  // These are the factors left at level 2 once draw_g_level2, which yields -2 to 3, has turned
  // down -1, 0 and 1.
  std::vector<int> gs = level == 1 ? std::vector<int>{1} : std::vector<int>{-2, 2, 3};
  for (int g : gs)
    for (int k = level == 1 ? 2 : 1; k <= (level == 1 ? 9 : 3); ++k)
      for (int r1 = -8; r1 <= 10; ++r1)
        if (r1 != 0 && std::gcd(k, r1) == 1 && g * k * k == pa && -g * r1 * r1 == pc)
          found.push_back({g, k, r1});
  // One problem can have several entries, since r1 and -r1 give the same constant: 9x² - 4 comes
  // from r1 = 2 and from r1 = -2, both with k1 = 3. An empty result means that no permitted draw
  // leads to the problem.
  return found;
}

// pa and pc as the problem row shows them.
std::pair<int, int> problem_row(rt::Form& f) {
  // c1 shows only the size of the constant and seki its sign, so the two have to be joined again:
  // － and ４ give -4.
  int pa = static_cast<int>(drill::numval(f("aone").caption));
  int c1 = static_cast<int>(drill::numval(f("c1").caption));
  return {pa, f("seki").caption == "－" ? -c1 : c1};
}

// Each level gets 60 × 40 = 2400 problems, every one checked for its seed, its factors and its
// display.
TEST_F(Case3Test, EveryClockSecondGivesValidProblemsAtBothLevels) {
  open();
  // Level 1 has the squares of 2 to 9. Level 2 has 1, 4 and 9 multiplied by -2, 2 and 3, which
  // makes nine different values.
  const std::map<int, std::set<int>> leading = {{1, {4, 9, 16, 25, 36, 49, 64, 81}},
                                                {2, {-18, -8, -2, 2, 3, 8, 12, 18, 27}}};
  for (int level : {1, 2}) {
    raise_to(level);
    std::set<int> seen;
    // Counting goes on from the value found here, because opening the form or raising the level
    // has already drawn a problem.
    int count = vars().question_count();
    for (int second = 0; second < 60; ++second) {
      rig.clock.set_seconds(second);
      for (int i = 0; i < 40; ++i) {
        std::size_t seeds = rig.random.seeds.size();
        press(U'a');
        // Exactly one seed may be added per press; only then is the last entry, compared next, the
        // seed of this problem.
        ASSERT_EQ(rig.random.seeds.size(), seeds + 1);
        ASSERT_DOUBLE_EQ(rig.random.seeds.back(), second);
        int pa = vars().pa, pc = vars().pc;
        ASSERT_EQ(vars().pb, 0);
        ASSERT_FALSE(explain(level, pa, pc).empty()) << level << ": " << pa << " " << pc;
        ASSERT_EQ(problem_row(form()), std::make_pair(pa, pc));
        ASSERT_EQ(c("aone").caption, drill::zenkaku(drill::signed_form(pa)));
        ASSERT_EQ(c("mon").caption, drill::question_text(++count));
        // No sign button is clicked in this test, so the new answer row must hold its starting
        // signs after every draw: ＋ and － in the brackets, － in the factor-out row.
        ASSERT_EQ(std::make_tuple(vars().sign1, vars().sign2, vars().ksign2), std::make_tuple(1, -1, -1));
        ASSERT_EQ(c("FUGOU2").caption, "－");
        seen.insert(pa);
      }
    }
    // Equality works both ways: a coefficient outside the set fails, and so does one that never
    // turned up.
    EXPECT_EQ(seen, leading.at(level));
  }
}

// r1 is the nearest whole number to 18u - 8. An inner value owns a stretch 1/18 wide, but -8 and
// 10 sit at the ends and own only 1/36. Redrawing k1 leaves r1 alone, so the shares survive in pc.
TEST_F(Case3Test, TheConstantIsRoundedSoItsExtremesComeHalfAsOften) {
  open();
  // At level 1 pc = -r1²: 100 only from r1 = 10, 81 only from 9, 1 from 1, 0 and -1.
  std::map<int, int> by_pc;
  const int n = 12000;
  for (int i = 0; i < n; ++i) {
    rig.clock.set_seconds(i % 60);
    press(U'a');
    ++by_pc[-vars().pc];
  }
  // Of 12000 draws, about 667 should give 81, 333 should give 100 and 2000 should give 1. The
  // tolerances leave room for chance, so n cannot be cut much without widening them.
  double ten = by_pc[100], nine = by_pc[81], one = by_pc[1];
  EXPECT_NEAR(nine / n, 1.0 / 18, 0.01);
  EXPECT_NEAR(ten / nine, 0.5, 0.12);
  EXPECT_NEAR(one / nine, 3.0, 0.5);
  // Halves go to the even neighbour: -3.5 gives -4 and 5.5 gives 6.
  press(U'a', {0.25, u_k1_level1(3)});
  // 18 × 0.25 - 8 = -3.5; rounding up to -3 would give -9 here. k1 = 3 has no factor in common
  // with 4, so it is accepted at once.
  EXPECT_EQ(vars().pc, -16);
  press(U'a', {0.75, u_k1_level1(5)});
  EXPECT_EQ(vars().pc, -36);
}

// For r1 = 6 at level 1, k = 4 shares the factor 2 and is turned down. The fallback 5 then gives
// 25x² - 36 and uses up the script, whereas k = 7 is taken at once and leaves the fallback unused.
TEST_F(Case3Test, K1IsRedrawnWhileItSharesAFactorWithR1) {
  struct Case {
    int level, r1;
    std::set<int> accepted;
  };
  const std::vector<Case> cases = {
      {1, 6, {5, 7}},
      {1, -6, {5, 7}},
      {1, 10, {3, 7, 9}},
      {1, 0, {2, 3, 4, 5, 6, 7, 8, 9}},  // 0 becomes 1: k1² x² - 1
      {1, 7, {2, 3, 4, 5, 6, 8, 9}},
      {2, 6, {1}},
      {2, -6, {1}},
      {2, 5, {1, 2, 3}},
      {2, 4, {1, 3}},
      {2, -3, {1, 2}},
  };
  open();
  for (const Case& t : cases) {
    int last = t.level == 1 ? 9 : 3;
    for (int k = t.level == 1 ? 2 : 1; k <= last; ++k) {
      // The first k1 drawn is k; if it is turned down, the next draw gives an accepted k1.
      int fallback = *t.accepted.begin();
      // The order of the script must match syutudai: r1 first, then g at level 2 only, then k1. A
      // draw out of place would be read as another number.
      std::vector<double> draws = {u_r1(t.r1)};
      if (t.level == 2) draws.push_back(u_g(2));
      auto u_k = t.level == 1 ? u_k1_level1 : u_k1_level2;
      draws.push_back(u_k(k));
      draws.push_back(u_k(fallback));
      // A level button draws a problem itself, so the script goes to that press when the level has
      // to change. A separate press of 出題 afterwards would find the draws already used.
      if (vars().level != t.level)
        press(t.level == 2 ? U'u' : U'd', draws);
      else
        press(U'a', draws);
      ASSERT_EQ(vars().level, t.level);
      int r1 = t.r1 == 0 ? 1 : t.r1;
      int k1 = t.accepted.count(k) ? k : fallback;
      int g = t.level == 1 ? 1 : 2;
      std::string what =
          "level " + std::to_string(t.level) + ", r1 " + std::to_string(t.r1) + ", k1 " + std::to_string(k);
      EXPECT_EQ(vars().pa, g * k1 * k1) << what;
      EXPECT_EQ(vars().pc, -g * r1 * r1) << what;
      // What remains tells whether a redraw took place, which pa and pc cannot show when k is
      // itself the fallback.
      EXPECT_EQ(rig.random.remaining(), t.accepted.count(k) ? 1u : 0u) << what;
    }
  }
}

TEST_F(Case3Test, ScriptedDrawsGiveKnownProblems) {
  struct Case {
    const char* what;
    int level;
    std::vector<double> draws;
    int pa, pc;
    std::string aone, seki, c1;
  };
  // In the third case 0, 1 and -1 are each refused as g before 3 is accepted, so six draws make
  // one problem: 3 × 3² = 27 and -3 × 1² = -3. In the last, r1 = -8 and g = -2 give a positive
  // constant, -(-2) × 64 = 128.
  const std::vector<Case> cases = {
      {"9x² - 4", 1, k9X2Minus4, 9, -4, "　９", "－", "４"},
      {"-2x² + 18", 2, kMinus2X2Plus18, -2, 18, "－２", "＋", "１８"},
      {"g drawn again at 0, 1 and -1",
       2,
       {u_r1(1), u_g(0), u_g(1), u_g(-1), u_g(3), u_k1_level2(3)},
       27,
       -3,
       "　２７",
       "－",
       "３"},
      {"r1 = 10, k1 = 9: the largest problem",
       1,
       {u_r1(10), u_k1_level1(9)},
       81,
       -100,
       "　８１",
       "－",
       "１００"},
      {"r1 = -8, g = -2, k1 = 3", 2, {u_r1(-8), u_g(-2), u_k1_level2(3)}, -18, 128, "－１８", "＋", "１２８"},
  };
  for (const Case& t : cases) {
    open();
    press(t.level == 2 ? U'u' : U'a', t.draws);
    EXPECT_EQ(vars().level, t.level) << t.what;
    EXPECT_EQ(std::make_tuple(vars().pa, vars().pb, vars().pc), std::make_tuple(t.pa, 0, t.pc)) << t.what;
    EXPECT_EQ(std::make_tuple(c("aone").caption, c("seki").caption, c("c1").caption),
              std::make_tuple(t.aone, t.seki, t.c1))
        << t.what;
    // An empty script shows that each listed draw was used, including the refused ones.
    EXPECT_EQ(rig.random.remaining(), 0u) << t.what;
    press(U'm');
  }
}

TEST_F(Case3Test, OpeningShowsTheFirstLevelOneProblem) {
  open(k9X2Minus4);
  // Opening draws one problem and no more: r1 and k1 use up both numbers.
  EXPECT_EQ(rig.random.remaining(), 0u);
  EXPECT_EQ(c("dan").caption, "レベル１");
  EXPECT_EQ(c("mon").caption, "第１問");
  EXPECT_EQ(std::make_tuple(vars().qnum1, vars().qnum2), std::make_tuple(1, 0));
  EXPECT_EQ(c("FUGOU1").caption, "＋");
  EXPECT_EQ(c("FUGOU2").caption, "－");
  EXPECT_EQ(focused(), "syutudai");
  for (const char* name : {"equ", "kake", "kako1", "a2", "x3", "kigou2", "a4", "kako2", "kake2", "na",
                           "kekka1", "kekka2", "kekka3", "xxx", "xx", "tasi", "tase"})
    EXPECT_FALSE(c(name).visible) << name;
  // Form row 1 is screen row 2 inside the frame: 　９ right-aligned, ｘ², then
  // the sign and the constant straight after it, and nothing more up to the
  // level label.
  std::u32string row = rt::utf8_decode(rig.term.screen_rows()[2]);
  // Index 0 is the form's own border and the first ║ is the left edge of the level label, so the
  // cut keeps what lies between. Working in UTF-32 makes one index one character, which byte
  // positions in UTF-8 would not.
  std::u32string problem = row.substr(1, row.find(U'║') - 1);
  while (!problem.empty() && problem.back() == U' ') problem.pop_back();
  EXPECT_EQ(rt::utf8_encode(problem), "    　９ ｘ² －４") << rig.term.screen_text();
}

TEST_F(Case3Test, ANewProblemEmptiesEveryBoxAndHidesTheCheckRow) {
  open_at(2, kMinus2X2Plus18);
  for (rt::Control* box :
       {&c("d", 0), &c("d", 1), &c("d", 2), &c("d", 3), &c("kake2"), &c("kake"), &c("a2"), &c("a4")})
    rig.term.enter(*box, "7");
  // Each sign is moved off its starting value first; otherwise the reset checked below would pass
  // without having done anything.
  for (const char* button : {"FUGOU1", "FUGOU2", "kigou2"}) rig.term.click(c(button));
  press(U'c');
  // The row must be visible before the new problem, or finding it hidden afterwards would prove
  // nothing. It appears although the 7s are a wrong answer.
  ASSERT_TRUE(c("na").visible);
  press(U'a');
  // Going through the controls by kind, not by a list of names, also covers any text box added to
  // the form later.
  for (const rt::Control& ctl : form().controls)
    if (ctl.kind == rt::ControlKind::TextBox) {
      EXPECT_EQ(ctl.text, "") << name_of(ctl);
    }
  EXPECT_EQ(std::make_tuple(c("FUGOU1").caption, c("FUGOU2").caption, c("kigou2").caption),
            std::make_tuple("＋", "－", "－"));
  EXPECT_EQ(std::make_tuple(vars().sign1, vars().sign2, vars().ksign2), std::make_tuple(1, -1, -1));
  expect_check_row_hidden();
  expect_check_row_cleared();
  EXPECT_EQ(c("mon").caption, "第２問");
}

}  // namespace
}  // namespace case3_test
