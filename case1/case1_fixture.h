// A headless run of the program with case1 opened from the start menu, and
// the draws that give chosen problems.
#pragma once

#include <gtest/gtest.h>

#include "app/forms.h"
#include "drill/drill_form.h"
#include "runtime/headless.h"
#include "runtime/text.h"

namespace case1_test {

// The draw u that makes each kind of number come out as `v`.
inline double u_constant(int v) { return (v + 8) / 18.0; }      // nearest of 18u - 8
inline double u_k1_level2(int k) { return (k - 2 + 0.5) / 7; }  // INT(7u) + 2
inline double u_g(int g) { return (g + 2 + 0.5) / 6; }          // INT(6u) - 2
inline double u_k1_level3(int k) { return (k - 1 + 0.5) / 3; }  // INT(3u) + 1

class Case1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    app::register_forms(rig.rt);
    rig.rt.show("Kaisi");
  }
  // Opens the drill with the first problem drawn from `draws` (if any).
  void open(std::vector<double> draws = {}) {
    rig.random.script(std::move(draws));
    rig.term.alt(U'a');
    ASSERT_EQ(rig.rt.active()->name(), "case1");
  }
  rt::Form& form() { return *rig.rt.form("case1"); }
  rt::Control& c(std::string_view name, int index = -1) { return form()(name, index); }
  drill::DrillForm& vars() { return dynamic_cast<drill::DrillForm&>(*form().module()); }
  std::string focused() { return rig.rt.active()->focused()->name; }
  // Presses a button by its access key, with `draws` scripted for what it draws.
  void press(char32_t key, std::vector<double> draws = {}) {
    rig.random.script(std::move(draws));
    rig.term.alt(key);
  }
  // Sets a sign button to "＋" (1) or "－" (-1) by clicking it.
  void set_sign(std::string_view button, int sign) {
    if (vars().sign_of(button) != sign) rig.term.click(c(button));
  }
  rt::HeadlessRig rig;
};

}  // namespace case1_test
