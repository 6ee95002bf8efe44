#include "backends/screen_writer.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "runtime/palette.h"
#include "runtime/screen_diff.h"
#include "runtime/text.h"

namespace rt {
namespace {

// Blank runs shorter than this are always written.
constexpr int kEraseRun = 5;
// Unchanged cells up to this many are written over instead of moving past them.
constexpr int kSkipByWriting = 3;
// Relative moves go at most this many rows down, and this many single
// steps back (a backspace each).
constexpr int kRowsDown = 3;
constexpr int kBackSteps = 3;

// Characters whose width on a terminal is not certain: "²" (also as a
// glyph shown as it) and the minus sign are ambiguous (wide where the
// terminal is set for CJK), and where the buffer's width and the C
// library's disagree the terminal cannot be trusted either. They are written
// last, alone, and the cursor is placed anew after each.
bool uncertain_width(char32_t buffer_ch, bool wide_in_buffer) {
  if (buffer_ch < 0x80) return false;
  char32_t shown = shown_char(buffer_ch);
  if (shown == U'\u00B2' || shown == U'\u2212') return true;
  int w = ::wcwidth(static_cast<wchar_t>(shown));
  return w != (wide_in_buffer ? 2 : 1);
}

// How light 0xRRGGBB looks (Rec. 601 weights, times 1000).
int luma(std::uint32_t rgb) {
  return 299 * static_cast<int>(rgb >> 16) + 587 * static_cast<int>((rgb >> 8) & 255) +
         114 * static_cast<int>(rgb & 255);
}

// How many bytes `c` takes in UTF-8.
std::size_t utf8_bytes(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// "\e[30m\e[47m" as "\e[30;47m": the attributes written from `from` on, as
// one select-graphic-rendition control where each of them is one in the
// plain ANSI form; left as they are otherwise.
void merge_sgr(std::string& out, std::size_t from) {
  std::string merged = "\x1b[";
  std::size_t at = from;
  while (at < out.size()) {
    if (out.compare(at, 2, "\x1b[") != 0) return;
    std::size_t end = at + 2;
    while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';')) ++end;
    if (end == at + 2 || end >= out.size() || out[end] != 'm') return;
    if (merged.size() > 2) merged += ';';
    merged.append(out, at + 2, end - at - 2);
    at = end + 1;
  }
  merged += 'm';
  out.replace(from, std::string::npos, merged);
}

}  // namespace

ScreenWriter::ScreenWriter(TerminalCodes codes, Marks marks)
    : codes_(std::move(codes)), marks_(marks), shortest_jump_(codes_.move ? codes_.move(0, 0).size() : 0) {}

void ScreenWriter::place(int top, int left, int rows, int cols) {
  top_ = top;
  left_ = left;
  rows_ = rows;
  cols_ = cols;
  invalidate();
}

void ScreenWriter::invalidate() {
  valid_ = false;
  pen_known_ = false;
  cur_row_ = cur_col_ = -1;
  cursor_visible_ = -1;
}

Pen ScreenWriter::pen_of(const Cell& cell) const {
  Pen p;
  int fg = cell.fg & 15, bg = cell.bg & 15;
  if (marks_.contrast) {
    fg = kContrastText[static_cast<std::size_t>(fg)];
    bg = kContrastGround[static_cast<std::size_t>(bg)];
  }
  if (codes_.colours >= 16) {
    p.fg = kTextColours[fg].terminal;
    p.bg = kTextColours[bg].terminal;
  } else if (codes_.colours > 0) {
    // Eight colours: the dark half, and a light text as bold.
    p.fg = kTextColours[fg & 7].terminal;
    p.bg = kTextColours[bg & 7].terminal;
    p.bold = fg >= 8;
  } else {
    // Without colours a light background becomes reverse video and a bright
    // text bold, so highlighted fields and the focus still stand out. Text
    // and ground equally light (the labels' brown and cyan, either way
    // round) would show as plain text: the lighter of the two by luma is
    // taken as the light one, and the cell is bold too, so that each such
    // pair differs from the others, from the pairs that differ in lightness
    // and from text.
    const TextColour& text = kTextColours[fg];
    const TextColour& ground = kTextColours[bg];
    if (text.lightness != ground.lightness || fg == bg) {
      p.reverse = ground.lightness > text.lightness;
      p.bold = !p.reverse && fg >= 9;
    } else {
      p.reverse = luma(ground.rgb) > luma(text.rgb);
      p.bold = true;
    }
  }
  if (cell.attr & kAttrReverse) p.reverse = !p.reverse;
  if (cell.attr & kAttrUnderline) p.underline = true;
  // The wrong colour's characters are underlined; not blanks or the frame
  // around them, so that the line reads as under the number.
  bool frame = cell.ch >= 0x2500 && cell.ch <= 0x257F;
  if (marks_.wrong >= 0 && (cell.fg & 15) == marks_.wrong && (marks_.always || codes_.colours == 0) &&
      cell.ch != U' ' && cell.ch != kWideTail && !frame)
    p.underline = true;
  if ((cell.attr & kAttrFocus) && codes_.colours == 0) p.reverse = !p.reverse;
  if (cell.attr & kAttrBold) p.bold = true;
  return p;
}

