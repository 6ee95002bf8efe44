// A headless run of the program with one drill form opened from the start
// menu: what the test fixtures of the four drills share. Each drill's fixture
// derives from it with the form's name and the access key of its button on
// the menu, and adds the draws that give its own chosen problems.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/forms.h"
#include "drill/drill_form.h"
#include "drill/palette.h"
#include "runtime/headless.h"
#include "runtime/text.h"

namespace drilltest {

// The colours 展開 gives a coefficient of the check row: right, wrong.
constexpr int kGreen = drill::palette::kRight, kRed = drill::palette::kWrong;

// The labels of the check row, with the parts of the expansion around them.
inline const std::vector<std::string> kCheckRow = {"kekka1", "kekka2", "kekka3", "xxx",
                                                   "xx",     "tasi",   "tase",   "na"};

using Ref = drill::ControlRef;
// A box of the answer row and the text that goes into it.
struct Typed {
  Ref box;
  std::string text;
};
// A sign button and the sign it must show: "＋" (1) or "－" (-1).
using Sign = std::pair<const char*, int>;

// An answer g(d0·x + d1)(d2·x + d3) in kake2 and the boxes d(0) to d(3),
// each bracket's constant under its sign button.
struct TwoFactors {
  std::string kake2, d0, d1;
  int sign1;  // FUGOU1
  std::string d2, d3;
  int sign2;  // FUGOU2
};

// The boxes of a two-factor answer (TwoFactors, or a form's own with the
// same fields) that a level shows: kake2 when `with_factor`, d(0) and d(2)
// when `with_x_coefficients`, the constants d(1) and d(3) always.
template <typename Answer>
std::vector<Typed> two_factor_boxes(const Answer& a, bool with_factor, bool with_x_coefficients) {
  std::vector<Typed> boxes;
  if (with_factor) boxes.push_back({{"kake2"}, a.kake2});
  if (with_x_coefficients) boxes.push_back({{"d", 0}, a.d0});
  boxes.push_back({{"d", 1}, a.d1});
  if (with_x_coefficients) boxes.push_back({{"d", 2}, a.d2});
  boxes.push_back({{"d", 3}, a.d3});
  return boxes;
}
template <typename Answer>
std::vector<Sign> two_factor_signs(const Answer& a) {
  return {{"FUGOU1", a.sign1}, {"FUGOU2", a.sign2}};
}

// One row of a table of 展開 cases: the problem drawn at a level, the answer
// put into the boxes, and what the check row and the verdict must be.
template <typename Answer, typename Outcome = bool>
struct CheckCase {
  const char* what;
  int level;
  std::vector<double> problem;  // draws that set the problem
  Answer answer;
  std::vector<std::string> captions;  // kekka1, tasi, kekka2, tase, kekka3
  std::vector<int> colours;           // kekka1, kekka2, kekka3
  Outcome outcome;                    // right (true) or wrong, or the form's own outcomes
  bool raw = false;                   // the texts stand in the boxes as given, never normalised
};

// A press of a level button in a drill with three levels, and what it must
// leave on screen.
struct LevelStep {
  char32_t key;
  int level;
  std::string up, up2, mon;  // the two level buttons' captions, the question counter
  bool aone;                 // the x² coefficient's label shown (at level 1 it may stay, empty)
  bool new_problem = true;   // the press draws a new problem

  std::string name() const {
    return "after Alt+" + rt::utf8_encode(key) + " to level " + std::to_string(level);
  }
};

// A walk through the levels of a drill with three levels, and what each press
// must leave. Back at level 1 through up2, aone stays (empty) on screen.
inline const std::vector<LevelStep> kThreeLevelWalk = {
    {U'u', 2, "元のレベルへ(&B)", "レベルアップ3(&T)", "第１問", true},
    {U'b', 1, "レベルアップ2(&U)", "レベルアップ3(&T)", "第２問", false},
    {U'u', 2, "元のレベルへ(&B)", "レベルアップ3(&T)", "第２問", true},
    {U't', 3, "元のレベルへ(&B)", "元のレベルへ(&D)", "第１問", true},
    {U'b', 3, "元のレベルへ(&B)", "元のレベルへ(&D)", "第１問", true, false},  // up does nothing at level 3
    {U'd', 1, "レベルアップ2(&U)", "レベルアップ3(&T)", "第３問", true},
    {U't', 3, "レベルアップ2(&U)", "元のレベルへ(&D)", "第２問", true},
    {U'd', 1, "レベルアップ2(&U)", "レベルアップ3(&T)", "第４問", true},
};

// `Module` is the form's module: drill::DrillForm, or a form's own class
// where its tests read variables of its own.
template <typename Module = drill::DrillForm>
class DrillTest : public ::testing::Test {
 protected:
  DrillTest(std::string form_name, char32_t menu_key)
      : form_name_(std::move(form_name)), menu_key_(menu_key) {}

