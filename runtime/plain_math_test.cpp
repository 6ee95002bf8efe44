// The written-out maths functions against <cmath>'s.
#include "runtime/plain_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PlainMath, AgreesWithTheMathsLibrary) {
  // 0.49999999999999994 is the largest double below a half: adding 0.5 and truncating would
  // wrongly make it 1.
  for (double x :
       {0.0, 0.4, 0.5, 0.49999999999999994, 1.5, 2.5, -0.5, -1.5, -2.4999, 9830.5, -9830.5, 1e15 + 0.5, 4e18})
    EXPECT_EQ(rt::round_away(x), std::llround(x)) << x;
  for (double x : {0.0, 7.25, 86399.0, 1e15 - 1, 1e15, 3.5e15, -7.25, -1e16})
    EXPECT_EQ(rt::remainder_of(x, 1e15), std::fmod(x, 1e15)) << x;
  for (double x : {0.0, 1.0, 6.28, 6.3, 100.0, 12345.678})
    EXPECT_NEAR(rt::remainder_of(x, 2 * M_PI), std::fmod(x, 2 * M_PI), 1e-12) << x;
  // Negative k checks the rounding down to an octave: -1 must become octave -1, step 11.
  for (int k = -60; k <= 30; ++k) EXPECT_DOUBLE_EQ(rt::semitone_ratio(k), std::exp2(k / 12.0)) << k;
}

}  // namespace
