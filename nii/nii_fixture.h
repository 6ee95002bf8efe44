// A headless run of the program with the mixed drill opened from the start
// menu, and the draws that give chosen problems.
#pragma once

#include "drill/drill_test_fixture.h"
#include "nii/nii.h"

namespace nii_test {

using drilltest::kGreen;
using drilltest::kRed;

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

// Alt+D on the start menu opens it; its module has the answer form's
// variables too.
class NiiTest : public drilltest::DrillTest<nii::Nii> {
 protected:
  NiiTest() : DrillTest("nii", U'd') {}
};

}  // namespace nii_test
