// What 展開 found: for each coefficient of the expansion whether it matches
// the problem, and whether the answer as a whole is right. The check row's
// colours, the sounds and the mixed drill's rule on the answer form read it.
#pragma once

#include "drill/palette.h"

namespace drill {

enum class Mark {
  Right,
  Wrong,
  Overflow,  // too long to show: beyond any problem's coefficient, so never right
};

inline int colour_of(Mark m) { return m == Mark::Right ? palette::kRight : palette::kWrong; }

struct Verdict {
  Mark x2 = Mark::Wrong, x = Mark::Wrong, constant = Mark::Wrong;
  bool right = false;  // the whole answer: the scale and 正解です。, else the low tone
  bool every_mark_right() const { return x2 == Mark::Right && x == Mark::Right && constant == Mark::Right; }
  bool operator==(const Verdict&) const = default;
};

}  // namespace drill