  void SetUp() override {
    app::register_forms(rig.rt);
    rig.rt.show("Kaisi");
  }

  // Opens the drill from the menu with its first problem drawn from `draws` (if any).
  void open(std::vector<double> draws = {}) {
    rig.random.script(std::move(draws));
    rig.term.alt(menu_key_);
    ASSERT_NE(rig.rt.active(), nullptr);
    ASSERT_EQ(rig.rt.active()->name(), form_name_);
  }
  // Presses a button by its access key, with `draws` scripted for what it draws.
  void press(char32_t key, std::vector<double> draws = {}) {
    rig.random.script(std::move(draws));
    rig.term.alt(key);
  }
  // From level 1, the next problem at `level` drawn from `draws`: 出題 at
  // level 1, otherwise the button that goes up to the level.
  void draw_at(int level, std::vector<double> draws) {
    press(level == 1 ? U'a' : level == 2 ? U'u' : U't', std::move(draws));
    ASSERT_EQ(vars().level, level);
  }
  // Goes up to `level` by its button from a lower level (at level 1, stays).
  void raise_to(int level) {
    if (level == 2) press(U'u');
    if (level == 3) press(U't');
    ASSERT_EQ(vars().level, level);
  }
  // Opens the drill at `level` with its first problem there drawn from
  // `draws`: by Load at level 1, by the level button otherwise.
  void open_at(int level, std::vector<double> draws) {
    if (level == 1) return open(std::move(draws));
    open();
    draw_at(level, std::move(draws));
  }

  rt::Form& form() { return *rig.rt.form(form_name_); }
  rt::Control& c(std::string_view name, int index = -1) { return form()(name, index); }
  rt::Control& c(const Ref& ref) { return c(ref.name, ref.index); }
  // "d(1)" or "kake2" to its control.
  rt::Control& named(const std::string& n) {
    auto open = n.find('(');
    return open == std::string::npos ? c(n) : c(n.substr(0, open), std::stoi(n.substr(open + 1)));
  }
  Module& vars() { return dynamic_cast<Module&>(*form().module()); }
  // "d(1)" for an element of a control array, the bare name otherwise.
  static std::string name_of(const rt::Control& ctl) {
    return ctl.index < 0 ? ctl.name : ctl.name + "(" + std::to_string(ctl.index) + ")";
  }
  std::string focused() { return name_of(*rig.rt.active()->focused()); }
  // The next `n` controls the focus visits with Tab, the focused one first.
  std::vector<std::string> tab_order(std::size_t n) {
    std::vector<std::string> order;
    for (std::size_t i = 0; i < n; ++i) {
      order.push_back(focused());
      rig.term.key(rt::Key::Tab);
    }
    return order;
  }

  // Sets a sign button to "＋" (1) or "－" (-1) by clicking it.
  void set_sign(std::string_view button, int sign) {
    if (vars().sign_of(button) != sign) rig.term.click(c(button));
  }
  // Forgets the sounds and messages so far, so that only the verdict to come
  // is heard, then fills in the answer: each text typed into its box as a
  // pupil types it (or, when `raw`, put there as it is, never normalised),
  // and each sign button set.
  void type_answer(const std::vector<Typed>& boxes, const std::vector<Sign>& signs, bool raw = false) {
    rig.sound.clear();
    rig.term.messages.clear();
    for (const Typed& t : boxes) {
      if (raw)
        c(t.box).text = t.text;
      else
        rig.term.enter(c(t.box), t.text);
    }
    for (const auto& [button, sign] : signs) set_sign(button, sign);
  }
  // Fills in the answer as type_answer does and presses 展開.
  void type_and_expand(const std::vector<Typed>& boxes, const std::vector<Sign>& signs, bool raw = false) {
    type_answer(boxes, signs, raw);
    press(U'c');
  }

