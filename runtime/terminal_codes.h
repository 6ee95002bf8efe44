// The control strings of the terminal curses was set up for, as the screen
// writer uses them.
#pragma once

#include "runtime/screen_writer.h"

namespace rt {

// Reads terminfo for the current terminal (after newterm). Moves, relative
// moves and erasing in the common ANSI form are formatted directly; any
// other form goes through tiparm.
TerminalCodes terminal_codes();

}  // namespace rt
