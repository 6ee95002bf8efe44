// A headless run of the program with case3 opened from the start menu, and
// the draws that give chosen problems.
#pragma once

#include "drill/drill_test_fixture.h"

namespace case3_test {

using drilltest::kGreen;
using drilltest::kRed;

// The draw u that makes each number come out as `v`.
inline double u_r1(int v) { return (v + 8) / 18.0; }            // nearest of 18u - 8
inline double u_k1_level1(int k) { return (k - 2 + 0.5) / 8; }  // INT(8u) + 2
inline double u_g(int g) { return (g + 2 + 0.5) / 6; }          // INT(6u) - 2
inline double u_k1_level2(int k) { return (k - 1 + 0.5) / 3; }  // INT(3u) + 1

// 9x² - 4 at level 1 and -2x² + 18 at level 2.
inline const std::vector<double> k9X2Minus4 = {u_r1(-2), u_k1_level1(3)};
inline const std::vector<double> kMinus2X2Plus18 = {u_r1(3), u_g(-2), u_k1_level2(1)};

// Alt+C on the start menu opens it; it has two levels, the second up by Alt+U.
class Case3Test : public drilltest::DrillTest<> {
 protected:
  Case3Test() : DrillTest("case3", U'c') {}
};

}  // namespace case3_test