  // kekka1, tasi, kekka2, tase, kekka3 as 展開 wrote them.
  std::vector<std::string> check_row_captions() {
    return {c("kekka1").caption, c("tasi").caption, c("kekka2").caption, c("tase").caption,
            c("kekka3").caption};
  }
  // The colours of kekka1, kekka2, kekka3.
  std::vector<int> check_row_colours() { return {c("kekka1").fore, c("kekka2").fore, c("kekka3").fore}; }
  // After 展開 the whole check row is on screen; kekka1, the x² coefficient,
  // only when `with_x2`.
  void expect_check_row_shown(bool with_x2, const std::string& what) {
    for (const std::string& name : kCheckRow)
      EXPECT_EQ(c(name).visible, name != "kekka1" || with_x2) << what << " " << name;
  }
  void expect_check_row_enabled(const std::string& what) {
    for (const char* name : {"kekka1", "kekka2", "kekka3"})
      EXPECT_TRUE(c(name).enabled) << what << " " << name;
  }
  // A new problem hides the whole check row.
  void expect_check_row_hidden(const std::string& what = "") {
    for (const std::string& name : kCheckRow) EXPECT_FALSE(c(name).visible) << what << " " << name;
  }
  // ... and leaves its coefficients empty and disabled.
  void expect_check_row_cleared(const std::string& what = "") {
    for (const char* name : {"kekka1", "kekka2", "kekka3"}) {
      EXPECT_FALSE(c(name).enabled) << what << " " << name;
      EXPECT_EQ(c(name).caption, "") << what << " " << name;
    }
  }

  // dan at `level`: レベル１ to レベル３.
  static std::string level_caption(int level) {
    return std::string("レベル") + (level == 1 ? "１" : level == 2 ? "２" : "３");
  }
  // Presses the button of the step `s`: the level, the level buttons and
  // labels must then be as it says, and a problem drawn exactly when it says.
  void press_level_step(const LevelStep& s) {
    std::size_t seeds = rig.random.seeds.size();
    press(s.key);
    EXPECT_EQ(rig.random.seeds.size(), seeds + (s.new_problem ? 1 : 0)) << s.name();
    EXPECT_EQ(vars().level, s.level) << s.name();
    EXPECT_EQ(c("up").caption, s.up) << s.name();
    EXPECT_EQ(c("up2").caption, s.up2) << s.name();
    EXPECT_EQ(c("mon").caption, s.mon) << s.name();
    EXPECT_EQ(c("dan").caption, level_caption(s.level)) << s.name();
  }
  // メニュ－ unloads the drill and shows the start menu again.
  void expect_menu_after_m() {
    press(U'm');
    ASSERT_NE(rig.rt.active(), nullptr);
    EXPECT_EQ(rig.rt.active()->name(), "Kaisi");
    EXPECT_EQ(rig.rt.form(form_name_), nullptr);
  }
  // `counter` is that of the current level: one below its limit, two more
  // problems leave it at the limit, shown as 第32767問.
  void expect_counter_stops_at_limit(std::int16_t& counter) {
    counter = drill::kMaxQuestion - 1;
    press(U'a');
    press(U'a');
    EXPECT_EQ(counter, drill::kMaxQuestion);
    EXPECT_EQ(c("mon").caption, "第32767問");
  }
  // From 998 on, 第９９９問 is still full width and 第1000問 half width, so it fits.
  void expect_counter_legible_past_999(std::int16_t& counter) {
    counter = 998;
    press(U'a');
    EXPECT_EQ(c("mon").caption, "第９９９問");
    press(U'a');
    EXPECT_EQ(c("mon").caption, "第1000問");
  }

  rt::HeadlessRig rig;

 private:
  std::string form_name_;
  char32_t menu_key_;
};

}  // namespace drilltest