void ScreenWriter::set_pen(const Pen& want, std::string& out) {
  if (pen_known_ && pen_ == want) return;
  // Bold and reverse have no way back but the full reset.
  bool reset = !pen_known_ || (pen_.bold && !want.bold) || (pen_.reverse && !want.reverse) ||
               (pen_.underline && !want.underline && codes_.underline_off.empty()) ||
               (pen_.fg >= 0 && want.fg < 0) || (pen_.bg >= 0 && want.bg < 0);
  if (reset) {
    out += codes_.reset;
    pen_ = Pen{};
    pen_known_ = true;
  }
  std::size_t from = out.size();
  int parts = 0;
  auto add = [&](const std::string& code) {
    if (code.empty()) return;
    out += code;
    ++parts;
  };
  if (want.bold && !pen_.bold) add(codes_.bold);
  if (want.reverse && !pen_.reverse) add(codes_.reverse);
  if (want.underline && !pen_.underline) add(codes_.underline);
  if (!want.underline && pen_.underline) add(codes_.underline_off);
  if (want.fg >= 0 && want.fg != pen_.fg) add(codes_.fg[want.fg & 15]);
  if (want.bg >= 0 && want.bg != pen_.bg) add(codes_.bg[want.bg & 15]);
  if (parts > 1) merge_sgr(out, from);
  pen_ = want;
}

// Along the row from terminal column `from` to `to`: forward, back, or a
// carriage return and forward, whichever is shortest; false where the
// terminal has none of them. Each move of a key's update comes through
// here: the candidates that cannot be the shortest are not formatted.
bool ScreenWriter::along_row(int from, int to, std::string& out) const {
  if (from == to) return true;
  const std::string& cr = codes_.line_start;
  if (from >= cols_) {  // waiting to wrap
    if (cr.empty() || (to > 0 && !codes_.forward)) return false;
    out += cr;
    if (to > 0) out += codes_.forward(to);
    return true;
  }
  if (to > from) {  // a carriage return and forward is never the shorter way
    if (!codes_.forward) return false;
    out += codes_.forward(to - from);
    return true;
  }
  const int n = from - to;
  const std::size_t steps = codes_.back_one.empty() || n > kBackSteps
                                ? std::string::npos
                                : codes_.back_one.size() * static_cast<std::size_t>(n);
  if (to == 0 && !cr.empty() && cr.size() <= steps) {  // steps may be npos
    out += cr;
    return true;
  }
  std::string back = codes_.backward ? codes_.backward(n) : std::string();
  // "\r\e[5C" is five bytes at the least: worth formatting only to beat a longer one.
  std::string via_start;
  if (!cr.empty() && codes_.forward && (back.empty() || back.size() > cr.size() + 4) &&
      (steps == std::string::npos || steps > cr.size() + 4))
    via_start = cr + (to > 0 ? codes_.forward(to) : std::string());
  std::size_t best = std::string::npos;
  for (std::size_t len : {steps, back.empty() ? std::string::npos : back.size(),
                          via_start.empty() ? std::string::npos : via_start.size()})
    best = std::min(best, len);
  if (best == std::string::npos) return false;
  if (best == steps)
    for (int i = 0; i < n; ++i) out += codes_.back_one;
  else if (!back.empty() && best == back.size())
    out += back;
  else
    out += via_start;
  return true;
}

