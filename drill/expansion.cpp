#include "drill/expansion.h"

#include <cstdint>
#include <limits>

namespace drill {

namespace {

// Exact arithmetic on 128 bits with an overflow flag: inputs up to 10^18 can
// still overflow in a triple product, which then simply is out of range.
struct Wide {
  __int128 v = 0;
  bool overflow = false;
};

Wide mul(Wide a, Wide b) {
  Wide r;
  r.overflow = a.overflow || b.overflow || __builtin_mul_overflow(a.v, b.v, &r.v);
  return r;
}

Wide add(Wide a, Wide b) {
  Wide r;
  r.overflow = a.overflow || b.overflow || __builtin_add_overflow(a.v, b.v, &r.v);
  return r;
}

Wide wide(long long v) { return Wide{v, false}; }

Coefficient narrow(Wide w) {
  Coefficient c;
  c.in_range = !w.overflow && w.v >= std::numeric_limits<std::int32_t>::min() &&
               w.v <= std::numeric_limits<std::int32_t>::max();
  if (c.in_range)
    c.value = static_cast<std::int64_t>(w.v);
  else
    c.value = (!w.overflow && w.v < 0) ? std::numeric_limits<std::int64_t>::min()
                                       : std::numeric_limits<std::int64_t>::max();
  return c;
}

}  // namespace

Expansion expand(long long m, long long p0, long long p1, long long p2, long long p3) {
  Wide wm = wide(m);
  Expansion e;
  e.a = narrow(mul(wm, mul(wide(p0), wide(p2))));
  e.b = narrow(mul(wm, add(mul(wide(p0), wide(p3)), mul(wide(p1), wide(p2)))));
  e.c = narrow(mul(wm, mul(wide(p1), wide(p3))));
  return e;
}

}  // namespace drill
