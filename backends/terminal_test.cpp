// The terminal backend on its own, in a pseudo-terminal under libvterm: a
// forked child drives it with buffers made here.
#include "backends/terminal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <clocale>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "drill/glyphs.h"
#include "runtime/text.h"
#include "tests/support/pty_terminal.h"

namespace {

using ptytest::ansi_of_dos;
using ptytest::CellInfo;
using ptytest::PtyTerminal;
using rt::CursorPos;
using rt::InputEvent;
using rt::Key;
using rt::ScreenBuffer;
using std::chrono::milliseconds;

// The longest a wait below may take: it bounds a hang in the child and is no fixed delay.
constexpr milliseconds kWait{3000};

// A small program on the backend: row 0 says "ready", typed characters go
// to row 5 from column 10 with the cursor after them, every event is named
// on row 1, a click puts "M<row>,<col>" on row 2, a paste "P<text>" on row 3,
// Alt+G rings the bell.
// Ctrl+C ends it with 5, Alt+Q with 6, the end of input with 0.
int echo_program() {
  // Set before the backend is made: curses takes the character encoding from the process locale.
  std::setlocale(LC_ALL, "");
  rt::TerminalBackend term;
  ScreenBuffer screen;
  screen.text(0, 0, "ready", 7, 0);
  screen.text(24, 0, "bottom-left", 7, 0);
  screen.text(24, 68, "bottom-right", 7, 0);
  int col = 10;
  CursorPos cursor{5, col};
  term.present(screen, cursor);
  // The count starts at 0 and goes up for every kind of event, so a test can tell one event from
  // the next: a first click gives "mouse 0", its release "mouse 1".
  for (int events = 0;; ++events) {
    InputEvent ev = term.wait_event();
    std::string name;
    switch (ev.key) {
      case Key::Char:
        col += screen.put(5, col, ev.ch, 7, 0);
        cursor = {5, col};
        name = "char";
        break;
      case Key::Mouse:
        if (ev.press)
          screen.text(2, 0, "M" + std::to_string(ev.row) + "," + std::to_string(ev.col) + "   ", 7, 0);
        name = "mouse";
        break;
      case Key::Paste:
        screen.text(3, 0, "P" + ev.text, 7, 0);
        name = "paste";
        break;
      case Key::Resize:
        name = "resize";
        break;
      case Key::Interrupt:
        // Returning destroys the backend, so the terminal is put back before the child exits; the
        // code tells which way out was taken.
        return 5;
      case Key::Alt:
        if (ev.ch == U'q') return 6;
        if (ev.ch == U'g') term.bell();
        name = "alt";
        break;
      case Key::EndOfInput:
        return 0;
      default:
        name = "other";
        break;
    }
    // The trailing spaces wipe what a longer name left in the buffer, which is kept between
    // events: "char 2" is one character shorter than "mouse 1".
    screen.text(1, 0, name + " " + std::to_string(events) + "      ", 7, 0);
    term.present(screen, cursor);
  }
}

// Returns once the first frame of echo_program stands. It is void because gtest's ASSERT macros
// need that; a failure leaves this helper only, not the test that called it.
void start_echo(PtyTerminal& term) {
  term.start_function(echo_program);
  ASSERT_TRUE(term.wait_for_text("ready", kWait)) << term.screen_text();
  // "ready" is on row 0 and can show before the rest of the frame has arrived; the pause lets the
  // bottom row and the cursor follow.
  term.wait_quiet(milliseconds(50), kWait);
}

// Call it after exit_code: the child puts the terminal back on its way out, so the emulator's
// state is final only when the child has ended.
void expect_restored(const PtyTerminal& term) {
  EXPECT_FALSE(term.alt_screen()) << "alternate screen still on";
  EXPECT_TRUE(term.cursor_visible()) << "cursor left hidden";
  EXPECT_EQ(term.mouse_mode(), 0) << "mouse reporting left on";
}

// Folds the way the child ended into one number: its exit code as it is, a signal as a negative
// number (SIGSEGV, 11, gives -11), and -1000, which no signal number reaches, when it has not
// ended within kWait.
int exit_code(PtyTerminal& term) {
  auto st = term.wait_exit(kWait);
  if (!st) return -1000;
  return st->exited ? st->code : -st->signal;
}

TEST(TerminalBackend, ShowsBufferAndCursorThenEndsOnEndOfInputSignal) {
  PtyTerminal term;
  start_echo(term);
  EXPECT_TRUE(term.alt_screen());
  EXPECT_NE(term.mouse_mode(), 0);
  // 11 characters and 57 spaces make 68, the column where "bottom-right" starts; its 12 characters
  // end in column 79. That fills the last cell of the screen, where an ordinary write can make a
  // terminal scroll.
  EXPECT_EQ(term.row_text(24), "bottom-left" + std::string(57, ' ') + "bottom-right");
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_EQ(term.cursor(), std::make_pair(5, 10));
  // The signal must come out of wait_event as Key::EndOfInput; a child killed by it would give -15
  // here instead of 0.
  term.send_signal(SIGTERM);
  EXPECT_EQ(exit_code(term), 0);
  expect_restored(term);
}

// Typing into a field: each character goes where the cursor is, the cursor
// moves on.
int typing_program() {
  std::setlocale(LC_ALL, "");
  rt::TerminalBackend term;
  ScreenBuffer screen;
  screen.text(0, 0, "ready", 7, 0);
  screen.fill(5, 10, 20, 7, 1);
  int col = 10;
  term.present(screen, {5, col});
  for (;;) {
    InputEvent ev = term.wait_event();
    if (ev.key == Key::EndOfInput) return 0;
    if (ev.key != Key::Char) continue;
    col += screen.put(5, col, ev.ch, 7, 1);
    term.present(screen, {5, col});
  }
}

TEST(TerminalBackend, TypedCharacterCostsNoMoreThanTwentyFiveBytes) {
  PtyTerminal term;
  term.start_function(typing_program);
  ASSERT_TRUE(term.wait_for_text("ready", kWait));
  term.wait_quiet(milliseconds(50), kWait);
  // This first character is left out of the count, so a cost that only the first one has does not
  // weigh on the limit.
  term.send("a");
  ASSERT_TRUE(term.wait_until([&] { return term.cell(5, 10).text == "a"; }, kWait));
  term.wait_quiet(milliseconds(50), kWait);
  for (char typed : std::string("bcd")) {
    std::size_t before = term.bytes_received();
    term.send(std::string(1, typed));
    int col = 11 + (typed - 'b');
    ASSERT_TRUE(term.wait_until([&] { return term.cell(5, col).text == std::string(1, typed); }, kWait));
    // The character can show before the last bytes of its frame are in; counting after a pause
    // includes a cursor move that follows it.
    term.wait_quiet(milliseconds(50), kWait);
    EXPECT_LE(term.bytes_received() - before, 25u) << ptytest::visible(term.output().substr(before));
    EXPECT_EQ(term.cell(5, col).bg, ansi_of_dos(1));
    EXPECT_EQ(term.cursor(), std::make_pair(5, col + 1));
  }
  EXPECT_EQ(term.row_text(5).substr(10, 4), "abcd");
  term.send_signal(SIGTERM);
  EXPECT_EQ(exit_code(term), 0);
}

// Shows one prepared buffer and waits for the end of input.
int show_program(const ScreenBuffer& screen, CursorPos cursor) {
  std::setlocale(LC_ALL, "");
  rt::TerminalBackend term;
  term.present(screen, cursor);
  for (;;) {
    InputEvent ev = term.wait_event();
    if (ev.key == Key::EndOfInput) return 0;
    if (ev.key == Key::Resize) term.present(screen, cursor);
  }
}

TEST(TerminalBackend, OneChangedCellIsAllThatIsWritten) {
  // Two presents of buffers differing in one cell; the second costs a cursor
  // move, the colours and the character, not a redraw.
  PtyTerminal term;
  term.start_function([] {
    std::setlocale(LC_ALL, "");
    rt::TerminalBackend t;
    ScreenBuffer s;
    // Row r is filled with one letter, 'a' for row 0 up to 'y' for row 24, so 80 times 'y' shows
    // that the last row has arrived, and 'm' stands on both sides of the changed cell in row 12.
    for (int r = 0; r < rt::kRows; ++r) s.text(r, 0, std::string(80, 'a' + r % 26), 7, 1);
    t.present(s, {-1, -1});
    if (t.wait_event().key != Key::Char) return 3;
    s.put(12, 40, U'#', 14, 4);
    t.present(s, {-1, -1});
    // The child stays until it is told to end: leaving would destroy the backend, and what that
    // writes would be counted too.
    while (t.wait_event().key != Key::EndOfInput) {
    }
    return 0;
  });
  ASSERT_TRUE(term.wait_for_text(std::string(80, 'y'), kWait));
  term.wait_quiet(milliseconds(50), kWait);
  std::size_t before = term.bytes_received();
  term.send("x");
  ASSERT_TRUE(term.wait_until([&] { return term.cell(12, 40).text == "#"; }, kWait));
  term.wait_quiet(milliseconds(50), kWait);
  std::size_t cost = term.bytes_received() - before;
  // An absolute move to this cell, ESC [13;41H counted from 1, takes 8 bytes, which leaves 32 for
  // the colours and the character; a redraw would send 2000 cells.
  EXPECT_LE(cost, 40u) << ptytest::visible(term.output().substr(before));
  EXPECT_EQ(term.cell(12, 40).fg, ansi_of_dos(14));
  EXPECT_EQ(term.cell(12, 40).bg, ansi_of_dos(4));
  EXPECT_EQ(term.cell(12, 39).text, "m");
  EXPECT_EQ(term.cell(12, 41).text, "m");
  term.send_signal(SIGHUP);
  EXPECT_EQ(exit_code(term), 0);
}

TEST(TerminalBackend, TextModeColoursMapToTerminalColours) {
  ScreenBuffer s;
  for (int fg = 0; fg < 16; ++fg)
    for (int bg = 0; bg < 16; ++bg)
      s.put(fg, bg * 2, U'A' + fg, static_cast<uint8_t>(fg), static_cast<uint8_t>(bg));
  PtyTerminal term;
  term.start_function([&] { return show_program(s, {-1, -1}); });
  // The last pair, 15 on 15, is at row 15, column 15 * 2 = 30, with the letter 'A' + 15, 'P'.
  ASSERT_TRUE(term.wait_until([&] { return term.cell(15, 30).text == "P"; }, kWait)) << term.screen_text();
  term.wait_quiet(milliseconds(50), kWait);
  // The expected terminal numbers, written out: blue 4, cyan 6, red 1,
  // brown 3, bright ones 8 higher.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // The two numberings swap the bits of red and blue: 3 is 011 in the buffer and 110, 6, on the
  // terminal, while 2 and 5 stay as they are.
  for (int fg = 0; fg < 16; ++fg)
    for (int bg = 0; bg < 16; ++bg) {
      CellInfo c = term.cell(fg, bg * 2);
      EXPECT_EQ(c.fg, expected[fg]) << fg << "/" << bg;
      EXPECT_EQ(c.bg, expected[bg]) << fg << "/" << bg;
      EXPECT_FALSE(c.reverse);
    }
  EXPECT_FALSE(term.cursor_visible());
  term.send_signal(SIGTERM);
  EXPECT_EQ(exit_code(term), 0);
  expect_restored(term);
}

TEST(TerminalBackend, AttributesWideCharactersAndGlyphs) {
  // Done before the fork, so that the child inherits the registered glyphs.
  drill::register_glyphs();
  ScreenBuffer s;
  s.text(3, 0, "U", 7, 0, rt::kAttrUnderline);
  s.text(3, 1, "R", 7, 0, rt::kAttrReverse);
  s.text(3, 2, "B", 7, 0, rt::kAttrBold);
  s.text(3, 3, "n", 7, 0);
  s.text(4, 0, "全角", 7, 0);
  s.text(4, 4, "|", 7, 0);
  s.put(6, 0, drill::kGlyphX, 7, 0);
  s.put(6, 2, drill::kGlyphSq, 7, 0);
  s.put(6, 4, drill::kGlyphA, 7, 0);
  s.put(6, 6, drill::kGlyphB, 7, 0);
  s.text(6, 8, "end", 7, 0);
  PtyTerminal term;
  term.start_function([&] { return show_program(s, {6, 11}); });
  ASSERT_TRUE(term.wait_for_text("end", kWait)) << term.screen_text();
  term.wait_quiet(milliseconds(50), kWait);
  EXPECT_TRUE(term.cell(3, 0).underline);
  EXPECT_FALSE(term.cell(3, 0).reverse);
  EXPECT_TRUE(term.cell(3, 1).reverse);
  EXPECT_TRUE(term.cell(3, 2).bold);
  EXPECT_FALSE(term.cell(3, 3).underline || term.cell(3, 3).reverse || term.cell(3, 3).bold);
  EXPECT_EQ(term.cell(4, 0).text, "全");
  EXPECT_EQ(term.cell(4, 0).width, 2);
  EXPECT_EQ(term.cell(4, 2).text, "角");
  EXPECT_EQ(term.cell(4, 4).text, "|");
  // substr counts bytes and most of these characters take several in UTF-8, so the length comes
  // from the expected string itself.
  EXPECT_EQ(term.row_text(6).substr(0, std::string("ｘ² ａｂend").size()), "ｘ² ａｂend");
  EXPECT_EQ(term.cell(6, 2).text, "²");
  EXPECT_EQ(term.cell(6, 4).text, "ａ");
  EXPECT_EQ(term.cell(6, 8).text, "e");
  EXPECT_EQ(term.cursor(), std::make_pair(6, 11));
  EXPECT_TRUE(term.cursor_visible());
  term.hangup();
  EXPECT_EQ(exit_code(term), 0);
}

TEST(TerminalBackend, MonochromeTerminalUsesReverseForLightBackgrounds) {
  ScreenBuffer s;
  s.text(0, 0, "plain", 7, 0);
  s.text(1, 0, "light", 0, 7);
  s.text(2, 0, "bright", 15, 0);
  s.text(3, 0, "marked", 7, 0, rt::kAttrReverse);
  PtyTerminal term;
  term.start_function([&] {
    // Set in the child before the backend is made, which looks the terminal type up; the test's
    // own environment does not change.
    setenv("TERM", "xterm-mono", 1);
    return show_program(s, {-1, -1});
  });
  ASSERT_TRUE(term.wait_for_text("marked", kWait)) << term.screen_text();
  term.wait_quiet(milliseconds(50), kWait);
  CellInfo plain = term.cell(0, 0), light = term.cell(1, 0), bright = term.cell(2, 0),
           marked = term.cell(3, 0);
  EXPECT_FALSE(plain.reverse || plain.bold);
  EXPECT_TRUE(light.reverse);
  EXPECT_TRUE(bright.bold);
  EXPECT_FALSE(bright.reverse);
  EXPECT_TRUE(marked.reverse);
  // No colour was sent at all.
  EXPECT_EQ(plain.fg, -1);
  EXPECT_EQ(light.bg, -1);
  term.send_signal(SIGTERM);
  EXPECT_EQ(exit_code(term), 0);
  expect_restored(term);
}

TEST(TerminalBackend, UnknownTerminalTypeThrowsWithoutTouchingTheTerminal) {
  PtyTerminal term;
  // The exit code says what happened: 7 for a runtime_error naming the type, 8 for one that does
  // not, 9 when nothing was thrown.
  term.start_function([] {
    setenv("TERM", "no-such-terminal-type", 1);
    try {
      rt::TerminalBackend t;
    } catch (const std::runtime_error& e) {
      return std::string(e.what()).find("no-such-terminal-type") != std::string::npos ? 7 : 8;
    }
    return 9;
  });
  EXPECT_EQ(exit_code(term), 7);
  EXPECT_EQ(term.output(), "");
}

TEST(TerminalBackend, CtrlCIsAnInterruptAndAltKeysArrive) {
  PtyTerminal term;
  start_echo(term);
  term.send("\x1bz");
  ASSERT_TRUE(term.wait_for_text("alt 0", kWait)) << term.screen_text();
  // Only Key::Interrupt ends echo_program with 5; a SIGINT that killed the child would give -2.
  term.send("\x03");
  EXPECT_EQ(exit_code(term), 5);
  expect_restored(term);
}

TEST(TerminalBackend, BellRings) {
  PtyTerminal term;
  start_echo(term);
  EXPECT_FALSE(term.bell_rung());
  term.send("\x1bg");
  ASSERT_TRUE(term.wait_for_text("alt 0", kWait)) << term.screen_text();
  // echo_program rings before it presents the frame naming the event, so the bell is due by the
  // time "alt 0" shows.
  EXPECT_TRUE(term.bell_rung());
  term.send("\x1bq");
  EXPECT_EQ(exit_code(term), 6);
}

TEST(TerminalBackend, LoneEscapeIsDeliveredAfterTheDelay) {
  PtyTerminal term;
  start_echo(term);
  term.send("\x1b");
  ASSERT_TRUE(term.wait_for_text("other 0", kWait)) << term.screen_text();
  // Sent only after the lone Escape was delivered; bytes that follow it sooner could be read with
  // it as one sequence.
  term.send("\x1bq");
  EXPECT_EQ(exit_code(term), 6);
}

TEST(TerminalBackend, PasteWhoseEndNeverComesIsOverAfterAPause) {
  PtyTerminal term;
  start_echo(term);
  // Alt+Q and Ctrl+C sent at once are part of the paste, not keys.
  term.send("\x1b[200~x+1\x1bq\x03");
  ASSERT_TRUE(term.wait_for_text("paste 0", kWait)) << term.screen_text();
  EXPECT_TRUE(term.find_text("Px+1")) << term.screen_text();
  term.send("\x1bq");
  EXPECT_EQ(exit_code(term), 6);
  expect_restored(term);
}

TEST(TerminalBackend, ClicksAreTranslatedIntoBufferCells) {
  PtyTerminal term(30, 90);  // the buffer stands 2 rows and 5 columns in
  start_echo(term);
  // The margins are (30 - 25) / 2 = 2 rows and (90 - 80) / 2 = 5 columns.
  EXPECT_EQ(term.find_text("ready"), std::make_pair(2, 5));
  // Counted from 0 this is column 15, row 7; less the margins it is row 5, column 10 of the
  // buffer.
  term.send("\x1b[<0;16;8M");  // terminal column 16, row 8, 1-based
  ASSERT_TRUE(term.wait_for_text("M5,10", kWait)) << term.screen_text();
  term.send("\x1b[<0;16;8m");  // the release
  ASSERT_TRUE(term.wait_for_text("mouse 1", kWait)) << term.screen_text();
  term.send("\x1b[<0;2;2M");  // outside the buffer: not reported
  term.send("a");
  // "char 2" and not "char 3": the click in the margin was not counted as an event.
  ASSERT_TRUE(term.wait_for_text("char 2", kWait)) << term.screen_text();
  EXPECT_TRUE(term.find_text("M5,10"));
  term.send("\x1bq");
  EXPECT_EQ(exit_code(term), 6);
  expect_restored(term);
}

TEST(TerminalBackend, ResizeIsReportedAndRedrawsCentred) {
  PtyTerminal term;
  start_echo(term);
  term.resize(27, 84);
  ASSERT_TRUE(term.wait_for_text("resize 0", kWait)) << term.screen_text();
  term.wait_quiet(milliseconds(50), kWait);
  // The margins are now (27 - 25) / 2 = 1 and (84 - 80) / 2 = 2, so the buffer's last row, 24,
  // lands on 25.
  EXPECT_EQ(term.find_text("ready"), std::make_pair(1, 2));
  EXPECT_EQ(term.find_text("bottom-left"), std::make_pair(25, 2));
  term.resize(24, 80);
  ASSERT_TRUE(term.wait_for_text("画面を８０×２５以上に広げてください", kWait)) << term.screen_text();
  EXPECT_FALSE(term.find_text("ready"));
  term.send("abc");  // not for the program while the notice shows
  term.resize(25, 80);
  ASSERT_TRUE(term.wait_for_text("ready", kWait)) << term.screen_text();
  term.wait_quiet(milliseconds(50), kWait);
  EXPECT_FALSE(term.find_text("広げて"));
  // Had "abc" been kept and delivered later, it would stand here, where echo_program puts typed
  // characters.
  EXPECT_EQ(term.row_text(5).substr(10, 3), "   ");
  EXPECT_EQ(term.find_text("bottom-right"), std::make_pair(24, 68));
  term.send_signal(SIGTERM);
  EXPECT_EQ(exit_code(term), 0);
}

TEST(TerminalBackend, CrashRestoresTheTerminal) {
  for (int sig : {SIGSEGV, SIGABRT, SIGFPE}) {
    PtyTerminal term;
    term.start_function([sig] {
      std::setlocale(LC_ALL, "");
      rt::TerminalBackend t;
      ScreenBuffer s;
      s.text(0, 0, "up", 7, 0);
      t.present(s, {-1, -1});
      t.wait_event();
      raise(sig);
      return 0;
    });
    ASSERT_TRUE(term.wait_for_text("up", kWait));
    EXPECT_TRUE(term.alt_screen());
    term.send("x");
    // The child must still die of the signal it raised, so that whoever waits for it learns of the
    // crash.
    EXPECT_EQ(exit_code(term), -sig);
    expect_restored(term);
  }
}

void throw_bug() { throw std::logic_error("bug"); }

TEST(TerminalBackend, UncaughtExceptionRestoresTheTerminal) {
  PtyTerminal term;
  term.start_function([] {
    std::setlocale(LC_ALL, "");
    rt::TerminalBackend t;
    ScreenBuffer s;
    s.text(0, 0, "up", 7, 0);
    t.present(s, {-1, -1});
    t.wait_event();
    // Thrown where nothing can catch it: std::terminate runs.
    void (*volatile thrower)() = throw_bug;
    // An exception leaving a noexcept lambda calls std::terminate, so no handler further up can
    // catch it. The volatile pointer keeps the compiler from knowing which function is called, and
    // so that it throws.
    auto uncaught = [&]() noexcept { thrower(); };
    uncaught();
    return 0;
  });
  ASSERT_TRUE(term.wait_for_text("up", kWait));
  term.send("x");
  EXPECT_EQ(exit_code(term), -SIGABRT);
  expect_restored(term);
}

}  // namespace
