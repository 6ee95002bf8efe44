// What every drill of the catalogue does alike, tested once over the
// catalogue so that a new drill gets these tests without writing them: its
// button on the menu opens it, メニュ－ goes back and a new visit starts
// afresh, each level's question counter stops at its limit and stays
// legible, Tab visits each control a pupil can use once, in the screen's
// order, and 終了 ends the program.
#include "forms/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "backends/headless.h"
#include "drill/drill_form.h"
#include "forms/registry.h"
#include "runtime/text.h"
#include "tests/support/drill_entry_print.h"

namespace {

// The access key of a menu caption: the letter after "&", as Alt+letter types it.
char32_t access_key(const char* caption) {
  const std::string c = caption;
  const std::size_t amp = c.find('&');
  return amp == std::string::npos
             ? 0
             : static_cast<char32_t>(std::tolower(static_cast<unsigned char>(c[amp + 1])));
}

// A drill's screen without its problem row (the rows 2 and 3 of the screen).
std::string without_problem(const std::string& screen) {
  std::string out;
  int row = 0;
  for (std::size_t at = 0, end; (end = screen.find('\n', at)) != std::string::npos; at = end + 1, ++row)
    if (row != 2 && row != 3) out += screen.substr(at, end - at + 1);
  return out;
}

class EveryDrill : public ::testing::TestWithParam<forms::DrillEntry> {
 protected:
  void SetUp() override {
    forms::register_forms(rig.rt);
    rig.rt.show("Kaisi");
  }
  const forms::DrillEntry& entry() const { return GetParam(); }
  void open() {
    rig.term.alt(access_key(entry().caption));
    ASSERT_NE(rig.rt.active(), nullptr);
    ASSERT_EQ(rig.rt.active()->name(), entry().form());
  }
  rt::Form& form() { return *rig.rt.form(entry().form()); }
  drill::DrillForm& drill() { return static_cast<drill::DrillForm&>(*form().module()); }
  std::string caption(const char* control) { return form()(control).caption; }
  // Up to `level` by the level buttons, as a pupil goes: up to 2, up2 to the top.
  void raise_to(int level) {
    const int top = entry().shape->levels;
    if (level == 2 && top == 3) rig.term.alt(U'u');
    if (level == top && level > 1) rig.term.alt(top == 3 ? U't' : U'u');
    ASSERT_EQ(drill().state().level, level);
  }
  // From `level` back to level 1 by its button's 元のレベルへ: up's (B) from
  // level 2 of three, up2's (D) from the top.
  void back_to_level1(int level) {
    rig.term.alt(entry().shape->levels == 3 && level == 2 ? U'b' : U'd');
    ASSERT_EQ(drill().state().level, 1);
  }
  static std::string name_of(const rt::Control& c) {
    return c.index < 0 ? c.name : c.name + "(" + std::to_string(c.index) + ")";
  }
  std::string focused() { return name_of(*rig.rt.active()->focused()); }

