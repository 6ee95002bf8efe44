// The 25x80 cell buffer that the run time draws into and a backend shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "runtime/text.h"

namespace rt {

constexpr int kRows = 25;
constexpr int kCols = 80;

enum Attr : std::uint8_t {
  kAttrNone = 0,
  kAttrUnderline = 1,
  kAttrReverse = 2,
  kAttrBold = 4,
  // The inside of the focused text box: a display that has no colour to
  // show it by marks it otherwise (the cursor alone is easily lost).
  kAttrFocus = 8,
};

// A character of width 2 stands in its left cell; the right cell holds
// `kWideTail` with the same colours.
constexpr char32_t kWideTail = 0xFFFFFFFF;

struct Cell {
  char32_t ch = U' ';
  std::uint8_t fg = 7;  // text-mode colour index 0-15
  std::uint8_t bg = 0;
  std::uint8_t attr = kAttrNone;
  std::uint8_t spare = 0;  // no padding: rows are compared as bytes
  bool operator==(const Cell&) const = default;
};

// The cells a drawing may change: on each row a span of columns [from, to).
class Clip {
 public:
  Clip() {
    from_.fill(kCols);
    to_.fill(0);
  }
  bool empty() const;
  bool contains(int row, int col) const { return col >= from_[row] && col < to_[row]; }
  int from(int row) const { return from_[row]; }
  int to(int row) const { return to_[row]; }
  // Adds a rectangle, and a column on either side of it: a wide character
  // cut at its edge changes the cell beyond.
  void add(int top, int left, int height, int width);
  // Asked of every control at every key: kept inline.
  bool touches(int top, int left, int height, int width) const {
    int first = top < 0 ? 0 : top, end = top + height > kRows ? kRows : top + height;
    for (int r = first; r < end; ++r)
      if (from_[r] < left + width && to_[r] > left) return true;
    return false;
  }

 private:
  std::array<std::int16_t, kRows> from_, to_;
};

class ScreenBuffer {
 public:
  ScreenBuffer() { clear(); }
  void clear(std::uint8_t fg = 7, std::uint8_t bg = 0);
  const Cell& at(int row, int col) const { return cells_[row * kCols + col]; }
  Cell& at(int row, int col) {
    dirty_ |= 1u << row;
    return cells_[row * kCols + col];
  }

  // Puts one character at (row, col) and returns the columns it took (0 when
  // it does not fit). Overwriting half of a wide character blanks its other half.
  int put(int row, int col, char32_t ch, std::uint8_t fg, std::uint8_t bg, std::uint8_t attr = kAttrNone) {
    // Most cells a clipped drawing puts are outside the clip: they are
    // passed over here, before anything else is looked at.
    if (clip_ && row >= 0 && row < kRows && !clip_->contains(row, col) && !clip_->contains(row, col + 1))
      return char_width(ch);
    return put_cell(row, col, ch, fg, bg, attr);
  }
  // Puts UTF-8 text from (row, col), clipped at `max_col` (exclusive); returns the width written.
  int text(int row, int col, const std::string& utf8, std::uint8_t fg, std::uint8_t bg,
           std::uint8_t attr = kAttrNone, int max_col = kCols);
  void fill(int row, int col, int width, std::uint8_t fg, std::uint8_t bg, std::uint8_t attr = kAttrNone);

  // One row as UTF-8 as the user sees it (glyphs in their display form,
  // wide tails left out).
  std::string row_text(int row) const;
  bool operator==(const ScreenBuffer& other) const { return cells_ == other.cells_; }
  bool same_row(const ScreenBuffer& other, int row) const;
  // A number that stays the same while `row` does: every change to the row
  // gives it a new one, never used before by any row of any buffer (a copy
  // of the buffer keeps them). A display that remembers the stamps it wrote
  // need not compare the rows whose stamp it has seen.
  std::uint64_t row_stamp(int row) const;
  // Makes `row` as `other` has it.
  void copy_row(const ScreenBuffer& other, int row);

  // While a clip is set, clear, put, text and fill change only the cells in
  // it (a wide character with either half in it is written whole).
  void set_clip(const Clip* clip) { clip_ = clip; }

 private:
  int put_cell(int row, int col, char32_t ch, std::uint8_t fg, std::uint8_t bg, std::uint8_t attr);

  std::array<Cell, kRows * kCols> cells_;
  // The rows changed since their stamp was last read, and the stamps.
  static_assert(kRows <= 32, "a bit a row");
  mutable std::uint32_t dirty_ = ~0u;
  mutable std::array<std::uint64_t, kRows> stamps_{};
  const Clip* clip_ = nullptr;
};

}  // namespace rt
