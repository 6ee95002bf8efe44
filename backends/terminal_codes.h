// The control strings of the terminal curses was set up for, as the screen
// writer uses them.
#pragma once

#include <string>

#include "backends/screen_writer.h"

namespace rt {

// Reads terminfo for the current terminal (after newterm). Moves, relative
// moves and erasing in the common ANSI form are formatted directly; any
// other form goes through tiparm.
TerminalCodes terminal_codes();

// The terminfo capability `name` with two parameters, as tputs spells it out
// (padding as delay characters, never "$<5>" as text); empty when the
// terminal lacks it.
std::string terminfo_string(const char* name, int a, int b);

}  // namespace rt
