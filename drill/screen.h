// One builder for the screens of the drills: what a drill's screen holds
// follows from a small description of its shape, and everything the drills
// share (the level and question labels, the rows' brackets and signs, the
// check row, the buttons) is written once, here.
#pragma once

#include <string>

#include "runtime/form_spec.h"

namespace drill {

// What follows the first bracket of the answer row.
enum class Answer {
  TwoFactors,  // a second bracket (x＋d(3)) with its own x coefficient and sign
  Square,      // the superscript 2 of one squared bracket
  Either,      // the second bracket, or in its place the 2 of a square, chosen by ２乗型/通常型
};

struct Shape {
  const char* name;  // the form's name, as the catalogue and the record know it
  // 3; 2 with one level button, up2; or 1, with no level button and no
  // factor-out row (the top level's), as the first level of the others.
  int levels = 3;
  bool x_term = true;  // the problem and the factor-out row have an x term
  Answer answer = Answer::TwoFactors;
  // The x coefficient boxes of the answer row are there from level 2 on;
  // otherwise at every level.
  bool x_boxes_from_level2 = true;
  // The problem's x label may be hidden (a difference of squares has no x
  // term): it is then a control of its own name, kkkk.
  bool x_label_hides = false;
  // Every new problem starts the second bracket's sign and the factor-out
  // row's constant sign at "－".
  bool second_sign_minus = false;
  // 出題 with two blanks before its caption, 展開 and 終了 a cell wider.
  bool wide_buttons = false;
  int width = 78;  // the form's width in cells
};

// The screen of a drill of shape `shape`.
rt::FormSpec build_drill_screen(const Shape& shape);

}  // namespace drill
