// Multiplying out a pupil's answer m(p0 x + p1)(p2 x + p3) exactly, whatever
// numbers were typed: a coefficient outside the 32-bit range of the drills'
// arithmetic is marked instead of wrapping round.
#pragma once

#include <cstdint>

namespace drill {

struct Coefficient {
  bool in_range = true;    // within the 32-bit range
  std::int64_t value = 0;  // out of range: only its sign means anything
  bool operator==(long long v) const { return in_range && value == v; }
  bool operator==(const Coefficient&) const = default;
};

struct Expansion {
  Coefficient a, b, c;  // a x² + b x + c
  bool equals(long long pa, long long pb, long long pc) const { return a == pa && b == pb && c == pc; }
  bool operator==(const Expansion&) const = default;
};

// Factors are whatever the boxes read, clamped to ±10^18 by the reading.
Expansion expand(long long m, long long p0, long long p1, long long p2, long long p3);

}  // namespace drill
