// Turns the difference between what the terminal shows and the wanted 25x80
// buffer into the bytes that change it. Only changed cells are written; the
// cursor is moved and the colours and attributes are set only where they
// differ from the terminal's state, which is kept from one update to the
// next (curses gives the terminal its normal colours back after every
// update, which costs more than the character typed).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "runtime/display.h"
#include "runtime/screen.h"

namespace rt {

// The control strings of the terminal (from terminfo); an empty one is a
// capability the terminal lacks.
struct TerminalCodes {
  std::string clear;  // clears the screen and homes the cursor
  std::string reset;  // every attribute and colour back to normal
  std::string bold, underline, underline_off, reverse;
  std::string hide_cursor, show_cursor;
  std::string margins_off, margins_on;  // around a write to the terminal's last cell
  int colours = 0;                      // 0 none, 8, or 16 and more
  std::array<std::string, 16> fg{}, bg{};
  // Absolute move to a 0-based row and column; relative moves forward and
  // erasing characters (with the current background), where the terminal has them.
  std::function<std::string(int row, int col)> move;
  std::function<std::string(int n)> forward, backward;
  std::function<std::string(int n)> erase;
  // One row down in the same column, one column back, and to the row's
  // first column. A line feed goes down as it is: the terminal backend has
  // the driver pass it untranslated (curses' nonl).
  std::string down_one, back_one, line_start;
  // After a character in the last column the cursor waits there to wrap,
  // and a carriage return ends the wait (terminfo's am and xenl).
  bool wrap_waits = false;
  // Writes the character just written `n` more times, where the terminal
  // can; used only after a one-byte character (a row of "=", blanks in colour).
  std::function<std::string(int n)> repeat;
};

// What a terminal cell's look is made of, in terminal colour numbers (-1:
// the terminal's own).
struct Pen {
  short fg = -1, bg = -1;
  bool bold = false, underline = false, reverse = false;
  bool operator==(const Pen&) const = default;
};

// Right and wrong, and the focus, told by more than colour: cells in the
// `wrong` colour are underlined, the inside of the focused box reversed.
// Both are on where the terminal has no colours; `always` underlines the
// wrong colour where it has them too. `contrast` draws with the
// high-contrast palette: the dim colours of text bright (green, cyan and
// brown as light green, light cyan and yellow), the grounds of those
// colours black.
struct Marks {
  int wrong = -1;  // text-mode colour index; -1: none
  bool always = false;
  bool contrast = false;
};

class ScreenWriter {
 public:
  explicit ScreenWriter(TerminalCodes codes, Marks marks = {});

  // Where the buffer's top left cell stands on a terminal of `rows` x `cols`.
  void place(int top, int left, int rows, int cols);
  // Forgets what the terminal shows: the next update clears it and writes
  // every cell (a repaint, a resize, or someone else wrote to it).
  void invalidate();
  // Appends the bytes that make the terminal show `wanted`, with the
  // cursor at `cursor` (hidden when its row is -1).
  void update(const ScreenBuffer& wanted, CursorPos cursor, std::string& out);
  // The same for what was last given to update(): after invalidate(), all of it.
  void redraw(CursorPos cursor, std::string& out) { update(shown_, cursor, out); }
  // Appends the bytes that leave the terminal with normal attributes and a
  // visible cursor, as a shell expects it.
  void release(std::string& out);

  Pen pen_of(const Cell& cell) const;

 private:
  struct Deferred {
    int row, col;
  };
  void write_span(const ScreenBuffer& wanted, int r, int first, int last, std::string& out);
  void set_pen(const Pen& want, std::string& out);
  void move_to(int row, int col, std::string& out);  // buffer coordinates
  std::string shortest_move(int tr, int tc) const;   // terminal coordinates
  bool along_row(int from, int to, std::string& out) const;
  bool skip_by_writing(const ScreenBuffer& wanted, int row, int col, std::string& out);
  void put_char(int row, int col, char32_t ch, int width, std::string& out);
  int repeat_run(const ScreenBuffer& wanted, int row, int col, int last, std::string& out);
  void set_cursor_visible(bool visible, std::string& out);

  TerminalCodes codes_;
  Marks marks_;
  std::size_t shortest_jump_;  // an absolute move's bytes, at the least
  int top_ = 0, left_ = 0, rows_ = kRows, cols_ = kCols;
  ScreenBuffer shown_;
  bool valid_ = false;
  Pen pen_;
  bool pen_known_ = false;
  int cur_row_ = -1, cur_col_ = -1;  // terminal coordinates; -1: not known
  int cursor_visible_ = -1;          // -1: not known
  std::vector<Deferred> deferred_;
  // The row stamps of the buffer last shown: a row whose stamp is the same
  // again has not changed.
  std::array<std::uint64_t, kRows> seen_{};
  bool seen_valid_ = false;
};

}  // namespace rt
