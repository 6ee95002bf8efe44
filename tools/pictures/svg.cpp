#include "tools/pictures/svg.h"

#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "runtime/palette.h"
#include "runtime/text.h"
#include "tools/markup_escape.h"

namespace pictures {
namespace {

// The text-mode palette, as the colour indices of the screen mean it.
std::string colour(int index) { return rt::hex_colour(index).data(); }
std::string ground(int index) { return rt::hex_ground(index).data(); }

constexpr int kWidth = rt::kCols * kCellWidth;
constexpr int kHeight = rt::kRows * kCellHeight;
constexpr int kFontSize = 16;  // a half-width glyph about one cell wide
constexpr int kBaseline = 15;  // from the top of a row
constexpr double kDoubleGap = 2;

// The frame characters the run time draws, as lines from the middle of the
// cell: which way its arms go (-1 left or up, 1 right or down, 2 both ways,
// 0 none) and whether its lines are double. Fonts leave gaps between rows in
// these, so they are drawn instead of written.
struct FrameChar {
  char32_t ch;
  int h, v;
  bool twice;
};
constexpr FrameChar kFrames[] = {
    {U'─', 2, 0, false},  {U'│', 0, 2, false},   {U'┌', 1, 1, false}, {U'┐', -1, 1, false},
    {U'└', 1, -1, false}, {U'┘', -1, -1, false}, {U'═', 2, 0, true},  {U'║', 0, 2, true},
    {U'╔', 1, 1, true},   {U'╗', -1, 1, true},   {U'╚', 1, -1, true}, {U'╝', -1, -1, true},
};

const FrameChar* frame_of(char32_t ch) {
  for (const FrameChar& f : kFrames)
    if (f.ch == ch) return &f;
  return nullptr;
}

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

void line(std::string& d, double x1, double y1, double x2, double y2) {
  d += "M" + num(x1) + " " + num(y1) + "L" + num(x2) + " " + num(y2);
}
void corner(std::string& d, double x1, double y1, double xc, double yc, double x2, double y2) {
  d += "M" + num(x1) + " " + num(y1) + "L" + num(xc) + " " + num(yc) + "L" + num(x2) + " " + num(y2);
}

// Path data for one frame character in the cell at (x, y).
void frame_path(std::string& d, const FrameChar& f, int x, int y) {
  // Half-pixel centres keep one-pixel lines sharp.
  double cx = x + kCellWidth / 2 - 0.5, cy = y + kCellHeight / 2 - 0.5;
  double left = x, right = x + kCellWidth, top = y, bottom = y + kCellHeight;
  std::vector<double> offsets =
      f.twice ? std::vector<double>{-kDoubleGap, kDoubleGap} : std::vector<double>{0};
  if (f.h == 2) {
    for (double o : offsets) line(d, left, cy + o, right, cy + o);
  } else if (f.v == 2) {
    for (double o : offsets) line(d, cx + o, top, cx + o, bottom);
  } else {
    // A corner: the line outside the bend turns at the far offset, the one
    // inside at the near one.
    double hx = f.h > 0 ? right : left, vy = f.v > 0 ? bottom : top;
    for (double o : offsets) corner(d, hx, cy - f.v * o, cx - f.h * o, cy - f.v * o, cx - f.h * o, vy);
  }
}

struct Colours {
  int fg, bg;
};
Colours colours_of(const rt::Cell& c) {
  if (c.attr & rt::kAttrReverse) return {c.bg & 15, c.fg & 15};
  return {c.fg & 15, c.bg & 15};
}

}  // namespace

std::string screen_svg(const rt::ScreenBuffer& screen, const std::string& title) {
  std::string out;
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kWidth) + "\" height=\"" + num(kHeight) +
         "\" viewBox=\"0 0 " + num(kWidth) + " " + num(kHeight) + "\">\n";
  out += "<title>" + tools::markup_escaped(title) + "</title>\n";
  out += "<rect width=\"" + num(kWidth) + "\" height=\"" + num(kHeight) + "\" fill=\"" + colour(0) + "\"/>\n";

  // Backgrounds: one rectangle for each run of a colour other than black.
  for (int r = 0; r < rt::kRows; ++r) {
    for (int c = 0; c < rt::kCols;) {
      int bg = colours_of(screen.at(r, c)).bg, end = c + 1;
      while (end < rt::kCols && colours_of(screen.at(r, end)).bg == bg) ++end;
      if (bg != 0)
        out += "<rect x=\"" + num(c * kCellWidth) + "\" y=\"" + num(r * kCellHeight) + "\" width=\"" +
               num((end - c) * kCellWidth) + "\" height=\"" + num(kCellHeight) + "\" fill=\"" + ground(bg) +
               "\"/>\n";
      c = end;
    }
  }

  // Frames and underlines as one path per colour.
  std::map<int, std::string> lines;
  for (int r = 0; r < rt::kRows; ++r)
    for (int c = 0; c < rt::kCols; ++c) {
      const rt::Cell& cell = screen.at(r, c);
      int fg = colours_of(cell).fg;
      if (const FrameChar* f = frame_of(cell.ch)) frame_path(lines[fg], *f, c * kCellWidth, r * kCellHeight);
      if ((cell.attr & rt::kAttrUnderline) && cell.ch != U' ' && cell.ch != rt::kWideTail) {
        int y = r * kCellHeight + kCellHeight - 2;
        int width = c + 1 < rt::kCols && screen.at(r, c + 1).ch == rt::kWideTail ? 2 : 1;
        line(lines[fg], c * kCellWidth, y + 0.5, (c + width) * kCellWidth, y + 0.5);
      }
    }
  for (const auto& [fg, d] : lines)
    out += "<path d=\"" + d + "\" stroke=\"" + colour(fg) + "\" stroke-width=\"1\" fill=\"none\"/>\n";

  // Text: each character placed at its cell (a wide one centred over its
  // two), grouped by colour and weight. One element per character, as not
  // every renderer places the characters of a list of positions.
  std::map<std::tuple<int, bool>, std::string> texts;  // (fg, bold): elements
  for (int r = 0; r < rt::kRows; ++r)
    for (int c = 0; c < rt::kCols; ++c) {
      const rt::Cell& cell = screen.at(r, c);
      if (cell.ch == U' ' || cell.ch == rt::kWideTail || frame_of(cell.ch)) continue;
      bool wide = rt::char_width(cell.ch) == 2;
      double x = c * kCellWidth + (wide ? (2 * kCellWidth - kFontSize) / 2.0 : 0);
      texts[{colours_of(cell).fg, (cell.attr & rt::kAttrBold) != 0}] +=
          "<text x=\"" + num(x) + "\" y=\"" + num(r * kCellHeight + kBaseline) + "\">" +
          tools::markup_escaped(rt::display_text(cell.ch)) + "</text>\n";
    }
  out +=
      "<g font-family=\"'DejaVu Sans Mono', 'Noto Sans Mono CJK JP', 'Noto Sans CJK JP', monospace\" "
      "font-size=\"" +
      num(kFontSize) + "\">\n";
  for (const auto& [style, elements] : texts) {
    const auto& [fg, bold] = style;
    out += "<g fill=\"" + colour(fg) + "\"" + (bold ? " font-weight=\"bold\"" : "") + ">\n" + elements +
           "</g>\n";
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace pictures
