// xterm's control strings as terminfo gives them, for driving the screen
// writer without a terminal.
#pragma once

#include <string>

#include "backends/screen_writer.h"

namespace ptytest {

inline rt::TerminalCodes xterm_codes() {
  rt::TerminalCodes c;
  c.clear = "\x1b[H\x1b[2J";
  c.reset = "\x1b(B\x1b[m";
  c.bold = "\x1b[1m";
  c.underline = "\x1b[4m";
  c.underline_off = "\x1b[24m";
  c.reverse = "\x1b[7m";
  c.hide_cursor = "\x1b[?25l";
  c.show_cursor = "\x1b[?12l\x1b[?25h";
  c.margins_off = "\x1b[?7l";
  c.margins_on = "\x1b[?7h";
  c.colours = 256;
  // The first eight colours use codes 30 to 37 and 40 to 47, the other eight 90 to 97 and 100 to
  // 107: colour 3 is "33" as foreground, colour 11 is "93", and "103" as background.
  for (int i = 0; i < 16; ++i) {
    c.fg[i] = i < 8 ? "\x1b[3" + std::to_string(i) + "m" : "\x1b[9" + std::to_string(i - 8) + "m";
    c.bg[i] = i < 8 ? "\x1b[4" + std::to_string(i) + "m" : "\x1b[10" + std::to_string(i - 8) + "m";
  }
  // Rows and columns count from 0 here but from 1 in the sequence: move(2, 9) gives "3;10".
  c.move = [](int row, int col) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
  };
  c.forward = [](int n) { return "\x1b[" + std::to_string(n) + "C"; };
  c.backward = [](int n) { return "\x1b[" + std::to_string(n) + "D"; };
  c.down_one = "\n";
  c.back_one = "\b";
  c.line_start = "\r";
  c.wrap_waits = true;
  // Blanks `n` cells from the cursor on without moving it.
  c.erase = [](int n) { return "\x1b[" + std::to_string(n) + "X"; };
  return c;
}

}  // namespace ptytest
