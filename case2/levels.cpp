// The level buttons of case2: up between levels 1 and 2, up2 to level 3 and
// back to level 1. Their captions carry the state; each click makes at most
// one transition and ends with a new problem.
#include "case2/case2.h"

namespace case2 {

namespace {
constexpr const char* kPlus = "＋";

// What the levels add to the screen: the x coefficient box and the x²
// coefficient of the problem from level 2, the common factor box and the
// factor-out row at level 3.
const drill::ControlRef kLevel2Box[] = {{"d", 0}};
}  // namespace

using drill::kCommonFactor, drill::kFactorOutRow, drill::kFactorOutXTerm, drill::kProblemX2;

drill::Layout Case2::layout() const {
  drill::Layout l;
  l.show(kLevel2Box, level > 1)
      .show(kCommonFactor, level == 3)
      .show(kFactorOutRow, level == 3)
      .show(kFactorOutXTerm, level == 3);
  // Back from level 3 the empty x² coefficient stays on screen.
  if (level > 1) l.show(kProblemX2);
  return l;
}

void Case2::up() {
  if (level == 1) {
    show_controls(kLevel2Box, true, true);
    show_controls(kProblemX2, true, true);
    level = 2;
    c("d", 1).text.clear();
    clear_check_captions(false);
    show_level();
    c("up").caption = drill::kLevelUp2Back;
    syutudai();
  } else if (level == 2) {
    c("kake").text.clear();
    c("kake2").text.clear();
    show_controls(kLevel2Box, false, true);
    c("b1").caption.clear();
    c("c1").caption.clear();
    c("d", 1).text.clear();
    c("d", 0).text.clear();
    for (const char* name : {"FUGOU1", "wa", "seki"}) c(name).caption = kPlus;
    show_controls(kProblemX2, false, true);
    level = 1;
    show_level();
    c("up").caption = drill::kLevelUp2;
    c("kekka1").visible = false;
    clear_check_captions(true);
    syutudai();
  }
  // At level 3 only up2 leads back.
}

void Case2::up2() {
  if (level != 3) {
    show_controls(kLevel2Box, true, true);
    show_controls(kProblemX2, true, true);
    show_controls(kCommonFactor, true, true);
    level = 3;
    c("d", 1).text.clear();
    clear_check_captions(false);
    show_level();
    show_factor_out_row(true, true);
    c("up2").caption = drill::kLevelUp3Back;
  } else {
    show_controls(kCommonFactor, false, true);
    show_factor_out_row(false, true);
    c("kake").text.clear();
    c("kake2").text.clear();
    c("b1").caption.clear();
    c("c1").caption.clear();
    c("d", 1).text.clear();
    c("d", 0).text.clear();
    show_controls(kLevel2Box, false, true);
    for (const char* name : {"FUGOU1", "kigou1", "kigou2"}) c(name).caption = kPlus;
    c("aone").caption.clear();  // it stays on screen, empty
    c("wa").caption = kPlus;
    c("seki").caption = kPlus;
    level = 1;
    show_level();
    c("up2").caption = drill::kLevelUp3;
    c("up").caption = drill::kLevelUp2;
    c("kekka1").visible = false;
    clear_check_captions(true);
  }
  syutudai();
}

}  // namespace case2
