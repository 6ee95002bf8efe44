// The screen writer on its own: the bytes it writes for a change, given
// xterm's control strings.
#include "backends/screen_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <clocale>
#include <cwchar>
#include <string>
#include <vector>

#include "drill/glyphs.h"
#include "drill/palette.h"
#include "runtime/text.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/xterm_codes.h"

namespace {

using rt::CursorPos;
using rt::ScreenBuffer;

// Character widths as the program sees them, in UTF-8.
const bool kUtf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;

// A writer that has shown `first` once; what it writes to go to `next`.
struct Shown {
  rt::ScreenWriter writer{ptytest::xterm_codes()};
  std::string first_bytes;
  Shown(const ScreenBuffer& first, CursorPos cursor) {
    EXPECT_TRUE(kUtf8);
    writer.update(first, cursor, first_bytes);
  }
  std::string to(const ScreenBuffer& next, CursorPos cursor) {
    std::string out;
    writer.update(next, cursor, out);
    return out;
  }
};

ScreenBuffer with_text(int row, int col, const std::string& text, int fg = 7, int bg = 0) {
  ScreenBuffer s;
  s.text(row, col, text, static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg));
  return s;
}

TEST(ScreenWriter, WritesOnlyWhatChangedWithTheFewestMovesAndColours) {
  // The first update leaves the pen white on black (the blanks after the
  // digit) and the cursor after the digit.
  ScreenBuffer digit = with_text(3, 10, "5", 6);
  ScreenBuffer far = digit;
  far.text(3, 40, "7", 6, 0);
  struct Case {
    const char* what;
    ScreenBuffer after;
    CursorPos cursor;
    std::string bytes;
  };
  const Case cases[] = {
      {"nothing changed", digit, {3, 11}, ""},
      // Brown again, then the digit where the cursor stands.
      {"a digit at the cursor", with_text(3, 10, "56", 6), {3, 12}, "\x1b[33m6"},
      // A later cell on the same row: a relative move, and back.
      {"a cell further on the row", far, {3, 11}, "\x1b[33m\x1b[29C7\x1b[30D"},
      // Only the foreground changes: one step back to the digit.
      {"a colour change", with_text(3, 10, "5", 12), {3, 11}, "\x1b[91m\b5"},
      // The digit goes (a step back to blank it), and one comes two rows
      // down: line feeds, then along the row.
      {"two rows down", with_text(5, 12, "8", 6), {5, 13}, "\b \x1b[33m\n\n\x1b[1C8"},
  };
  for (const Case& c : cases) {
    Shown shown(digit, CursorPos{3, 11});
    EXPECT_EQ(shown.to(c.after, c.cursor), c.bytes) << c.what;
  }
  // Typing on: the pen is brown already, the cursor in place: one byte a digit.
  Shown typing(digit, CursorPos{3, 11});
  typing.to(with_text(3, 10, "56", 6), CursorPos{3, 12});
  EXPECT_EQ(typing.to(with_text(3, 10, "567", 6), CursorPos{3, 13}), "7");
}

TEST(ScreenWriter, RepaintClearsAndWritesEverythingErasingLongBlankRuns) {
  ScreenBuffer s = with_text(0, 0, "abc");
  s.text(0, 60, "xyz", 7, 0);
  Shown shown(s, CursorPos{});
  EXPECT_EQ(shown.first_bytes.rfind("\x1b(B\x1b[m\x1b[H\x1b[2J", 0), 0u)
      << ptytest::visible(shown.first_bytes);
  shown.writer.invalidate();
  std::string again = shown.to(s, CursorPos{});
  EXPECT_EQ(again, shown.first_bytes) << "a repaint is the first screen again";
  // The 57 blanks between "abc" and "xyz" are erased, not written.
  EXPECT_NE(again.find("abc\x1b[57X"), std::string::npos) << ptytest::visible(again);
  EXPECT_LT(again.size(), 1200u) << ptytest::visible(again);
}

TEST(ScreenWriter, UncertainWidthIsWrittenLastAndTheCursorPlacedAnewAfterIt) {
  drill::register_glyphs();
  ScreenBuffer before;
  ScreenBuffer after;
  after.text(5, 10, rt::expand_glyphs("a<EBA0>b"), 7, 0);
  Shown shown(before, CursorPos{});
  std::string out = shown.to(after, CursorPos{5, 20});
  // "a", two blanks where the glyph goes, "b"; then "²" at its cell; then
  // the cursor by an absolute move.
  std::size_t sq = out.find("²");
  ASSERT_NE(sq, std::string::npos) << ptytest::visible(out);
  EXPECT_LT(out.find('b'), sq) << ptytest::visible(out);
  EXPECT_EQ(out.substr(sq - 7, 7), "\x1b[6;12H") << ptytest::visible(out);
  EXPECT_EQ(out.substr(sq + 2), "\x1b[6;21H\x1b[?12l\x1b[?25h") << ptytest::visible(out);
}

