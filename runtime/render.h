// Draws a form, and the message box over it, into the cell buffer.
#pragma once

#include <string>

#include "runtime/display.h"
#include "runtime/form.h"
#include "runtime/screen.h"

namespace rt {

// Returns where the text cursor stands (row -1 when no text box has the focus).
// With a clip only the cells in it are drawn again, and only the controls
// that touch it (and the focused box, which places the cursor) are drawn.
CursorPos render(Form* form, const std::string* modal_text, ScreenBuffer& out, const Clip* clip = nullptr);

// Whether a click at (row, col) falls on the OK button of the message box.
bool msgbox_ok_hit(const std::string& text, int row, int col);

}  // namespace rt
