// The verdict as the check row reads on screen: each coefficient's value
// read back from its label (an empty x² or x coefficient is 1, "－" is -1,
// the sign labels give the sign) and compared with the problem's. The drill
// judges from the expansion's numbers; this reading of what the pupil sees
// is what the tests hold it to.
#pragma once

#include <string>

#include "drill/check_row.h"
#include "drill/number_text.h"
#include "drill/verdict.h"
#include "runtime/form.h"

namespace drilltest {

inline drill::Mark caption_mark(const std::string& caption, bool right) {
  if (caption == drill::kOutOfRange) return drill::Mark::Overflow;
  return right ? drill::Mark::Right : drill::Mark::Wrong;
}

// The marks of kekka1, kekka2, kekka3 as written on `form`; `right` when all three are.
inline drill::Verdict verdict_from_captions(rt::Form& form, long long pa, long long pb, long long pc) {
  const std::string& k1 = form("kekka1").caption;
  const std::string& k2 = form("kekka2").caption;
  const std::string& k3 = form("kekka3").caption;
  const bool x2 = drill::numval(k1) == pa || (pa == 1 && k1.empty()) || (pa == -1 && k1 == "－");
  const long long s1 = form("tasi").caption == "＋" ? 1 : -1;
  const long long v = k2.empty() ? 1 : drill::round_half_even(drill::numval(k2));
  const long long s0 = form("tase").caption == "＋" ? 1 : -1;
  drill::Verdict out{caption_mark(k1, x2), caption_mark(k2, s1 * v == pb),
                     caption_mark(k3, drill::numval(k3) * s0 == pc), false};
  out.right = out.every_mark_right();
  return out;
}

}  // namespace drilltest
