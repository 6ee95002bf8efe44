// A headless run of the program with case2 opened from the start menu, and
// the draws that give chosen problems.
#pragma once

#include <tuple>

#include "drill/drill_test_fixture.h"

namespace case2_test {

using drilltest::kGreen;
using drilltest::kRed;

// The draw r that makes each number come out as `v`. The fraction 0.75 is
// past the half, so a draw rounded instead of floored would come out one
// higher and the tests would notice.
inline double u_a(int v) { return (v + 8 + 0.75) / 18; }  // INT(18r) - 8
inline double u_m2(int m) { return (m - 2 + 0.75) / 7; }  // INT(7r) + 2
inline double u_k(int k) { return (k + 2 + 0.75) / 6; }   // INT(6r) - 2
inline double u_m3(int m) { return (m - 1 + 0.75) / 3; }  // INT(3r) + 1

// Alt+B on the start menu opens it.
class Case2Test : public drilltest::DrillTest<> {
 protected:
  Case2Test() : DrillTest("case2", U'b') {}
  std::tuple<int, int, int> problem() { return {vars().pa, vars().pb, vars().pc}; }
};

}  // namespace case2_test