  rt::HeadlessRig rig;
};

TEST_P(EveryDrill, TheMenusButtonOpensItAndANewVisitStartsAfresh) {
  ASSERT_NO_FATAL_FAILURE(open());
  const std::string first_screen = rig.term.screen_text();
  const drill::DrillState first_state = drill().state();
  EXPECT_EQ(caption("dan"), "レベル１");
  EXPECT_EQ(caption("mon"), "第１問");
  EXPECT_EQ(focused(), "syutudai");
  // Up to the top level, two problems and an answer checked there.
  ASSERT_NO_FATAL_FAILURE(raise_to(entry().shape->levels));
  rig.term.alt(U'a');
  rig.term.alt(U'c');
  if (rig.rt.modal_open()) rig.term.key(rt::Key::Enter);
  rig.term.alt(U'a');
  ASSERT_NE(rig.term.screen_text(), first_screen);
  // メニュ－ unloads the drill and shows the menu, as it was left.
  rig.term.alt(U'm');
  ASSERT_NE(rig.rt.active(), nullptr);
  EXPECT_EQ(rig.rt.active()->name(), "Kaisi");
  EXPECT_EQ(focused(), forms::drills().front().button);
  EXPECT_EQ(rig.rt.form(entry().form()), nullptr);
  // The new visit shows what the first one showed, but for its problem.
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(without_problem(rig.term.screen_text()), without_problem(first_screen));
  drill::DrillState state = drill().state();
  state.pa = first_state.pa;
  state.pb = first_state.pb;
  state.pc = first_state.pc;
  state.kind = first_state.kind;
  state.factors = first_state.factors;  // the problem as drawn
  EXPECT_TRUE(state == first_state);
  rig.term.alt(U'x');
  EXPECT_TRUE(rig.rt.ended());
}

TEST_P(EveryDrill, EachLevelsCounterStopsAtItsLimitAndStaysLegible) {
  ASSERT_NO_FATAL_FAILURE(open());
  for (int level = 1; level <= entry().shape->levels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    if (level > 1) {
      ASSERT_NO_FATAL_FAILURE(raise_to(level));
    }
    std::int16_t& counter = drill().edit_state().question_count();
    counter = 998;
    rig.term.alt(U'a');
    EXPECT_EQ(caption("mon"), "第９９９問");
    rig.term.alt(U'a');
    EXPECT_EQ(caption("mon"), "第1000問");  // half width from 1000 on, so that it fits
    counter = drill::kMaxQuestion - 1;
    rig.term.alt(U'a');
    rig.term.alt(U'a');
    EXPECT_EQ(counter, drill::kMaxQuestion);
    EXPECT_EQ(caption("mon"), "第32767問");
    // Back to level 1 for the next level's way up.
    if (level > 1) {
      ASSERT_NO_FATAL_FAILURE(back_to_level1(level));
    }
  }
  // Each level keeps its own counter: back at a level, it is still at the limit.
  for (int level = 2; level <= entry().shape->levels; ++level) {
    ASSERT_NO_FATAL_FAILURE(raise_to(level));
    EXPECT_EQ(caption("mon"), "第32767問") << "level " << level;
    ASSERT_NO_FATAL_FAILURE(back_to_level1(level));
  }
}

TEST_P(EveryDrill, OwariEndsTheProgramAtEveryLevel) {
  for (int level = 1; level <= entry().shape->levels; ++level) {
    rt::HeadlessRig run;
    forms::register_forms(run.rt);
    run.rt.show("Kaisi");
    run.term.alt(access_key(entry().caption));
    const int top = entry().shape->levels;
    if (level > 1) run.term.alt(level == 2 && top == 3 ? U'u' : top == 3 ? U't' : U'u');
    ASSERT_FALSE(run.rt.ended()) << "level " << level;
    run.term.alt(U'x');
    EXPECT_TRUE(run.rt.ended()) << "level " << level;
    EXPECT_TRUE(run.term.messages.empty()) << "level " << level;
  }
}

TEST_P(EveryDrill, TabVisitsEveryControlInUseOnceInTheScreensOrderAtEachLevel) {
  ASSERT_NO_FATAL_FAILURE(open());
  for (int level = 1; level <= entry().shape->levels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    if (level > 1) {
      ASSERT_NO_FATAL_FAILURE(raise_to(level));
    }
    rig.rt.set_focus(form()("syutudai"));
    // What takes the focus: the shown and enabled boxes and buttons, by their Tab index.
    std::vector<std::string> in_use;
    for (int i : form().tab_order()) {
      const rt::Control& c = form().controls[static_cast<std::size_t>(i)];
      if (c.kind != rt::ControlKind::Label && c.visible && c.enabled) in_use.push_back(name_of(c));
    }
    ASSERT_GE(in_use.size(), 5u);
    EXPECT_EQ(in_use.front(), "syutudai");
    // The answer's constant is always asked for; the factor-out row and the
    // common factor only at the top level.
    auto uses = [&](const char* name) {
      return std::find(in_use.begin(), in_use.end(), name) != in_use.end();
    };
    EXPECT_TRUE(uses("d(1)"));
    const bool at_top = level == entry().shape->levels && level > 1;
    for (const char* name : {"kake2", "kake", "a2", "a4", "kigou2"}) EXPECT_EQ(uses(name), at_top) << name;
    std::vector<std::string> seen;
    for (std::size_t i = 0; i <= in_use.size(); ++i) {
      seen.push_back(focused());
      rig.term.key(rt::Key::Tab);
    }
    std::vector<std::string> want = in_use;
    want.push_back("syutudai");  // and round again
    EXPECT_EQ(seen, want);
    rig.term.key(rt::Key::BackTab);
    rig.term.key(rt::Key::BackTab);
    EXPECT_EQ(focused(), in_use.back());
    if (level > 1) {
      ASSERT_NO_FATAL_FAILURE(back_to_level1(level));
    }
  }
}

std::string test_name(const ::testing::TestParamInfo<forms::DrillEntry>& info) { return info.param.form(); }

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryDrill,
                         ::testing::ValuesIn(forms::drills().begin(), forms::drills().end()), test_name);

}  // namespace
