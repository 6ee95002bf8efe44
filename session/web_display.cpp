#include "session/web_display.h"

#include "runtime/screen_diff.h"
#include "session/protocol.h"

namespace web {

void WebDisplay::present(const rt::ScreenBuffer& screen, rt::CursorPos cursor) {
  if (whole_) {
    out_.send(encode_screen(screen, cursor.row, cursor.col));
    whole_ = false;
  } else {
    std::vector<rt::CellRun> runs = rt::changed_runs(sent_, screen);
    if (!runs.empty()) out_.send(encode_runs(runs));
    if (cursor.row != cursor_.row || cursor.col != cursor_.col)
      out_.send(encode_cursor(cursor.row, cursor.col));
  }
  sent_ = screen;
  cursor_ = cursor;
}

std::string WebDisplay::whole_screen() const { return encode_screen(sent_, cursor_.row, cursor_.col); }

void WebDisplay::bell() { out_.send(encode_bell()); }

}  // namespace web
