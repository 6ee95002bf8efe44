// The page as the run time's display: each present() sends the cells that
// changed since the last one (the whole screen the first time and when the
// page asks for it) and the cursor when it moved.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/display.h"
#include "runtime/screen.h"
#include "session/outbox.h"

namespace web {

class WebDisplay : public rt::Display {
 public:
  explicit WebDisplay(Outbox& out) : out_(out) {}
  void present(const rt::ScreenBuffer& screen, rt::CursorPos cursor) override;
  void bell() override;
  // The next present() sends the whole screen.
  void repaint() { whole_ = true; }
  // The screen as last sent, whole: what a second viewer starts from.
  std::string whole_screen() const;

 private:
  Outbox& out_;
  rt::ScreenBuffer sent_;
  // The stamp of each row of the screen as last sent.
  std::array<std::uint64_t, rt::kRows> stamps_{};
  rt::CursorPos cursor_{-2, -2};
  bool whole_ = true;
};

}  // namespace web
