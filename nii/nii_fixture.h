// A headless run of the program with the mixed drill opened from the start
// menu, and the draws that give chosen problems.
#pragma once

#include <gtest/gtest.h>

#include "app/forms.h"
#include "nii/nii.h"
#include "runtime/headless.h"
#include "runtime/text.h"

namespace nii_test {

// The draw u that makes each kind of number come out as `v`.
inline double u_constant(int v) { return (v + 8) / 18.0; }  // nearest of 18u - 8
inline double u_t(int t) { return (t + 0.5) / 7; }          // floor(7u): 1 square, 2 difference
inline double u_k2(int k) { return (k - 2 + 0.5) / 7; }     // floor(7u) + 2
inline double u_m(int m) { return (m + 2 + 0.5) / 6; }      // floor(6u) - 2
inline double u_k3(int k) { return (k - 1 + 0.5) / 3; }     // floor(3u) + 1

// The draws of one 出題: a, b, the kind t, then those of the level.
inline std::vector<double> problem(int a, int b, int t, std::vector<double> level_draws = {}) {
  std::vector<double> d = {u_constant(a), u_constant(b), u_t(t)};
  d.insert(d.end(), level_draws.begin(), level_draws.end());
  return d;
}

class NiiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::register_forms(rig.rt);
    rig.rt.show("Kaisi");
  }
  // Opens the drill with the first problem drawn from `draws` (if any).
  void open(std::vector<double> draws = {}) {
    rig.random.script(std::move(draws));
    rig.term.alt(U'd');
    ASSERT_EQ(rig.rt.active()->name(), "nii");
  }
  rt::Form& form() { return *rig.rt.form("nii"); }
  rt::Control& c(std::string_view name, int index = -1) { return form()(name, index); }
  nii::Nii& vars() { return dynamic_cast<nii::Nii&>(*form().module()); }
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
  rt::Control& named(const std::string& n) {
    auto open = n.find('(');
    return open == std::string::npos ? c(n) : c(n.substr(0, open), std::stoi(n.substr(open + 1)));
  }
  rt::HeadlessRig rig;
};

}  // namespace nii_test
