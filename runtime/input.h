// Input events: what the terminal decoder produces and the run time consumes.
#pragma once

#include <cstdint>
#include <string>

namespace rt {

enum class Key : std::uint8_t {
  None,
  Char,   // a printable character in `ch` (ASCII, full-width, katakana, ...)
  Paste,  // bracketed paste: printable text in `text`, never acted on as keys
  Tab,
  BackTab,    // Shift-Tab
  Enter,      // CR or LF
  Backspace,  // 8 or 127
  Delete,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  Escape,      // a lone ESC (after the escape delay)
  Alt,         // Alt+character (ESC then the character): `ch` holds it
  Mouse,       // a mouse report: `row`, `col` (0-based), `button`, `press`
  Interrupt,   // Ctrl+C
  Resize,      // the terminal changed size
  Redraw,      // Ctrl+L: the whole screen is to be painted again
  Suspend,     // Ctrl+Z: the terminal's program stops, as on a job-control shell's SIGTSTP
  EndOfInput,  // the input is closed, or the program is told to stop
};

struct InputEvent {
  Key key = Key::None;
  char32_t ch = 0;   // Char, Alt
  std::string text;  // Paste (UTF-8)
  int row = 0;       // Mouse: screen cell, 0-based
  int col = 0;
  int button = 0;      // Mouse: 0 left, 1 middle, 2 right, 64/65 wheel
  bool press = false;  // Mouse: true on press, false on release

  static InputEvent of(Key k) {
    InputEvent e;
    e.key = k;
    return e;
  }
  static InputEvent character(char32_t c) {
    InputEvent e = of(Key::Char);
    e.ch = c;
    return e;
  }
  static InputEvent alt(char32_t c) {
    InputEvent e = of(Key::Alt);
    e.ch = c;
    return e;
  }
  static InputEvent click(int row, int col) {
    InputEvent e = of(Key::Mouse);
    e.row = row;
    e.col = col;
    e.press = true;
    return e;
  }
  static InputEvent paste(std::string s) {
    InputEvent e = of(Key::Paste);
    e.text = std::move(s);
    return e;
  }
};

}  // namespace rt
