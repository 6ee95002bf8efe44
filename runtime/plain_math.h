// The few functions of <cmath> the program needs before any sound is made,
// written out: linking the maths library only for them would map a third
// of a megabyte of it into the first screen's resident size. (SDL brings
// the library in when sound is first made; the synthesis takes its sine
// from there.)
#pragma once

#include <cmath>

namespace rt {

// x - y * trunc(x / y), like std::fmod; exact while |x / y| < 2^53.
inline double remainder_of(double x, double y) { return x - y * std::trunc(x / y); }

// The nearest integer, halves away from zero, like std::llround; for
// |x| < 2^62.
inline long long round_away(double x) {
  double t = std::trunc(x);
  if (std::fabs(x - t) >= 0.5) t += x < 0 ? -1 : 1;
  return static_cast<long long>(t);
}

// 2^(semitones / 12): equal temperament, octaves exact.
inline double semitone_ratio(int semitones) {
  static constexpr double kStep[12] = {1.0,
                                       1.0594630943592953,
                                       1.1224620483093730,
                                       1.1892071150027210,
                                       1.2599210498948732,
                                       1.3348398541700344,
                                       1.4142135623730951,
                                       1.4983070768766815,
                                       1.5874010519681994,
                                       1.6817928305074290,
                                       1.7817974362806785,
                                       1.8877486253633868};
  int octave = semitones >= 0 ? semitones / 12 : -((11 - semitones) / 12);
  double r = kStep[semitones - 12 * octave];
  for (; octave > 0; --octave) r *= 2;
  for (; octave < 0; ++octave) r /= 2;
  return r;
}

}  // namespace rt
