// Problems of the mixed drill: invariants and kind frequencies over many
// draws of the real generator, and the draws that give known problems.
#include <cstdlib>
#include <numeric>
#include <set>

#include "drill/number_text.h"
#include "tests/fixtures/nii_fixture.h"

namespace nii_test {
namespace {

// Stands for m(kx + a)(kx + b): both factors share the same k.
struct Factors {
  int m, k, a, b;
};

// Every m(kx + a)(kx + b) that 出題 may draw at the level and that gives
// the problem; the problem is valid when at least one exists.
std::vector<Factors> explain(int level, int pa, int pb, int pc) {
  // Below level 3 there is no common factor. At level 3, 0 and 1 are left out, as the drill draws
  // m again when it gets them.
  std::vector<int> ms = level == 3 ? std::vector<int>{-2, -1, 2, 3} : std::vector<int>{1};
  std::vector<int> ks = level == 1   ? std::vector<int>{1}
                        : level == 2 ? std::vector<int>{2, 3, 4, 5, 6, 7, 8}
                                     : std::vector<int>{1, 2, 3};
  std::vector<Factors> found;
  for (int m : ms)
    for (int k : ks)
      for (int a = -8; a <= 10; ++a)
        for (int b = -10; b <= 10; ++b) {
          // Neither constant may be 0. b is drawn from -8 up, but in a difference of squares it is
          // set to -a and can then reach -9 or -10: a = 10 with b = -10 is allowed, a = 3 with b =
          // -10 is not.
          if (a == 0 || b == 0 || (b < -8 && b != -a)) continue;
          // A k that shares a divisor with a constant would leave a common factor inside the
          // brackets, as in 2x + 4, so such products do not count as explanations.
          if (std::gcd(k, a) != 1 || std::gcd(k, b) != 1) continue;
          // Compares with the expansion m·k²x² + m·k(a+b)x + m·a·b. For m = 3, k = 3, a = 2, b = 5
          // that is 27, 63, 30.
          if (m * k * k == pa && m * k * (a + b) == pb && m * a * b == pc) found.push_back({m, k, a, b});
        }
  return found;
}

enum Kind { kSquare, kDifference, kGeneral };

Kind kind_of(int pa, int pb, int pc) {
  // A zero discriminant means a perfect square: for 4x²+12x+9, 12² = 144 = 4·4·9. The kind is read
  // from the coefficients, so a and b that are equal by chance count too. A problem without an x
  // term cannot pass here, since its constant is never 0.
  if (pb * pb == 4 * pa * pc) return kSquare;
  return pb == 0 ? kDifference : kGeneral;
}

// The problem as the problem row shows it; an x term that is not shown reads 0.
std::tuple<int, int, int> problem_row(rt::Form& f, int level) {
  // Sign and size stand in separate labels. Only the full-width － makes the value negative, and
  // empty_is_one covers a coefficient of 1, which is written as nothing before x.
  auto signed_value = [&](const char* sign, const char* magnitude, bool empty_is_one) {
    const std::string& m = f(magnitude).caption;
    double v = (empty_is_one && m.empty()) ? 1 : drill::numval(m);
    return static_cast<int>(f(sign).caption == "－" ? -v : v);
  };
  const std::string& a = f("aone").caption;
  // At level 1 the label must be empty. -999 lies outside every valid range, so unexpected text
  // makes the comparison in the test fail. A lone － stands for -1 and is handled before numval is
  // asked for a number.
  int pa = level == 1 ? (a.empty() ? 1 : -999) : a == "－" ? -1 : static_cast<int>(drill::numval(a));
  // With kkkk hidden, the sign and coefficient labels must be empty as well; text left over from
  // an earlier problem gives -999 instead of 0.
  int pb = f("kkkk").visible                             ? signed_value("wa", "b1", true)
           : (f("wa").caption + f("b1").caption).empty() ? 0
                                                         : -999;
  // A constant of 1 is written out, so here an empty label is not taken as 1.
  return {pa, pb, signed_value("seki", "c1", false)};
}

// The leading coefficients have gaps between them and are listed one by one; for the other two the
// ends are enough.
struct Range {
  std::set<int> pa;
  int pb_min, pb_max, pc_min, pc_max;
};
// The bounds follow from the constants -8 to 10. At level 1, pb runs from -8-8 to 10+10 and pc
// reaches -100 with 10 and -10. At level 2 the largest pb is 8·(9+9) = 144, since 8 and 10 share a
// divisor. At level 3, m = 3 and k = 3 give 9·20 = 180, and m = 3 gives pc = ±300.
const Range kRanges[] = {
    {{1}, -16, 20, -100, 100},
    {{4, 9, 16, 25, 36, 49, 64}, -112, 144, -100, 100},
    {{-18, -9, -8, -4, -2, -1, 2, 3, 8, 12, 18, 27}, -144, 180, -300, 300},
};

TEST_F(NiiTest, EveryClockSecondAndLevelGivesValidProblemsInTheirKindsAndRanges) {
  open();
  // About 0.184 for squares, 0.180 for differences of squares and 0.636 for the rest, in the order
  // of Kind. Pairs that are equal or opposite by chance are included, because kind_of sees only
  // the coefficients.
  const double expected[] = {119.0 / 648, 409.0 / 2268, 1 - 119.0 / 648 - 409.0 / 2268};
  int all_counts[3] = {0, 0, 0}, all = 0;
  for (int level = 1; level <= 3; ++level) {
    raise_to(level);
    std::set<int> leading;
    int counts[3] = {0, 0, 0}, n = 0;
    // Every problem is seeded with the clock second, so all 60 seeds are tried with 200 problems
    // each: 12000 for a level.
    for (int second = 0; second < 60; ++second) {
      rig.clock.set_seconds(second);
      for (int i = 0; i < 200; ++i) {
        press(U'a');
        ASSERT_DOUBLE_EQ(rig.random.seeds.back(), second);
        int pa = vars().pa, pb = vars().pb, pc = vars().pc;
        std::string p = std::to_string(level) + ": " + std::to_string(pa) + " " + std::to_string(pb) + " " +
                        std::to_string(pc);
        ASSERT_FALSE(explain(level, pa, pb, pc).empty()) << p;
        Kind kind = kind_of(pa, pb, pc);
        // sqprob must be set for chance squares as well, since 展開 has to ask for the squared form
        // there too.
        ASSERT_EQ(vars().sqprob, kind == kSquare ? 1 : 0) << p;
        ASSERT_EQ(problem_row(form(), level), std::make_tuple(pa, pb, pc)) << p;
        ASSERT_EQ(c("kkkk").visible, pb != 0) << p;
        // These three labels belong to level 3 only, and disappear together with the x term.
        for (const char* name : {"kigou1", "a3", "x"}) ASSERT_EQ(c(name).visible, level == 3 && pb != 0) << p;
        const Range& r = kRanges[level - 1];
        ASSERT_TRUE(r.pa.count(pa)) << p;
        ASSERT_TRUE(pb >= r.pb_min && pb <= r.pb_max && pc >= r.pc_min && pc <= r.pc_max) << p;
        leading.insert(pa);
        ++counts[kind];
        ++n;
      }
    }
    // Equality, not mere inclusion: each possible leading coefficient must also have turned up at
    // least once.
    EXPECT_EQ(leading, kRanges[level - 1].pa);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(counts[k] / double(n), expected[k], 0.015) << "level " << level << " kind " << k;
      all_counts[k] += counts[k];
    }
    all += n;
  }
  // The three levels together give 36000 problems, so the tolerance can be tighter than for one
  // level.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(all_counts[k] / double(all), expected[k], 0.008) << "kind " << k;
}

// The first problem, set on loading, follows stricter rules than 出題: the constants must differ in
// size, which rules out both perfect squares and differences of squares.
TEST_F(NiiTest, LoadSetsAnOrdinaryProductWithAnXTermAtEveryClockSecond) {
  std::set<int> pbs, pcs;
  for (int second = 0; second < 60; ++second) {
    rig.clock.set_seconds(second);
    for (int i = 0; i < 30; ++i) {
      open();
      ASSERT_DOUBLE_EQ(rig.random.seeds.back(), second);
      int pa = vars().pa, pb = vars().pb, pc = vars().pc;
      std::string p = std::to_string(pb) + " " + std::to_string(pc);
      ASSERT_EQ(pa, 1);
      bool explained = false;
      // b goes up to 11 here, because a b equal in size to a is raised by one: 10 and 10 become 10
      // and 11.
      for (int a = -8; a <= 10; ++a)
        for (int b = -8; b <= 11; ++b)
          if (a != 0 && b != 0 && std::abs(a) != std::abs(b) && a + b == pb && a * b == pc) explained = true;
      ASSERT_TRUE(explained) << p;
      ASSERT_EQ(kind_of(pa, pb, pc), kGeneral) << p;
      ASSERT_EQ(vars().sqprob, 0);
      // The lowest sum is -8-7 = -15 and the highest 10+11 = 21; the products run from -8·10 = -80
      // to 10·11 = 110.
      ASSERT_TRUE(pb >= -15 && pb <= 21 && pc >= -80 && pc <= 110) << p;
      ASSERT_EQ(problem_row(form(), 1), std::make_tuple(pa, pb, pc)) << p;
      ASSERT_EQ(c("mon").caption, "第１問");
      pbs.insert(pb);
      pcs.insert(pc);
      press(U'm');
    }
  }
  // The set is sorted, so its ends are the smallest and largest sums seen; both limits must really
  // have been reached.
  EXPECT_EQ(*pbs.begin(), -15);
  EXPECT_EQ(*pbs.rbegin(), 21);
}

TEST_F(NiiTest, LoadRedrawsUntilTheConstantsDifferInSize) {
  struct Case {
    const char* what;
    std::vector<double> draws;
    int pb, pc;
  };
  // The steps are tried in order: a = 0 becomes 1, and b = 0 becomes 2. For 1 and -1, raising b
  // gives 0, which then becomes 2, so the problem is (x+1)(x+2). An a that had to be changed from
  // 0 and then matches b in size leads to a new pair instead: 0 and 1 are dropped, and 4 and -6
  // give -2 and -24.
  const std::vector<Case> cases = {
      {"a = 3, b = -2", {u_constant(3), u_constant(-2)}, 1, -6},
      {"|a| = |b|: b one more", {u_constant(3), u_constant(3)}, 7, 12},
      {"a = 1, b = -1: b becomes 0, then 2", {u_constant(1), u_constant(-1)}, 3, 2},
      {"b = 0 becomes 2", {u_constant(-5), u_constant(0)}, -3, -10},
      {"a = 0 becomes 1, then equal to b = 1: drawn again",
       {u_constant(0), u_constant(1), u_constant(4), u_constant(-6)},
       -2,
       -24},
      {"a = 0 becomes 1, then equal to b = -1: drawn again",
       {u_constant(0), u_constant(-1), u_constant(10), u_constant(10)},
       21,
       110},
  };
  for (const Case& t : cases) {
    open(t.draws);
    EXPECT_EQ(std::make_tuple(vars().pa, vars().pb, vars().pc), std::make_tuple(1, t.pb, t.pc)) << t.what;
    // Shows that a second pair was drawn where the case supplies one, and not left unused.
    EXPECT_EQ(rig.random.remaining(), 0u) << t.what;
    EXPECT_EQ(c("aone").caption, "") << t.what;
    press(U'm');
  }
}

TEST_F(NiiTest, ScriptedDrawsGiveKnownProblems) {
  struct Case {
    const char* what;
    int level;
    std::vector<double> draws;  // of the 出題 that the key runs
    int pa, pb, pc, sqprob;
    std::vector<std::string> row;  // aone, wa, b1, seki, c1
  };
  // At level 2 the list after the kind holds the tries for k; at level 3, those for m and then k.
  // Each value but the last of its sort is refused. For a = 4 and b = 5, the even values share 2
  // with 4, and 5 shares 5 with b, so k = 3 stays: (3x+4)(3x+5) = 9x²+27x+20.
  const std::vector<Case> cases = {
      {"a = b = 1 by chance: the constant 1 is written",
       1,
       problem(1, 1, 0),
       1,
       2,
       1,
       1,
       {"", "＋", "２", "＋", "１"}},
      {"x coefficient 1 is written as x", 1, problem(3, -2, 0), 1, 1, -6, 0, {"", "＋", "", "－", "６"}},
      {"t = 1 makes a perfect square", 1, problem(3, 5, 1), 1, 6, 9, 1, {"", "＋", "６", "＋", "９"}},
      {"t = 2 makes a difference of squares, without x term",
       1,
       problem(3, 5, 2),
       1,
       0,
       -9,
       0,
       {"", "", "", "－", "９"}},
      {"zeros become a = 1, b = 2", 1, problem(0, 0, 0), 1, 3, 2, 0, {"", "＋", "３", "＋", "２"}},
      {"a = 0 and b = -1 give x² - 1 with no redraw",
       1,
       problem(0, -1, 3),
       1,
       0,
       -1,
       0,
       {"", "", "", "－", "１"}},
      {"level 2: a = 4 never with k = 2, 4, 6, 8; 5 shares with b = 5",
       2,
       problem(4, 5, 0, {u_k2(2), u_k2(4), u_k2(6), u_k2(8), u_k2(5), u_k2(3)}),
       9,
       27,
       20,
       0,
       {"　９", "＋", "２７", "＋", "２０"}},
      {"level 2: only 7 goes with 6 and 10",
       2,
       problem(6, 10, 0, {u_k2(2), u_k2(3), u_k2(4), u_k2(5), u_k2(6), u_k2(8), u_k2(7)}),
       49,
       112,
       60,
       0,
       {"　４９", "＋", "１１２", "＋", "６０"}},
      {"level 2: a perfect square",
       2,
       problem(3, -7, 1, {u_k2(3), u_k2(2)}),
       4,
       12,
       9,
       1,
       {"　４", "＋", "１２", "＋", "９"}},
      {"level 3: m = -1, k = 1 shows －x²",
       3,
       problem(2, 3, 0, {u_m(-1), u_k3(1)}),
       -1,
       -5,
       -6,
       0,
       {"－", "－", "５", "－", "６"}},
      {"level 3: m redrawn at 0 and 1, k at 2 and 3",
       3,
       problem(2, 3, 0, {u_m(0), u_m(1), u_m(-2), u_k3(2), u_k3(3), u_k3(1)}),
       -2,
       -10,
       -12,
       0,
       {"－２", "－", "１０", "－", "１２"}},
      {"level 3: k = 3 with constants prime to 3",
       3,
       problem(2, 5, 0, {u_m(3), u_k3(3)}),
       27,
       63,
       30,
       0,
       {"　２７", "＋", "６３", "＋", "３０"}},
      {"level 3: difference of squares",
       3,
       problem(3, 1, 2, {u_m(2), u_k3(1)}),
       2,
       0,
       -18,
       0,
       {"　２", "", "", "－", "１８"}},
  };
  for (const Case& t : cases) {
    open();
    // The key both chooses the level and sets the problem: from the level 1 that open leaves, u
    // leads to level 2, t to level 3, and a stays.
    press(t.level == 2 ? U'u' : t.level == 3 ? U't' : U'a', t.draws);
    EXPECT_EQ(vars().level, t.level) << t.what;
    EXPECT_EQ(std::make_tuple(vars().pa, vars().pb, vars().pc), std::make_tuple(t.pa, t.pb, t.pc)) << t.what;
    EXPECT_EQ(vars().sqprob, t.sqprob) << t.what;
    std::vector<std::string> row = {c("aone").caption, c("wa").caption, c("b1").caption, c("seki").caption,
                                    c("c1").caption};
    EXPECT_EQ(row, t.row) << t.what;
    EXPECT_EQ(c("kkkk").visible, t.pb != 0) << t.what;
    for (const char* name : {"kigou1", "a3", "x"})
      EXPECT_EQ(c(name).visible, t.level == 3 && t.pb != 0) << t.what;
    EXPECT_EQ(rig.random.remaining(), 0u) << t.what;
    press(U'm');  // back to the menu for the next case
  }
}

TEST_F(NiiTest, AfterADifferenceOfSquaresTheNextProblemShowsItsXTermAgain) {
  open();
  // 2(x+3)(x-3) = 2x²-18, which has no x term.
  press(U't', problem(3, 1, 2, {u_m(2), u_k3(1)}));
  ASSERT_FALSE(c("kkkk").visible);
  ASSERT_FALSE(c("a3").visible);
  // The hidden labels leave their place blank; the constant does not move up to x².
  EXPECT_NE(rig.term.screen_rows()[2].find("ｘ²           －１８"), std::string::npos)
      << rig.term.screen_text();
  // The a key keeps level 3, so m and k are drawn again: 2(x+2)(x+5) = 2x²+14x+20.
  press(U'a', problem(2, 5, 0, {u_m(2), u_k3(1)}));
  for (const char* name : {"kkkk", "kigou1", "a3", "x"}) EXPECT_TRUE(c(name).visible) << name;
  EXPECT_EQ(c("wa").caption, "＋");
  EXPECT_EQ(c("b1").caption, "１４");
}

TEST_F(NiiTest, SyutudaiResetsTheAnswerFormSignsBoxesAndCheckRow) {
  // Two levels are needed because d(2) must come back above level 1 but stay hidden at level 1.
  for (int level = 1; level <= 2; ++level) {
    open();
    raise_to(level);
    rig.term.enter(c("d", 1), "5");
    rig.term.enter(c("d", 3), "2");
    rig.term.click(c("FUGOU1"));
    rig.term.click(c("FUGOU2"));
    // The toggle comes after the boxes and both signs are changed, as it hides d(3) and FUGOU2.
    press(U'p');
    press(U'c');
    // Makes sure there is something to reset; without it the checks below could pass on a form
    // that was never changed.
    ASSERT_TRUE(c("kekka2").visible);
    ASSERT_EQ(vars().ansform, -1);
    press(U'a');
    std::string at = "level " + std::to_string(level);
    EXPECT_EQ(std::make_tuple(vars().ansform, vars().sqans), std::make_tuple(1, 0)) << at;
    EXPECT_EQ(c("NIJYOU").caption, "２乗型(&P)") << at;
    EXPECT_FALSE(c("TWO").visible) << at;
    for (const char* name : {"FR", "XXXX", "BK", "d(3)", "FUGOU2"})
      EXPECT_TRUE(named(name).visible) << at << name;
    EXPECT_TRUE(c("FUGOU2").enabled) << at;
    EXPECT_EQ(c("d", 2).visible, level > 1) << at;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c("d", i).text, "") << at << i;
    // A sign is kept twice, as the caption of the button and as a number in the module, and both
    // must return to plus.
    for (const char* b : {"FUGOU1", "FUGOU2", "kigou1", "kigou2"}) {
      EXPECT_EQ(c(b).caption, "＋") << at << b;
      EXPECT_EQ(vars().sign_of(b), 1) << at << b;
    }
    expect_check_row_hidden(at);
    EXPECT_EQ(c("kekka2").caption, "") << at;
    EXPECT_EQ(c("mon").caption, "第２問") << at;
    press(U'm');
  }
}

}  // namespace
}  // namespace nii_test
