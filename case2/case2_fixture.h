// A headless run of the program with case2 opened from the start menu, and
// the draws that give chosen problems.
#pragma once

#include <gtest/gtest.h>

#include "app/forms.h"
#include "drill/drill_form.h"
#include "runtime/headless.h"
#include "runtime/text.h"

namespace case2_test {

// The draw r that makes each number come out as `v`. The fraction 0.75 is
// past the half, so a draw rounded instead of floored would come out one
// higher and the tests would notice.
inline double u_a(int v) { return (v + 8 + 0.75) / 18; }  // INT(18r) - 8
inline double u_m2(int m) { return (m - 2 + 0.75) / 7; }  // INT(7r) + 2
inline double u_k(int k) { return (k + 2 + 0.75) / 6; }   // INT(6r) - 2
inline double u_m3(int m) { return (m - 1 + 0.75) / 3; }  // INT(3r) + 1

constexpr int kGreen = 2, kRed = 12;

class Case2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    app::register_forms(rig.rt);
    rig.rt.show("Kaisi");
  }
  // Opens the drill with the first problem drawn from `draws` (if any).
  void open(std::vector<double> draws = {}) {
    rig.random.script(std::move(draws));
    rig.term.alt(U'b');
    ASSERT_EQ(rig.rt.active()->name(), "case2");
  }
  rt::Form& form() { return *rig.rt.form("case2"); }
  rt::Control& c(std::string_view name, int index = -1) { return form()(name, index); }
  // "d(1)" or "kake2" to its control.
  rt::Control& named(const std::string& n) {
    auto open = n.find('(');
    return open == std::string::npos ? c(n) : c(n.substr(0, open), std::stoi(n.substr(open + 1)));
  }
  drill::DrillForm& vars() { return dynamic_cast<drill::DrillForm&>(*form().module()); }
  std::string focused() {
    rt::Control* f = rig.rt.active()->focused();
    return f->name + (f->index >= 0 ? "(" + std::to_string(f->index) + ")" : "");
  }
  // Presses a button by its access key, with `draws` scripted for what it draws.
  void press(char32_t key, std::vector<double> draws = {}) {
    rig.random.script(std::move(draws));
    rig.term.alt(key);
  }
  // Sets a sign button to "＋" (1) or "－" (-1) by clicking it.
  void set_sign(std::string_view button, int sign) {
    if (vars().sign_of(button) != sign) rig.term.click(c(button));
  }
  std::tuple<int, int, int> problem() { return {vars().pa, vars().pb, vars().pc}; }
  rt::HeadlessRig rig;
};

}  // namespace case2_test
