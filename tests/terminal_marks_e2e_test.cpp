// Right and wrong, and the focus, told without colour on a real terminal,
// and the high-contrast palette:
// the terminal backend in a pseudo-terminal under libvterm, with a fixed
// clock so that the problem is always the same, after a wrong check with a
// box focused. Kept as golden screens of the text and of each cell's
// attributes as the terminal shows them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "backends/headless.h"
#include "backends/terminal.h"
#include "drill/palette.h"
#include "forms/registry.h"
#include "runtime/clock_random.h"
#include "runtime/event_loop.h"
#include "runtime/runtime.h"
#include "runtime/sound.h"
#include "tests/support/drill_keys.h"
#include "tests/support/drill_steps.h"
#include "tests/support/golden_screen.h"
#include "tests/support/pty_terminal.h"

namespace {

using ptytest::PtyTerminal;
using std::chrono::milliseconds;

// The terminal's screen: its text, then per cell a hex digit of its
// foreground and background colour ("." the terminal's own), and of what it
// marks the cell with (1 underline, 2 reverse, 4 bold; "." none).
std::string described(const PtyTerminal& term) {
  std::string out = "text\n" + term.screen_text();
  for (bool fg : {true, false}) {
    out += fg ? "foreground\n" : "background\n";
    for (int r = 0; r < term.rows(); ++r) {
      for (int c = 0; c < term.cols(); ++c) {
        int v = fg ? term.cell(r, c).fg : term.cell(r, c).bg;
        out += v < 0 ? '.' : "0123456789abcdef"[v & 15];
      }
      out += "\n";
    }
  }
  out += "marks\n";
  for (int r = 0; r < term.rows(); ++r) {
    for (int c = 0; c < term.cols(); ++c) {
      ptytest::CellInfo cell = term.cell(r, c);
      int v = (cell.underline ? 1 : 0) | (cell.reverse ? 2 : 0) | (cell.bold ? 4 : 0);
      out += v == 0 ? '.' : "0123456789abcdef"[v];
    }
    out += "\n";
  }
  return out;
}

struct Terminal {
  const char* name;  // of the golden screen
  const char* term;
  bool marks;     // --marks
  bool contrast;  // --contrast
};

class TerminalMarks : public ::testing::TestWithParam<Terminal> {};

TEST_P(TerminalMarks, AWrongCheckAndTheFocusedBoxAsTheTerminalShowsThem) {
  const Terminal& t = GetParam();
  PtyTerminal term;
  term.start_function([&] {
    setenv("TERM", t.term, 1);
    rt::TerminalBackend terminal(rt::Marks{drill::palette::kWrong, t.marks, t.contrast});
    rt::SilentSound sound;
    rt::SeededRandom random;
    rt::FixedClock clock;
    clock.set_seconds(17);
    rt::Runtime runtime(terminal, sound, random, clock);
    forms::register_forms(runtime);
    runtime.show("Kaisi");
    rt::run_until_ended(runtime, terminal);
    return 0;
  });
  ASSERT_TRUE(term.wait_for_text("混合問題", e2e::kStartTimeout)) << term.screen_text();
  // (x＋a)(x＋b), 展開 with the boxes empty: a wrong answer; then a click
  // into the first constant's box and a digit typed.
  term.send(e2e::alt('a'));
  ASSERT_TRUE(term.wait_for_text("第１問", e2e::kStepTimeout)) << term.screen_text();
  term.send(e2e::alt('c'));
  ASSERT_TRUE(term.wait_quiet(milliseconds(150), e2e::kStepTimeout));
  term.send("\x1b[<0;28;10M\x1b[<0;28;10m7");
  ASSERT_TRUE(term.wait_quiet(milliseconds(150), e2e::kStepTimeout));
  EXPECT_TRUE(golden::matches(t.name, described(term)));
  term.send(e2e::alt('x'));
  EXPECT_TRUE(term.wait_exit(e2e::kStepTimeout));
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalMarks,
                         ::testing::Values(Terminal{"terminal_vt220", "vt220", false, false},
                                           Terminal{"terminal_xterm_marks", "xterm-256color", true, false},
                                           Terminal{"terminal_xterm", "xterm-256color", false, false},
                                           Terminal{"terminal_xterm_contrast", "xterm-256color", false,
                                                    true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