// The cursor to terminal cell (tr, tc): an absolute move, or from where it
// stands a few rows down and along the row, whichever is shorter.
std::string ScreenWriter::shortest_move(int tr, int tc) const {
  if (cur_row_ < 0 || cur_col_ < 0 || tr < cur_row_ || tr - cur_row_ > kRowsDown ||
      (tr > cur_row_ && codes_.down_one.empty()))
    return codes_.move(tr, tc);
  std::string near;
  for (int r = cur_row_; r < tr; ++r) near += codes_.down_one;
  int from = cur_col_;
  if (from >= cols_ && tr > cur_row_) {  // waiting to wrap: the row's start first
    if (codes_.line_start.empty()) return codes_.move(tr, tc);
    near.insert(0, codes_.line_start);
    from = 0;
  }
  if (!along_row(from, tc, near)) return codes_.move(tr, tc);
  // Shorter than the shortest absolute move, to the top left cell.
  if (near.size() < shortest_jump_) return near;
  std::string jump = codes_.move(tr, tc);
  return near.size() < jump.size() ? near : jump;
}

void ScreenWriter::move_to(int row, int col, std::string& out) {
  int tr = top_ + row, tc = left_ + col;
  if (cur_row_ == tr && cur_col_ == tc) return;
  out += shortest_move(tr, tc);
  cur_row_ = tr;
  cur_col_ = tc;
}

// Moving the cursor over a few unchanged cells can cost more than writing
// them again as they are; true when they were written.
bool ScreenWriter::skip_by_writing(const ScreenBuffer& wanted, int row, int col, std::string& out) {
  int tr = top_ + row, tc = left_ + col;
  if (cur_row_ != tr || cur_col_ < left_ || tc <= cur_col_ || tc - cur_col_ > kSkipByWriting) return false;
  int from = cur_col_ - left_;
  std::string text;
  for (int c = from; c < col; ++c) {
    const Cell& cell = wanted.at(row, c);
    if (cell.ch >= 0x80 || cell.ch < 0x20 || !(pen_of(cell) == pen_)) return false;
    text += static_cast<char>(cell.ch);
  }
  if (text.size() >= shortest_move(tr, tc).size()) return false;
  out += text;
  cur_col_ = tc;
  return true;
}

// Writes `ch`, `width` cells wide, at (row, col) where the cursor stands.
void ScreenWriter::put_char(int row, int col, char32_t ch, int width, std::string& out) {
  int tr = top_ + row, tc = left_ + col;
  // The terminal's last cell: with automatic margins writing it could scroll.
  bool corner = tr == rows_ - 1 && tc + width - 1 == cols_ - 1;
  if (corner) out += codes_.margins_off;
  append_utf8(out, ch);
  if (corner) out += codes_.margins_on;
  cur_col_ += width;
  // In the last column the cursor waits to wrap: where it is depends on the
  // terminal, unless terminfo says it waits there (cur_col_ is then one past
  // the row, and only a carriage return leaves it for a known cell).
  if (cur_col_ >= cols_) {
    if (codes_.wrap_waits)
      cur_col_ = cols_;
    else
      cur_row_ = cur_col_ = -1;
  }
}

// Writes the cells first..last of row r, which all differ from what the
// terminal shows (or it shows nothing yet).
void ScreenWriter::write_span(const ScreenBuffer& wanted, int r, int first, int last, std::string& out) {
  // A character of uncertain width just before the change may overlap it.
  if (first > 0 && uncertain_width(wanted.at(r, first - 1).ch, false)) --first;
  for (int c = first; c <= last; ++c) {
    const Cell& cell = wanted.at(r, c);
    if (cell.ch == kWideTail) continue;  // written with its left half
    bool wide = c + 1 < kCols && wanted.at(r, c + 1).ch == kWideTail;
    bool uncertain = uncertain_width(cell.ch, wide);
    set_pen(pen_of(cell), out);
    if (!skip_by_writing(wanted, r, c, out)) move_to(r, c, out);
    if (uncertain) {
      // Blanks now, the character itself once everything else is written.
      put_char(r, c, U' ', 1, out);
      if (wide) put_char(r, c + 1, U' ', 1, out);
      deferred_.push_back({r, c});
      if (wide) ++c;
      continue;
    }
    if (cell.ch == U' ' && codes_.erase && !pen_of(cell).reverse && !pen_of(cell).underline) {
      int run = 1;
      while (c + run <= last && wanted.at(r, c + run) == cell) ++run;
      // An erase never ends in the middle of a wide character the terminal
      // shows: a terminal with back-colour erase would clear its left half
      // again, in its default colours, once its right half is written over.
      // The blank there is written as a character instead.
      if (valid_ && c + run < kCols && shown_.at(r, c + run).ch == kWideTail) --run;
      // Erasing leaves the cursor where it was: worth it where the cost of
      // the erase and the move past it is less than writing the blanks (or
      // one blank and its repeat).
      if (run >= kEraseRun) {
        std::string erase = codes_.erase(run);
        bool more = c + run <= last;
        std::size_t cost = erase.size() + (more && codes_.forward ? codes_.forward(run).size() : 0);
        std::size_t written =
            codes_.repeat ? 1 + codes_.repeat(run - 1).size() : static_cast<std::size_t>(run);
        if (cost < written && cost < static_cast<std::size_t>(run)) {
          out += erase;
          c += run - 1;
          continue;
        }
      }
    }
    char32_t shown = shown_char(cell.ch);
    put_char(r, c, shown, wide ? 2 : 1, out);
    if (wide)
      ++c;
    else if (codes_.repeat)
      c += repeat_run(wanted, r, c, last, out);
  }
}

