#include "runtime/render.h"

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/placement.h"
#include "runtime/text.h"

namespace rt {

namespace {

constexpr std::uint8_t kDisabledFore = 8;

struct BoxChars {
  char32_t tl, tr, bl, br, h, v;
};
constexpr BoxChars kSingle{U'┌', U'┐', U'└', U'┘', U'─', U'│'};
constexpr BoxChars kDouble{U'╔', U'╗', U'╚', U'╝', U'═', U'║'};

std::uint8_t col8(int c) { return static_cast<std::uint8_t>(c & 15); }

void box(ScreenBuffer& s, int top, int left, int h, int w, const BoxChars& b, std::uint8_t fg,
         std::uint8_t bg) {
  if (h < 2 || w < 2) return;
  s.put(top, left, b.tl, fg, bg);
  s.put(top, left + w - 1, b.tr, fg, bg);
  s.put(top + h - 1, left, b.bl, fg, bg);
  s.put(top + h - 1, left + w - 1, b.br, fg, bg);
  for (int c = left + 1; c < left + w - 1; ++c) {
    s.put(top, c, b.h, fg, bg);
    s.put(top + h - 1, c, b.h, fg, bg);
  }
  for (int r = top + 1; r < top + h - 1; ++r) {
    s.put(r, left, b.v, fg, bg);
    s.put(r, left + w - 1, b.v, fg, bg);
  }
}

// The caption without "&" marks, and the position (in characters) of the
// access-key letter, or npos.
std::u32string strip_access(const std::string& caption, std::size_t& key_at) {
  std::u32string in = utf8_decode(caption), out;
  key_at = std::u32string::npos;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == U'&' && i + 1 < in.size()) {
      if (key_at == std::u32string::npos) key_at = out.size();
      continue;
    }
    out.push_back(in[i]);
  }
  return out;
}

int width_of(std::u32string_view s) {
  int w = 0;
  for (char32_t c : s) w += char_width(c);
  return w;
}

// Writes `s` aligned within [left, left + width) on `row`.
void aligned(ScreenBuffer& out, int row, int left, int width, std::u32string_view s, Align align,
             std::uint8_t fg, std::uint8_t bg, std::size_t key_at = std::u32string::npos,
             std::uint8_t attr = kAttrNone) {
  int w = width_of(s);
  int col = left;
  if (w < width) col += align == Align::Right ? width - w : align == Align::Centre ? (width - w) / 2 : 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    int cw = char_width(s[i]);
    if (cw == 0) continue;
    if (col + cw > left + width) break;
    out.put(row, col, s[i], fg, bg, i == key_at ? (attr | kAttrUnderline) : attr);
    col += cw;
  }
}

void draw_label(ScreenBuffer& out, const Control& c, int top, int left) {
  std::uint8_t fg = c.enabled ? col8(c.fore) : kDisabledFore, bg = col8(c.back);
  std::u32string s = utf8_decode(c.caption);
  if (c.border == Border::None) {
    aligned(out, top, left, c.width, s, c.align, fg, bg);
    return;
  }
  for (int r = top; r < top + c.height; ++r) out.fill(r, left, c.width, fg, bg);
  box(out, top, left, c.height, c.width, c.border == Border::Double ? kDouble : kSingle, fg, bg);
  aligned(out, top + c.height / 2, left + 1, c.width - 2, s, c.align, fg, bg);
}

// Where a text box's shown text starts. A box without the focus shows its
// text from the start, so a pupil sees what was typed; the focused one
// scrolls only as far as it must for the text before the cursor to fit, and
// so scrolls back as soon as the text gets shorter.
std::size_t text_scroll(std::u32string_view s, std::size_t cursor, int inner_w, bool focused) {
  if (!focused) return 0;
  // Back from the cursor as far as the box's width goes (once over the
  // text: a long one is typed a character at a time).
  std::size_t scroll = std::min(cursor, s.size());
  for (int w = 0; scroll > 0 && w + char_width(s[scroll - 1]) <= inner_w; --scroll)
    w += char_width(s[scroll - 1]);
  return scroll;
}

CursorPos draw_textbox(ScreenBuffer& out, Control& c, int top, int left, bool focused) {
  std::uint8_t fg = c.enabled ? col8(c.fore) : kDisabledFore, bg = col8(c.back);
  int inner_left = left, inner_w = c.width, row = top;
  if (c.border != Border::None && c.height >= 3) {
    box(out, top, left, c.height, c.width, c.border == Border::Double ? kDouble : kSingle, fg, bg);
    inner_left = left + 1;
    inner_w = c.width - 2;
    row = top + c.height / 2;
  }
  const std::uint8_t attr = focused ? kAttrFocus : kAttrNone;
  out.fill(row, inner_left, inner_w, fg, bg, attr);
  std::u32string s = utf8_decode(c.text);
  c.cursor = std::min(c.cursor, s.size());
  // A left box too narrow for its full-width text shows it in half width,
  // so that "－１２" in a three-column box still reads as the number it is.
  if (!focused && width_of(s) > inner_w) s = narrowed(s);
  int col = inner_left;
  CursorPos cur{row, inner_left};
  for (std::size_t i = text_scroll(s, c.cursor, inner_w, focused); i <= s.size(); ++i) {
    if (i == c.cursor) cur = CursorPos{row, col};
    if (i == s.size()) break;
    int cw = char_width(s[i]);
    if (col + cw > inner_left + inner_w) break;
    out.put(row, col, s[i], fg, bg, attr);
    col += cw;
  }
  if (!focused) return CursorPos{};
  cur.col = std::min(cur.col, inner_left + inner_w - 1);
  return cur;
}

