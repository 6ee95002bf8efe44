// Where things stand on a display, computed here only: the 25x80 screen on
// a larger terminal, and a form's controls inside its frame.
#pragma once

#include "runtime/screen.h"

namespace rt {

struct CellPos {
  int row = 0, col = 0;
};

// The top-left cell of the 25x80 screen on a display of rows x cols: centred
// on a larger one, at the corner of a smaller one (which shows a notice instead).
constexpr CellPos screen_origin(int rows, int cols) {
  if (rows < kRows || cols < kCols) return {};
  return {(rows - kRows) / 2, (cols - kCols) / 2};
}

// The screen cell of a form's control row 0, column 0: one in from the
// frame. (A template on the FormSpec, so that the terminal backend, whose
// curses headers define names the form headers use, can include this.)
template <class Spec>
constexpr CellPos frame_origin(const Spec& form) {
  return {form.top + 1, form.left + 1};
}

// The middle cell of a control (anything with top, left, height, width in
// the form's own cells), where a click on it lands.
template <class Spec, class Box>
constexpr CellPos centre_of(const Spec& form, const Box& c) {
  CellPos o = frame_origin(form);
  return {o.row + c.top + c.height / 2, o.col + c.left + c.width / 2};
}

}  // namespace rt