// After the narrow character at (row, col) was written: the same cells that
// follow it up to `last`, repeated where that is shorter than writing them.
// Returns how many were.
int ScreenWriter::repeat_run(const ScreenBuffer& wanted, int row, int col, int last, std::string& out) {
  const Cell& cell = wanted.at(row, col);
  // Only a one-byte character: terminfo's rep passes its character as one
  // byte, and a terminal may repeat a multi-byte one wrongly or not at all
  // (tmux after a frame character).
  if (cur_row_ < 0 || utf8_bytes(shown_char(cell.ch)) > 1) return 0;
  int run = 0;
  while (col + 1 + run <= last && same_cell(wanted.at(row, col + 1 + run), cell)) ++run;
  // A repeat ends short of the last two columns: some terminals (libvterm)
  // leave the cursor waiting to wrap once it is at the last one, and the
  // next character would go to the row below.
  run = std::min(run, cols_ - 3 - (left_ + col));
  if (run < 2) return 0;
  std::string rep = codes_.repeat(run);
  if (rep.size() >= static_cast<std::size_t>(run)) return 0;
  out += rep;
  cur_col_ += run;
  if (cur_col_ >= cols_) cur_row_ = cur_col_ = -1;
  return run;
}

void ScreenWriter::set_cursor_visible(bool visible, std::string& out) {
  int want = visible ? 1 : 0;
  if (cursor_visible_ == want) return;
  out += visible ? codes_.show_cursor : codes_.hide_cursor;
  cursor_visible_ = want;
}

void ScreenWriter::update(const ScreenBuffer& wanted, CursorPos cursor, std::string& out) {
  bool show = cursor.row >= 0 && cursor.row < kRows && cursor.col >= 0 && cursor.col < kCols;
  bool all = !valid_;
  if (all) {
    // Cleared in the terminal's own colours, like the space around a
    // centred buffer.
    out += codes_.reset;
    pen_ = Pen{};
    pen_known_ = true;
    out += codes_.clear;
    cur_row_ = cur_col_ = 0;
  }
  if (!show) set_cursor_visible(false, out);
  deferred_.clear();
  if (all) {
    for (int r = 0; r < kRows; ++r) {
      write_span(wanted, r, 0, kCols - 1, out);
      seen_[r] = wanted.row_stamp(r);
    }
    if (&wanted != &shown_) shown_ = wanted;
  } else {
    // Only the rows that changed are gone through, and copied: a key
    // changes a row or two of the 25.
    for (int r = 0; r < kRows; ++r) {
      std::uint64_t stamp = wanted.row_stamp(r);
      if (seen_valid_ && seen_[r] == stamp) continue;
      seen_[r] = stamp;
      if (shown_.same_row(wanted, r)) continue;
      changed_spans(shown_, wanted, r, [&](int first, int last) { write_span(wanted, r, first, last, out); });
      shown_.copy_row(wanted, r);
    }
  }
  for (const Deferred& d : deferred_) {
    set_pen(pen_of(wanted.at(d.row, d.col)), out);
    cur_row_ = cur_col_ = -1;  // explicit move: the cursor may not be where it seems
    move_to(d.row, d.col, out);
    bool wide = d.col + 1 < kCols && wanted.at(d.row, d.col + 1).ch == kWideTail;
    put_char(d.row, d.col, shown_char(wanted.at(d.row, d.col).ch), wide ? 2 : 1, out);
    cur_row_ = cur_col_ = -1;
  }
  valid_ = true;
  seen_valid_ = true;
  if (show) {
    move_to(cursor.row, cursor.col, out);
    set_cursor_visible(true, out);
  }
}

void ScreenWriter::release(std::string& out) {
  out += codes_.reset;
  pen_ = Pen{};
  out += codes_.show_cursor;
  cursor_visible_ = 1;
}

}  // namespace rt
