#include "runtime/screen.h"

#include "runtime/text.h"

namespace rt {

void ScreenBuffer::clear(std::uint8_t fg, std::uint8_t bg) { cells_.fill(Cell{U' ', fg, bg, kAttrNone}); }

int ScreenBuffer::put(int row, int col, char32_t ch, std::uint8_t fg, std::uint8_t bg, std::uint8_t attr) {
  int w = char_width(ch);
  if (w == 0 || row < 0 || row >= kRows || col < 0 || col + w > kCols) return 0;
  // Blank the halves of wide characters this one cuts through.
  if (at(row, col).ch == kWideTail && col > 0) at(row, col - 1).ch = U' ';
  int last = col + w - 1;
  if (last + 1 < kCols && at(row, last + 1).ch == kWideTail && char_width(at(row, last).ch) == 2)
    at(row, last + 1).ch = U' ';
  at(row, col) = Cell{ch, fg, bg, attr};
  if (w == 2) at(row, col + 1) = Cell{kWideTail, fg, bg, attr};
  return w;
}

int ScreenBuffer::text(int row, int col, const std::string& utf8, std::uint8_t fg, std::uint8_t bg,
                       std::uint8_t attr, int max_col) {
  int c = col;
  if (max_col > kCols) max_col = kCols;
  for (char32_t ch : utf8_decode(utf8)) {
    int w = char_width(ch);
    if (w == 0) continue;
    if (c + w > max_col) break;
    put(row, c, ch, fg, bg, attr);
    c += w;
  }
  return c - col;
}

void ScreenBuffer::fill(int row, int col, int width, std::uint8_t fg, std::uint8_t bg) {
  for (int c = col; c < col + width && c < kCols; ++c)
    if (c >= 0) put(row, c, U' ', fg, bg);
}

std::string ScreenBuffer::row_text(int row) const {
  std::string out;
  for (int c = 0; c < kCols; ++c) {
    char32_t ch = at(row, c).ch;
    if (ch == kWideTail) continue;
    out += display_text(ch);
    if (ch == kGlyphSq) out += ' ';  // the glyph is drawn as "²" and a blank
  }
  return out;
}

}  // namespace rt
