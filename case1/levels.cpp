// The level buttons of case1: up between levels 1 and 2, up2 to level 3 and
// back to level 1. Their captions carry the state.
#include "case1/case1.h"

namespace case1 {

namespace {

// What the levels add to the screen: the x coefficient boxes from level 2,
// the common factor box and the factor-out row at level 3.
const drill::ControlRef kLevel2Boxes[] = {{"d", 0}, {"d", 2}};
using drill::kCommonFactor, drill::kFactorOutRow, drill::kFactorOutXTerm, drill::kProblemX2;
}  // namespace

drill::Layout Case1::layout() const {
  drill::Layout l;
  l.show(kLevel2Boxes, level > 1)
      .show(kCommonFactor, level == 3)
      .show(kFactorOutRow, level == 3)
      .show(kFactorOutXTerm, level == 3);
  // Back from level 3 the empty x² coefficient stays on screen.
  if (level > 1) l.show(kProblemX2);
  return l;
}

void Case1::show_level2_boxes(bool shown) { show_controls(kLevel2Boxes, shown, true); }

void Case1::show_level3_rows(bool shown) {
  show_factor_out_row(shown, true);
  show_controls(kCommonFactor, shown, true);
}

void Case1::up() {
  if (level == 3) return;
  if (level == 1) {
    show_level2_boxes(true);
    show_controls(kProblemX2, true, true);
    level = 2;
    c("up").caption = drill::kLevelUp2Back;
  } else {
    show_level2_boxes(false);
    show_controls(kProblemX2, false, true);
    level = 1;
    c("up").caption = drill::kLevelUp2;
  }
  show_level();
  syutudai();
}

void Case1::up2() {
  if (level != 3) {
    show_level2_boxes(true);
    show_controls(kProblemX2, true, true);
    show_level3_rows(true);
    level = 3;
    c("up2").caption = drill::kLevelUp3Back;
  } else {
    show_level3_rows(false);
    show_level2_boxes(false);
    level = 1;
    c("up2").caption = drill::kLevelUp3;
    c("up").caption = drill::kLevelUp2;
  }
  show_level();
  syutudai();
}

}  // namespace case1
