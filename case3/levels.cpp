// The one level button of case3: up2 toggles between level 1 and the
// common-factor level 2. Its caption carries the state.
#include "case3/case3.h"

namespace case3 {

namespace {
constexpr const char* kUp = "レベルアップ2(&U)";
constexpr const char* kBack = "元のレベルへ(&D)";
}  // namespace

// The factor-out row and kake2 exist only at level 2; kake and the labels
// stay enabled throughout, as a hidden control takes no focus anyway.
void Case3::show_level2_rows(bool shown) {
  c("kake2").visible = shown;
  c("kake2").enabled = shown;
  for (const char* name : {"kake", "kako1", "kako2", "a2", "a4", "x3", "kigou2", "equ"})
    c(name).visible = shown;
  for (const char* name : {"kigou2", "a2", "a4"}) c(name).enabled = shown;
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