TEST(ScreenWriter, TheTerminalsLastCellIsWrittenWithMarginsOff) {
  ScreenBuffer after;
  after.put(rt::kRows - 1, rt::kCols - 1, U'┘', 7, 0);
  Shown shown(ScreenBuffer(), CursorPos{});
  std::string out = shown.to(after, CursorPos{});
  EXPECT_NE(out.find("\x1b[?7l┘\x1b[?7h"), std::string::npos) << ptytest::visible(out);
  // A character of uncertain width there too.
  ScreenBuffer sq;
  sq.put(rt::kRows - 1, rt::kCols - 1, U'²', 7, 0);
  std::string out_sq = shown.to(sq, CursorPos{});
  EXPECT_NE(out_sq.find("\x1b[?7l²\x1b[?7h"), std::string::npos) << ptytest::visible(out_sq);
  // On a larger terminal that cell is not the corner.
  rt::ScreenWriter centred(ptytest::xterm_codes());
  centred.place(2, 5, 30, 90);
  std::string first;
  centred.update(ScreenBuffer(), CursorPos{}, first);
  std::string out2;
  centred.update(after, CursorPos{}, out2);
  // The last blank row left the cursor at its start: a relative move is shorter.
  EXPECT_EQ(out2, "\x1b[79C┘") << ptytest::visible(out2);
}

// A terminal with back-colour erase, as xterm, tmux and the Linux console
// are, reduced to what matters here: where the cursor is, each cell's
// character and background, and what becomes of a wide character written
// over by half (its other half is cleared in the terminal's default colours).
class BceTerminal {
 public:
  struct Cell {
    char32_t ch = U' ';
    int bg = -1;  // -1: the terminal's default
    bool tail = false;
  };
  void feed(const std::string& bytes) {
    std::u32string s = rt::utf8_decode(bytes);
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == 0x1b && i + 1 < s.size() && s[i + 1] == U'(') {
        i += 2;  // a character set
      } else if (s[i] == 0x1b && i + 1 < s.size() && s[i + 1] == U'[') {
        std::string params;
        for (i += 2; i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7e); ++i) params += static_cast<char>(s[i]);
        if (i < s.size()) csi(params, static_cast<char>(s[i]));
      } else if (s[i] == U'\b') {
        col_ = std::max(col_ - 1, 0);
      } else if (s[i] == U'\r') {
        col_ = 0;
      } else if (s[i] == U'\n') {
        row_ = std::min(row_ + 1, rt::kRows - 1);
      } else {
        put(s[i]);
      }
    }
  }
  const Cell& at(int r, int c) const { return cells_[r][c]; }

 private:
  std::vector<int> numbers(const std::string& params) {
    std::vector<int> out;
    std::string n;
    for (char ch : params + ";")
      if (ch == ';') {
        out.push_back(n.empty() ? 0 : std::stoi(n));
        n.clear();
      } else if (std::isdigit(static_cast<unsigned char>(ch))) {
        n += ch;
      }
    return out;
  }
  void csi(const std::string& params, char final) {
    if (!params.empty() && params[0] == '?') return;  // modes
    std::vector<int> n = numbers(params);
    int first = n.empty() ? 0 : n[0];
    switch (final) {
      case 'H':
        row_ = std::max(first, 1) - 1;
        col_ = std::max(n.size() > 1 ? n[1] : 1, 1) - 1;
        break;
      case 'C':
        col_ += std::max(first, 1);
        break;
      case 'D':
        col_ = std::max(col_ - std::max(first, 1), 0);
        break;
      case 'J':
        for (auto& r : cells_) r.fill(Cell{U' ', bg_});
        break;
      case 'X':
        for (int c = col_; c < col_ + std::max(first, 1) && c < rt::kCols; ++c)
          cells_[row_][c] = Cell{U' ', bg_};
        break;
      case 'm':
        for (int v : n)
          if (v == 0 || v == 49)
            bg_ = -1;
          else if (v >= 40 && v <= 47)
            bg_ = v - 40;
          else if (v >= 100 && v <= 107)
            bg_ = v - 100 + 8;
        break;
    }
  }
  void clear_half(int c) {
    if (c >= 0 && c < rt::kCols) cells_[row_][c] = Cell{};
  }
  void put(char32_t ch) {
    int w = ::wcwidth(static_cast<wchar_t>(ch)) == 2 ? 2 : 1;
    for (int c = col_; c < col_ + w && c < rt::kCols; ++c) {
      // Written over by half, a wide character loses its other half.
      if (cells_[row_][c].tail) clear_half(c - 1);
      if (c + 1 < rt::kCols && cells_[row_][c + 1].tail && !(w == 2 && c == col_)) clear_half(c + 1);
    }
    cells_[row_][col_] = Cell{ch, bg_};
    if (w == 2 && col_ + 1 < rt::kCols) cells_[row_][col_ + 1] = Cell{U' ', bg_, true};
    col_ += w;
  }
  std::array<std::array<Cell, rt::kCols>, rt::kRows> cells_{};
  int row_ = 0, col_ = 0, bg_ = -1;
};

