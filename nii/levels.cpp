// The level buttons and the answer-form toggle of nii. up moves between
// levels 1 and 2, up2 to level 3 and back to level 1; each ends by setting a
// problem. NIJYOU switches between two factors and one squared factor.
#include "nii/nii.h"

namespace nii {

namespace {
// NIJYOU names the form a press switches to.
constexpr const char* kToSquared = "２乗型(&P)";
constexpr const char* kToOrdinary = "通常型(&P)";

// What the levels add to the screen: the x coefficient boxes and the x²
// coefficient of the problem from level 2, the common factor box and the
// factor-out row at level 3; the x term of the factor-out row only where
// the problem has one.
const drill::ControlRef kFirstXBox[] = {{"d", 0}};
const drill::ControlRef kSecondXBox[] = {{"d", 2}};
const drill::ControlRef kProblemX[] = {{"kkkk"}};
// The answer forms: the second bracket of two factors, or the ² of one.
const drill::ControlRef kSecondBracket[] = {{"FR"}, {"XXXX"}, {"BK"}, {"d", 3}};
const drill::ControlRef kSecondSign[] = {{"FUGOU2"}};
const drill::ControlRef kSquare[] = {{"TWO"}};
}  // namespace

using drill::kCommonFactor, drill::kFactorOutRow, drill::kFactorOutXTerm, drill::kProblemX2;

drill::Layout Nii::layout() const {
  const bool two_factors = ansform == 1;
  drill::Layout l;
  l.show(kFirstXBox, level > 1)
      .show(kSecondXBox, level > 1 && two_factors)
      .show(kCommonFactor, level == 3)
      .show(kFactorOutRow, level == 3)
      .show(kFactorOutXTerm, level == 3 && pb != 0)
      .show(kProblemX, pb != 0)
      .show(kSecondBracket, two_factors)
      .show(kSecondSign, two_factors)
      .show(kSquare, !two_factors);
  // Back from level 3 the empty x² coefficient stays on screen.
  if (level > 1) l.show(kProblemX2);
  return l;
}

void Nii::show_ordinary_form() {
  show_controls(kSquare, false, false);
  show_controls(kSecondBracket, true, false);
  if (level > 1) show_controls(kSecondXBox, true, false);
  show_controls(kSecondSign, true, true);
  c("NIJYOU").caption = kToSquared;
}

void Nii::show_squared_form() {
  show_controls(kSquare, true, false);
  show_controls(kSecondBracket, false, false);
  show_controls(kSecondXBox, false, false);
  show_controls(kSecondSign, false, true);
  c("NIJYOU").caption = kToOrdinary;
}

// The boxes keep their texts, the problem and the check row stay.
void Nii::nijyou() {
  if (ansform != -1) {
    show_squared_form();
    ansform = static_cast<std::int16_t>(-ansform);
    sqans = 1;
  } else {
    show_ordinary_form();
    ansform = static_cast<std::int16_t>(-ansform);
    sqans = 0;
  }
}

// Going up: the x coefficient boxes, the second only with two factors, and
// the problem's x² coefficient.
void Nii::show_x_boxes() {
  show_controls(kFirstXBox, true, true);
  c("d", 2).enabled = true;
  if (ansform == 1) c("d", 2).visible = true;
  show_controls(kProblemX2, true, true);
}

// What both ways back to level 1 do before the new problem: an empty
// problem row and answer row, hidden check row.
void Nii::clear_for_level_change() {
  c("kake").text.clear();
  c("kake2").text.clear();
  c("b1").caption.clear();
  c("c1").caption.clear();
  for (int i : {1, 3, 0, 2}) c("d", i).text.clear();
  show_controls(kFirstXBox, false, true);
  show_controls(kSecondXBox, false, true);
  for (const char* name : {"FUGOU1", "FUGOU2", "wa", "seki"}) c(name).caption = "＋";
  level = 1;
  show_level();
  c("kekka1").visible = false;
  clear_check_captions(true);
}

// What both ways up do once the boxes are shown: the constants' boxes and
// the check row emptied, the new level shown.
void Nii::enter_higher_level(std::int16_t new_level) {
  level = new_level;
  c("d", 1).text.clear();
  c("d", 3).text.clear();
  clear_check_captions(false);
  show_level();
}

// The flag keeps one press from raising the level and then, seeing the new
// level, lowering it again.
void Nii::up() {
  bool raised = false;
  if (level == 1) {
    show_x_boxes();
    enter_higher_level(2);
    raised = true;
    c("up").caption = drill::kLevelUp2Back;
    syutudai();
  }
  if (level == 2 && !raised) {
    clear_for_level_change();
    show_controls(kProblemX2, false, true);
    c("up").caption = drill::kLevelUp2;
    syutudai();
  }
}

void Nii::up2() {
  bool raised = false;
  if (level == 1 || level == 2) {
    show_x_boxes();
    show_controls(kCommonFactor, true, true);
    enter_higher_level(3);
    raised = true;
    show_factor_out_row(true, true);
    c("up2").caption = drill::kLevelUp3Back;
    syutudai();
  }
  if (level == 3 && !raised) {
    show_controls(kCommonFactor, false, true);
    show_factor_out_row(false, true);
    clear_for_level_change();
    for (const char* name : {"kigou1", "kigou2"}) c(name).caption = "＋";
    c("aone").caption.clear();  // it stays visible
    c("up2").caption = drill::kLevelUp3;
    c("up").caption = drill::kLevelUp2;
    syutudai();
  }
}

}  // namespace nii
