#include "runtime/screen.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "runtime/text.h"

namespace rt {

bool Clip::empty() const {
  for (int r = 0; r < kRows; ++r)
    if (from_[r] < to_[r]) return false;
  return true;
}

// Each row holds a single span, so the gap between two rectangles joins the clip: columns 0-4 and
// 70-74 on one row give [0, 76).
void Clip::add(int top, int left, int height, int width) {
  int lo = std::max(0, left - 1), hi = std::min(kCols, left + width + 1);
  for (int r = std::max(0, top); r < std::min(kRows, top + height); ++r) {
    from_[r] = static_cast<std::int16_t>(std::min<int>(from_[r], lo));
    to_[r] = static_cast<std::int16_t>(std::max<int>(to_[r], hi));
  }
}

void ScreenBuffer::clear(std::uint8_t fg, std::uint8_t bg) {
  const Cell blank{U' ', fg, bg, kAttrNone};
  if (!clip_) {
    cells_.fill(blank);
    dirty_ = ~0u;
    return;
  }
  // A row's span at once: its dirty bit set once, the cells filled together.
  for (int r = 0; r < kRows; ++r) {
    int from = clip_->from(r), to = clip_->to(r);
    if (from >= to) continue;
    dirty_ |= 1u << r;
    std::fill(cells_.begin() + r * kCols + from, cells_.begin() + r * kCols + to, blank);
  }
}

int ScreenBuffer::put_cell(int row, int col, char32_t ch, std::uint8_t fg, std::uint8_t bg,
                           std::uint8_t attr) {
  int w = char_width(ch);
  if (w == 0 || row < 0 || row >= kRows || col < 0 || col + w > kCols) return 0;
  if (clip_ && !clip_->contains(row, col) && !(w == 2 && clip_->contains(row, col + 1))) return w;
  // Blank the halves of wide characters this one cuts through.
  if (at(row, col).ch == kWideTail && col > 0) at(row, col - 1).ch = U' ';
  // A narrow character put on the left half at column 20 leaves an orphaned tail at 21. This must
  // run before the new cell overwrites the old character, whose width is tested.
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
  // Decoded as it goes: a label drawn at every key allocates nothing.
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t ch = utf8_next(utf8, i);
    int w = char_width(ch);
    if (w == 0) continue;
    if (c + w > max_col) break;
    put(row, c, ch, fg, bg, attr);
    c += w;
  }
  return c - col;
}

void ScreenBuffer::fill(int row, int col, int width, std::uint8_t fg, std::uint8_t bg, std::uint8_t attr) {
  int end = col + width;
  if (clip_ && row >= 0 && row < kRows) {
    // A cell just outside the clip may be the half of a wide character in it.
    col = std::max(col, clip_->from(row) - 1);
    end = std::min(end, clip_->to(row) + 1);
  }
  for (int c = col; c < end && c < kCols; ++c)
    if (c >= 0) put(row, c, U' ', fg, bg, attr);
}

bool ScreenBuffer::same_row(const ScreenBuffer& other, int row) const {
  return std::memcmp(&at(row, 0), &other.at(row, 0), sizeof(Cell) * kCols) == 0;
}

std::uint64_t ScreenBuffer::row_stamp(int row) const {
  // Shared by all buffers, which keeps stamps unique between them. Several changes between two
  // reads use up one number.
  static std::atomic<std::uint64_t> last{0};
  if (dirty_ & (1u << row)) {
    stamps_[row] = last.fetch_add(1, std::memory_order_relaxed) + 1;
    dirty_ &= ~(1u << row);
  }
  return stamps_[row];
}

void ScreenBuffer::copy_row(const ScreenBuffer& other, int row) {
  // The writable at() marks the row, even when the bytes copied are the same.
  std::memcpy(&at(row, 0), &other.at(row, 0), sizeof(Cell) * kCols);
}

std::string ScreenBuffer::row_text(int row) const {
  std::string out;
  for (int c = 0; c < kCols; ++c) {
    char32_t ch = at(row, c).ch;
    if (ch == kWideTail) continue;
    const Glyph* g = find_glyph(ch);
    if (!g) {
      append_utf8(out, ch);
      continue;
    }
    // A glyph shown as a narrower character (² in two cells) reads as it and blanks.
    append_utf8(out, g->shown);
    // Pads to the glyph's cell width so that later columns stay aligned.
    for (int w = char_width(g->shown); w < g->width; ++w) out += ' ';
  }
  return out;
}

}  // namespace rt
