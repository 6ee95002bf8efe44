// The check row under 検算: the expansion written as its labels show it,
// and the verdict judged from the expansion's numbers through the same
// rules, so that a coefficient too long for its label is never right.
#pragma once

#include <string>

#include "drill/expansion.h"
#include "drill/verdict.h"
#include "texts/texts.h"

namespace drill {

// Shown for a coefficient beyond the 32-bit range of the drills' arithmetic,
// or too long for its label.
inline constexpr const char* kOutOfRange = texts::kOutOfRange;
// The cells inside a result label's frame.
inline constexpr int kResultRoom = 9;

// kekka1, tasi, kekka2, tase, kekka3 as the check row writes the expansion.
struct CheckCaptions {
  std::string x2, x_sign, x, constant_sign, constant;
};
CheckCaptions check_captions(const Expansion& e);

// Each coefficient against the problem's; the answer is right when the
// expansion is the problem.
Verdict judge(const Expansion& e, long long pa, long long pb, long long pc);
// The same with the captions of `e` already written.
Verdict judge(const Expansion& e, const CheckCaptions& shown, long long pa, long long pb, long long pc);

}  // namespace drill
