// A run-time key event as a keyboard gives it to the page in a browser tab.
#pragma once

#include "runtime/input.h"
#include "tests/support/chromium.h"

namespace pupil_page {

// Tab, Shift-Tab, Enter, Alt+letter and typed characters; false for others.
bool press(cdp::Tab& tab, const rt::InputEvent& e);

}  // namespace pupil_page
