// The real program under the locales and terminal types a school machine
// may have: the screen readable everywhere, or a clean refusal; never a
// terminfo delay printed as text; Ctrl+L paints the whole screen again.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/drill_keys.h"
#include "tests/support/drill_steps.h"
#include "tests/support/exit_checks.h"
#include "tests/support/pty_terminal.h"

namespace {

using ptytest::kUnset;
using ptytest::PtyTerminal;
using Env = std::vector<std::pair<std::string, std::string>>;

const char* const kMenuCaptions[] = {"（ｘ＋ａ）（ｘ＋ｂ）型(A)", "（ｘ＋ａ）² 型",
                                     "（ｘ＋ａ）（ｘ－ａ）型(C)", "混合問題", "終   了"};

// The menu and a drill read as they should, and no padding like "$<5>" shows.
void expect_readable(PtyTerminal& term, const std::string& what) {
  term.wait_quiet(e2e::milliseconds(100), e2e::kStepTimeout);
  for (const char* caption : kMenuCaptions)
    EXPECT_TRUE(term.find_text(caption)) << what << ": " << caption << "\n" << term.screen_text();
  ASSERT_TRUE(e2e::open_drill(term, 'a')) << what;
  EXPECT_TRUE(term.find_text("ｘ² ")) << what << "\n" << term.screen_text();
  EXPECT_TRUE(term.find_text("展  開")) << what << "\n" << term.screen_text();
  EXPECT_EQ(term.screen_text().find("$<"), std::string::npos) << what << "\n" << term.screen_text();
  EXPECT_EQ(term.output().find("$<"), std::string::npos) << what;
  e2e::quit_with_owari(term);
}

TEST(AnyLocale, TheScreenIsWrittenInUtf8) {
  const std::vector<std::pair<const char*, Env>> cases = {
      {"LANG=C", {{"LANG", "C"}, {"LC_ALL", kUnset}}},
      {"LC_ALL=C", {{"LC_ALL", "C"}}},
      {"no LANG", {{"LANG", kUnset}, {"LC_ALL", kUnset}, {"LC_CTYPE", kUnset}}},
      {"a locale the machine lacks", {{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", kUnset}}},
      {"a Latin-1 locale", {{"LC_ALL", "POSIX"}}},
  };
  for (const auto& [what, env] : cases) {
    PtyTerminal term;
    ASSERT_TRUE(e2e::start_at_menu(term, env)) << what;
    expect_readable(term, what);
  }
}

TEST(AnyTerminalType, TheScreenIsReadableAndPaddingNeverPrinted) {
  for (const char* type : {"xterm", "xterm-256color", "tmux-256color", "screen", "linux", "vt100", "vt220"}) {
    PtyTerminal term;
    ASSERT_TRUE(e2e::start_at_menu(term, {{"TERM", type}})) << type;
    expect_readable(term, type);
  }
}

TEST(AnyTerminalType, OneWithoutCursorAddressingIsRefusedInOneLine) {
  PtyTerminal term;
  term.start({SOLNIKA_BINARY}, {{"TERM", "dumb"}});
  auto status = term.wait_exit(e2e::kExitTimeout);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 2);
  EXPECT_EQ(term.output().find('\x1b'), std::string::npos) << ptytest::visible(term.output());
  const std::string out = term.output();
  EXPECT_NE(out.find("dumb"), std::string::npos) << out;
  EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << ptytest::visible(out);
}

// On a terminal that repeats characters (xterm's rep) and on ones that do
// not (vt220, screen, linux): the menu and the drill read the same on each,
// and Ctrl+L paints the same screen again.
TEST(Repaint, CtrlLPaintsTheWholeScreenAgain) {
  std::string menu_on_xterm, drill_on_xterm;
  for (const char* type : {"xterm-256color", "vt220", "screen", "linux"}) {
    PtyTerminal term;
    ASSERT_TRUE(e2e::start_at_menu(term, {{"TERM", type}})) << type;
    term.wait_quiet(e2e::milliseconds(100), e2e::kStepTimeout);
    const std::string menu = term.screen_text();
    if (menu_on_xterm.empty()) menu_on_xterm = menu;
    EXPECT_EQ(menu, menu_on_xterm) << type;
    ASSERT_TRUE(e2e::open_drill(term, 'a')) << type;
    term.wait_quiet(e2e::milliseconds(100), e2e::kStepTimeout);
    const std::string before = term.screen_text();
    if (drill_on_xterm.empty()) drill_on_xterm = before;
    // The problem differs from run to run; the frames, boxes and buttons do not.
    EXPECT_EQ(before.substr(before.find("出  題")), drill_on_xterm.substr(drill_on_xterm.find("出  題")))
        << type;
    const std::pair<int, int> cursor = term.cursor();
    const std::size_t sent = term.bytes_received();
    term.send("\x0c");
    ASSERT_TRUE(term.wait_until([&] { return term.output().find("展  開", sent) != std::string::npos; },
                                e2e::kStepTimeout))
        << type << ": no repaint after Ctrl+L: " << ptytest::visible(term.output().substr(sent));
    term.wait_quiet(e2e::milliseconds(100), e2e::kStepTimeout);
    // Every row came again, and the screen is as it was.
    for (const char* text : {"レベル１", "第１問", "出  題", "終  了", "因数分解"})
      EXPECT_NE(term.output().find(text, sent), std::string::npos) << type << ": " << text;
    EXPECT_EQ(term.screen_text(), before) << type;
    EXPECT_EQ(term.cursor(), cursor) << type;
    e2e::quit_with_owari(term);
  }
}

}  // namespace
