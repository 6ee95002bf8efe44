// What the run time needs of the world around it, in two parts: a display
// that shows its screens (the terminal, a browser page, the headless rig of
// the tests) and a source of input events that whoever drives the run time
// reads and hands to Runtime::dispatch.
#pragma once

#include "runtime/input.h"
#include "runtime/screen.h"

namespace rt {

struct CursorPos {
  int row = -1;  // -1: no cursor shown
  int col = -1;
};

class Display {
 public:
  virtual ~Display() = default;
  // Shows the buffer (only what changed needs to be written) and the cursor.
  virtual void present(const ScreenBuffer& screen, CursorPos cursor) = 0;
  // The terminal bell, where a tone cannot be sounded.
  virtual void bell() = 0;
};

class EventSource {
 public:
  virtual ~EventSource() = default;
  // Blocks until the next input event. Mouse coordinates are given in
  // buffer cells (0-24, 0-79); a click outside the buffer is not reported.
  virtual InputEvent wait_event() = 0;
};

}  // namespace rt
