// The one level button of case3: up2 toggles between level 1 and the
// common-factor level 2. Its caption carries the state.
#include "case3/case3.h"

namespace case3 {

namespace {
constexpr const char* kUp = "レベルアップ2(&U)";
constexpr const char* kBack = "元のレベルへ(&D)";

}  // namespace

// The controls shown exactly at level 2: the common factor box and the
// factor-out row, which has no x term here.
using drill::kCommonFactor, drill::kFactorOutRow;

drill::Layout Case3::layout() const {
  drill::Layout l;
  l.show(kCommonFactor, level == 2).show(kFactorOutRow, level == 2);
  return l;
}

// kake and the labels stay enabled throughout, as a hidden control takes no
// focus anyway.
void Case3::show_level2_rows(bool shown) {
  show_controls(kCommonFactor, shown, true);
  show_factor_out_row(shown, false);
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
