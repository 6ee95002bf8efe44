// A headless run of the program with case1 opened from the start menu, and
// the draws that give chosen problems.
#pragma once

#include "drill/drill_test_fixture.h"

namespace case1_test {

using drilltest::kGreen;
using drilltest::kRed;

// The draw u that makes each kind of number come out as `v`.
inline double u_constant(int v) { return (v + 8) / 18.0; }      // nearest of 18u - 8
inline double u_k1_level2(int k) { return (k - 2 + 0.5) / 7; }  // INT(7u) + 2
inline double u_g(int g) { return (g + 2 + 0.5) / 6; }          // INT(6u) - 2
inline double u_k1_level3(int k) { return (k - 1 + 0.5) / 3; }  // INT(3u) + 1

// Alt+A on the start menu opens it.
class Case1Test : public drilltest::DrillTest<> {
 protected:
  Case1Test() : DrillTest("case1", U'a') {}
};

}  // namespace case1_test