void draw_button(ScreenBuffer& out, const Control& c, int top, int left, bool focused) {
  std::uint8_t fg = c.enabled ? col8(c.fore) : kDisabledFore, bg = col8(c.back);
  std::size_t key_at;
  std::u32string s = strip_access(c.caption, key_at);
  for (int r = top; r < top + c.height; ++r) out.fill(r, left, c.width, fg, bg);
  if (c.height >= 3) {
    box(out, top, left, c.height, c.width, focused ? kDouble : kSingle, fg, bg);
    int row = top + c.height / 2;
    if (focused) out.fill(row, left + 1, c.width - 2, bg, fg);
    aligned(out, row, left + 1, c.width - 2, s, Align::Centre, focused ? bg : fg, focused ? fg : bg, key_at);
  } else {
    aligned(out, top, left, c.width, s, Align::Centre, fg, bg, key_at, focused ? kAttrReverse : kAttrNone);
  }
}

struct MsgboxGeometry {
  int top, left, height, width, ok_row, ok_left, ok_width;
  std::vector<std::u32string> lines;
};

// The cells of the widest line a message box holds; a longer text goes on
// as many lines as it needs (a message from outside the forms can be long).
constexpr int kMsgboxLineCells = kCols - 12;

std::vector<std::u32string> msgbox_lines(const std::string& text) {
  std::vector<std::u32string> lines(1);
  int width = 0;
  for (char32_t c : utf8_decode(text)) {
    int w = char_width(c);
    if (width + w > kMsgboxLineCells) {
      lines.emplace_back();
      width = 0;
    }
    lines.back().push_back(c);
    width += w;
  }
  return lines;
}

MsgboxGeometry msgbox_geometry(const std::string& text) {
  MsgboxGeometry g{};
  g.lines = msgbox_lines(text);
  int widest = 0;
  for (const std::u32string& line : g.lines) widest = std::max(widest, text_width(utf8_encode(line)));
  int w = std::clamp(widest + 8, 24, kCols - 4);
  g.height = 6 + static_cast<int>(g.lines.size());
  g.width = w;
  g.top = (kRows - g.height) / 2;
  g.left = (kCols - w) / 2;
  g.ok_width = 8;
  g.ok_row = g.top + 3 + static_cast<int>(g.lines.size());
  g.ok_left = g.left + (w - g.ok_width) / 2;
  return g;
}

void draw_msgbox(ScreenBuffer& out, const std::string& text) {
  MsgboxGeometry g = msgbox_geometry(text);
  constexpr std::uint8_t fg = 0, bg = 7;
  for (int r = g.top; r < g.top + g.height; ++r) out.fill(r, g.left, g.width, fg, bg);
  box(out, g.top, g.left, g.height, g.width, kDouble, fg, bg);
  for (std::size_t i = 0; i < g.lines.size(); ++i)
    aligned(out, g.top + 2 + static_cast<int>(i), g.left + 1, g.width - 2, g.lines[i], Align::Centre, fg, bg);
  out.fill(g.ok_row, g.ok_left, g.ok_width, bg, fg);
  // No letter underlined: only Enter, Space, Esc and a click dismiss the box.
  aligned(out, g.ok_row, g.ok_left, g.ok_width, U"OK", Align::Centre, bg, fg);
}

}  // namespace

bool msgbox_ok_hit(const std::string& text, int row, int col) {
  MsgboxGeometry g = msgbox_geometry(text);
  return row == g.ok_row && col >= g.ok_left && col < g.ok_left + g.ok_width;
}

CursorPos render(Form* form, const std::string* modal_text, ScreenBuffer& out, const Clip* clip) {
  out.set_clip(clip);
  CursorPos cursor;
  if (!form) out.clear();
  if (form) {
    const FormSpec& spec = form->spec();
    std::uint8_t fg = col8(spec.fore), bg = col8(spec.back);
    out.clear(fg, bg);
    int top = spec.top, left = spec.left;
    int h = std::min(spec.height, kRows - top), w = std::min(spec.width + 2, kCols - left);
    // The frame and title, unless the clip leaves them out (as a key in a box does).
    bool frame = !clip || clip->touches(top, left, 1, w) || clip->touches(top + h - 1, left, 1, w) ||
                 clip->touches(top, left, h, 1) || clip->touches(top, left + w - 1, h, 1);
    if (frame) {
      box(out, top, left, h, w, spec.frame == Frame::Double ? kDouble : kSingle, fg, bg);
      std::u32string title = U" " + utf8_decode(form->caption) + U" ";
      aligned(out, top, left + 1, w - 2, title, Align::Centre, fg, bg);
    }
    Control* focused = form->focused();
    const CellPos origin = frame_origin(spec);
    for (Control& c : form->controls) {
      if (!c.visible) continue;
      int r = origin.row + c.top, col = origin.col + c.left;
      if (clip && &c != focused && !clip->touches(r, col, c.height, c.width)) continue;
      switch (c.kind) {
        case ControlKind::Label:
          draw_label(out, c, r, col);
          break;
        case ControlKind::TextBox: {
          CursorPos p = draw_textbox(out, c, r, col, &c == focused);
          if (&c == focused) cursor = p;
          break;
        }
        case ControlKind::CommandButton:
          draw_button(out, c, r, col, &c == focused);
          break;
      }
    }
  }
  if (modal_text) {
    draw_msgbox(out, *modal_text);
    cursor = CursorPos{};
  }
  out.set_clip(nullptr);
  return cursor;
}

}  // namespace rt
