// A headless run of the program with case3 opened from the start menu, and
// the draws that give chosen problems.
#pragma once

#include <gtest/gtest.h>

#include "app/forms.h"
#include "drill/drill_form.h"
#include "runtime/headless.h"
#include "runtime/text.h"

namespace case3_test {

// The draw u that makes each number come out as `v`.
inline double u_r1(int v) { return (v + 8) / 18.0; }            // nearest of 18u - 8
inline double u_k1_level1(int k) { return (k - 2 + 0.5) / 8; }  // INT(8u) + 2
inline double u_g(int g) { return (g + 2 + 0.5) / 6; }          // INT(6u) - 2
inline double u_k1_level2(int k) { return (k - 1 + 0.5) / 3; }  // INT(3u) + 1

// 9x² - 4 at level 1 and -2x² + 18 at level 2.
inline const std::vector<double> k9X2Minus4 = {u_r1(-2), u_k1_level1(3)};
inline const std::vector<double> kMinus2X2Plus18 = {u_r1(3), u_g(-2), u_k1_level2(1)};

class Case3Test : public ::testing::Test {
 protected:
  void SetUp() override {
    app::register_forms(rig.rt);
    rig.rt.show("Kaisi");
  }
  // Opens the drill with its first problem drawn from `draws` (if any).
  void open(std::vector<double> draws = {}) {
    rig.random.script(std::move(draws));
    rig.term.alt(U'c');
    ASSERT_NE(rig.rt.active(), nullptr);
    ASSERT_EQ(rig.rt.active()->name(), "case3");
  }
  rt::Form& form() { return *rig.rt.form("case3"); }
  rt::Control& c(std::string_view name, int index = -1) { return form()(name, index); }
  drill::DrillForm& vars() { return dynamic_cast<drill::DrillForm&>(*form().module()); }
  static std::string name_of(const rt::Control& ctl) {
    return ctl.index < 0 ? ctl.name : ctl.name + "(" + std::to_string(ctl.index) + ")";
  }
  std::string focused() { return name_of(*rig.rt.active()->focused()); }
  // Presses a button by its access key, with `draws` scripted for what it draws.
  void press(char32_t key, std::vector<double> draws = {}) {
    rig.random.script(std::move(draws));
    rig.term.alt(key);
  }
  // Opens the drill at `level` with its first problem there drawn from `draws`.
  void open_at(int level, const std::vector<double>& draws) {
    if (level == 1) return open(draws);
    open();
    press(U'u', draws);
    ASSERT_EQ(vars().level, level);
  }
  // Sets a sign button to "＋" (1) or "－" (-1) by clicking it.
  void set_sign(std::string_view button, int sign) {
    if (vars().sign_of(button) != sign) rig.term.click(c(button));
  }
  rt::HeadlessRig rig;
};

}  // namespace case3_test