TEST(ScreenWriter, AnEraseNeverSplitsAWideCharacterTheTerminalShows) {
  // A wide character where the next screen has a run of blanks in another
  // background ending at its left half, and a frame over its right half
  // (終了 on the menu where a drill's frame stood).
  // Colours 0, 2 and 7 have the same numbers in the terminal.
  struct Case {
    const char* what;
    int wide_col;  // where the wide character stood
  };
  const Case cases[] = {
      {"a long run ends at its left half", 30},
      {"a run just long enough to erase", 5},
      {"a run too short to erase", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenBuffer before;
    before.fill(5, 0, rt::kCols, 0, 7);
    before.text(5, c.wide_col, "了", 0, 7);
    ScreenBuffer after;
    after.fill(5, 0, rt::kCols, 7, 2);
    after.put(5, c.wide_col + 1, U'└', 7, 2);
    Shown shown(before, CursorPos{});
    BceTerminal term;
    term.feed(shown.first_bytes);
    ASSERT_EQ(term.at(5, c.wide_col).ch, U'了');
    std::string out = shown.to(after, CursorPos{});
    term.feed(out);
    for (int col = 0; col < rt::kCols; ++col)
      EXPECT_EQ(term.at(5, col).bg, 2) << "column " << col << ": " << ptytest::visible(out);
    EXPECT_EQ(term.at(5, c.wide_col + 1).ch, U'└');
  }
}

TEST(ScreenWriter, TheHighContrastPaletteBrightensTheDimTextAndDarkensItsGround) {
  rt::ScreenWriter plain(ptytest::xterm_codes());
  rt::ScreenWriter contrast(ptytest::xterm_codes(), rt::Marks{12, false, true});
  struct Case {
    rt::Cell cell;
    rt::Pen plain, contrast;
  };
  const Case cases[] = {
      {{U'第', 2, 6}, {2, 3}, {10, 0}},  // the question count: green on brown
      {{U'レ', 6, 3}, {3, 6}, {11, 0}},  // the level: brown on cyan, now yellow
      {{U'検', 3, 6}, {6, 3}, {14, 0}},  // the check's title: cyan on brown
      {{U'５', 6, 0}, {3, 0}, {11, 0}},  // a box being typed into
      {{U'１', 7, 0}, {7, 0}, {7, 0}},   // text as it was
      {{U'０', 12, 0}, {9, 0}, {9, 0}},  // a wrong coefficient
      {{U'O', 7, 0, rt::kAttrReverse}, {7, 0, false, false, true}, {7, 0, false, false, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plain.pen_of(c.cell), c.plain) << rt::utf8_encode(c.cell.ch);
    EXPECT_EQ(contrast.pen_of(c.cell), c.contrast) << rt::utf8_encode(c.cell.ch);
  }
}

TEST(ScreenWriter, RunsOfOneCharacterAreRepeatedWhereTheTerminalCan) {
  rt::TerminalCodes with_rep = ptytest::xterm_codes();
  with_rep.repeat = [](int n) { return "\x1b[" + std::to_string(n) + "b"; };
  rt::TerminalCodes no_wait = with_rep;  // after the last column, the cursor may be anywhere
  no_wait.wrap_waits = false;
  ScreenBuffer frame = with_text(3, 10, "┌────────────────────┐");
  frame.text(6, 0, std::string(rt::kCols, '='), 7, 0);
  frame.text(8, 0, "ab", 0, 7);
  frame.fill(8, 2, 30, 0, 7);
  frame.text(8, 32, "cd", 0, 7);
  struct Case {
    const char* what;
    const rt::TerminalCodes codes;
    std::vector<std::string> found, not_found;
  };
  std::string plain_h;
  for (int i = 0; i < 20; ++i) plain_h += "─";
  const Case cases[] = {
      {"with rep: the frame's line written out (a multi-byte character is never repeated), "
       "one-byte runs repeated",
       with_rep,
       {"\x1b[4;11H┌" + plain_h + "┐",
        // Short of the last two columns, which are written out; the row
        // reached by line feeds from the row the frame left the cursor on.
        "\n\n\n\r=\x1b[77b==",
        // Blanks in colour between text: one and its repeat, shorter than
        // erasing and moving on. The "=" row ended in the last column, where
        // the cursor waits: a carriage return, then line feeds.
        "\x1b[30;47m\r\n\nab \x1b[29bcd"},
       {"─\x1b[", "┐\x1b["}},
      {"where the cursor need not wait at the last column: placed anew after it",
       no_wait,
       {"\x1b[77b==\x1b[30;47m\x1b[9;1Hab \x1b[29bcd"},
       {"==\r", "==\x1b[30;47m\r"}},
      {"without rep: written out",
       ptytest::xterm_codes(),
       {"┌" + plain_h + "┐", "\x1b[30;47m\r\n\nab\x1b[30X"},
       {"b┐", "\x1b[77b"}},
  };
  for (const Case& c : cases) {
    rt::ScreenWriter writer(c.codes);
    std::string first;
    writer.update(ScreenBuffer(), CursorPos{}, first);
    std::string out;
    writer.update(frame, CursorPos{}, out);
    for (const std::string& f : c.found)
      EXPECT_NE(out.find(f), std::string::npos) << c.what << ": " << ptytest::visible(f) << " in\n"
                                                << ptytest::visible(out);
    for (const std::string& f : c.not_found)
      EXPECT_EQ(out.find(f), std::string::npos) << c.what << ": " << ptytest::visible(f) << " in\n"
                                                << ptytest::visible(out);
    // The whole screen again, after a repaint: the same bytes.
    writer.invalidate();
    std::string again;
    writer.update(frame, CursorPos{}, again);
    writer.invalidate();
    std::string twice;
    writer.update(frame, CursorPos{}, twice);
    EXPECT_EQ(again, twice) << c.what;
  }
}

TEST(ScreenWriter, PensFollowTheTerminalsColours) {
  rt::TerminalCodes mono = ptytest::xterm_codes();
  mono.colours = 0;
  rt::TerminalCodes eight = ptytest::xterm_codes();
  eight.colours = 8;
  struct Case {
    const rt::TerminalCodes* codes;
    rt::Cell cell;
    rt::Pen pen;
  };
  const rt::TerminalCodes xterm = ptytest::xterm_codes();
  const Case cases[] = {
      {&xterm, {U'a', 7, 0}, {7, 0, false, false, false}},
      {&xterm, {U'a', 12, 0}, {9, 0, false, false, false}},  // light red: bright red
      {&xterm, {U'a', 6, 3}, {3, 6, false, false, false}},   // brown on cyan
      {&eight, {U'a', 12, 0}, {1, 0, true, false, false}},   // bright as bold
      {&mono, {U'a', 0, 7}, {-1, -1, false, false, true}},   // light background: reverse
      {&mono, {U'a', 15, 0}, {-1, -1, true, false, false}},
      {&xterm, {U'a', 7, 0, rt::kAttrUnderline}, {7, 0, false, true, false}},
  };
  for (const Case& c : cases) {
    rt::ScreenWriter w(*c.codes);
    EXPECT_EQ(w.pen_of(c.cell), c.pen) << "fg " << int(c.cell.fg) << " bg " << int(c.cell.bg);
  }
}

// Without colours, each label of the drill screens shows as a look of its
// own (two of them are brown and cyan either way round, equally light),
// unlike text and a wrong coefficient. (A right coefficient reads as text:
// the wrong ones are the marked ones.)
TEST(ScreenWriter, WithoutColoursEachPairOfTheDrillsLooksItsOwn) {
  namespace pal = drill::palette;
  rt::TerminalCodes mono = ptytest::xterm_codes();
  mono.colours = 0;
  rt::ScreenWriter w(mono, rt::Marks{pal::kWrong});
  struct Pair {
    const char* what;
    int fg, bg;
  };
  const Pair pairs[] = {
      {"text", pal::kNormal, pal::kBlack},
      {"the level label", pal::kLevelText, pal::kLevelBack},
      {"the question label", pal::kQuestionText, pal::kQuestionBack},
      {"the check's title", pal::kCheckTitleText, pal::kCheckTitleBack},
      {"a wrong coefficient", pal::kWrong, pal::kBlack},
  };
  for (std::size_t i = 0; i < std::size(pairs); ++i)
    for (std::size_t j = i + 1; j < std::size(pairs); ++j) {
      rt::Cell a{U'5', static_cast<std::uint8_t>(pairs[i].fg), static_cast<std::uint8_t>(pairs[i].bg)};
      rt::Cell b{U'5', static_cast<std::uint8_t>(pairs[j].fg), static_cast<std::uint8_t>(pairs[j].bg)};
      EXPECT_NE(w.pen_of(a), w.pen_of(b)) << pairs[i].what << " and " << pairs[j].what;
    }
}

}  // namespace
