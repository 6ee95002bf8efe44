// What the run time needs of a screen and keyboard: the terminal, or the
// headless backend of the tests.
#pragma once

#include "runtime/input.h"
#include "runtime/screen.h"

namespace rt {

struct CursorPos {
  int row = -1;  // -1: no cursor shown
  int col = -1;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the buffer (only what changed needs to be written) and the cursor.
  virtual void present(const ScreenBuffer& screen, CursorPos cursor) = 0;
  // Blocks until the next input event. Mouse coordinates are given in
  // buffer cells (0-24, 0-79); a click outside the buffer is not reported.
  virtual InputEvent wait_event() = 0;
  // The terminal bell, where a tone cannot be sounded.
  virtual void bell() = 0;
};

}  // namespace rt
