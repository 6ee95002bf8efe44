// The one level button of case3: up2 toggles between level 1 and the
// common-factor level 2. Its caption carries the state.
#include "case3/case3.h"

namespace case3 {

namespace {
constexpr const char* kUp = "レベルアップ2(&U)";
constexpr const char* kBack = "元のレベルへ(&D)";

// The controls shown exactly at level 2: the common factor box and the
// factor-out row.
const drill::ControlRef kCommonFactor[] = {{"kake2"}};
const drill::ControlRef kFactorOutRow[] = {{"kake"}, {"kako1"}, {"kako2"},  {"a2"},
                                           {"a4"},   {"x3"},    {"kigou2"}, {"equ"}};
const drill::ControlRef kFactorOutStops[] = {{"kigou2"}, {"a2"}, {"a4"}};
}  // namespace

drill::Layout Case3::layout() const {
  drill::Layout l;
  l.show(kCommonFactor, level == 2).show(kFactorOutRow, level == 2);
  return l;
}

// kake and the labels stay enabled throughout, as a hidden control takes no
// focus anyway.
void Case3::show_level2_rows(bool shown) {
  show_controls(kCommonFactor, shown, true);
  show_controls(kFactorOutRow, shown, false);
  for (const drill::ControlRef& r : kFactorOutStops) c(r).enabled = shown;
}

// One click switches once: the level-2 branch only runs when the click found
// the form at level 2.
void Case3::up2() {
  if (level == 1) {
    show_level2_rows(true);
    level = 2;
    c("up2").caption = kBack;
  } else {
    show_level2_rows(false);
    level = 1;
    c("up2").caption = kUp;
  }
  show_level();
  syutudai();
}

}  // namespace case3
