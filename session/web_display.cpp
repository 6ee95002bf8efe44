#include "session/web_display.h"

#include "runtime/screen_diff.h"
#include "session/protocol.h"

namespace web {

void WebDisplay::present(const rt::ScreenBuffer& screen, rt::CursorPos cursor) {
  if (whole_) {
    out_.send(encode_screen(screen, cursor.row, cursor.col));
    whole_ = false;
    sent_ = screen;
    for (int r = 0; r < rt::kRows; ++r) stamps_[r] = screen.row_stamp(r);
  } else {
    // A row whose stamp was seen is as sent: only the rows drawn since are
    // compared and copied, not the whole screen at every key.
    RunsEncoder runs;
    for (int r = 0; r < rt::kRows; ++r) {
      std::uint64_t stamp = screen.row_stamp(r);
      if (stamp == stamps_[r]) continue;
      stamps_[r] = stamp;
      if (sent_.same_row(screen, r)) continue;
      rt::changed_spans(sent_, screen, r, [&](int first, int last) {
        runs.add(r, first, &screen.at(r, first), last - first + 1);
      });
      sent_.copy_row(screen, r);
    }
    if (!runs.empty()) out_.send(runs.take());
    if (cursor.row != cursor_.row || cursor.col != cursor_.col)
      out_.send(encode_cursor(cursor.row, cursor.col));
  }
  cursor_ = cursor;
}

std::string WebDisplay::whole_screen() const { return encode_screen(sent_, cursor_.row, cursor_.col); }

void WebDisplay::bell() { out_.send(encode_bell()); }

}  // namespace web
