// The level buttons of case1: up between levels 1 and 2, up2 to level 3 and
// back to level 1. Their captions carry the state.
#include "case1/case1.h"

namespace case1 {

namespace {
constexpr const char* kUp = "レベルアップ2(&U)";
constexpr const char* kUp2 = "レベルアップ3(&T)";
constexpr const char* kUpBack = "元のレベルへ(&B)";
constexpr const char* kUp2Back = "元のレベルへ(&D)";
}  // namespace

void Case1::show_level2_boxes(bool shown) {
  for (int i : {0, 2}) {
    c("d", i).enabled = shown;
    c("d", i).visible = shown;
  }
}

void Case1::show_factor_out_row(bool shown) {
  for (const char* name : {"equ", "kake", "kako1", "a2", "x3", "kigou1", "a3", "x", "kigou2", "a4", "kako2"})
    c(name).visible = shown;
  for (const char* name : {"kigou1", "kigou2", "a2", "a3", "a4"}) c(name).enabled = shown;
  c("kake2").visible = shown;
  c("kake2").enabled = shown;
}

void Case1::up() {
  if (level == 3) return;
  if (level == 1) {
    show_level2_boxes(true);
    c("aone").visible = true;
    c("aone").enabled = true;
    level = 2;
    c("up").caption = kUpBack;
  } else {
    show_level2_boxes(false);
    c("aone").enabled = false;
    c("aone").visible = false;
    level = 1;
    c("up").caption = kUp;
  }
  show_level();
  syutudai();
}

void Case1::up2() {
  if (level != 3) {
    show_level2_boxes(true);
    c("aone").visible = true;
    c("aone").enabled = true;
    show_factor_out_row(true);
    level = 3;
    c("up2").caption = kUp2Back;
  } else {
    show_factor_out_row(false);
    show_level2_boxes(false);
    level = 1;
    c("up2").caption = kUp2;
    c("up").caption = kUp;
  }
  show_level();
  syutudai();
}

}  // namespace case1
