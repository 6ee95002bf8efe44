// Signals from outside on the real program in a pseudo-terminal: those that
// end it give the terminal back first, and a stop from a job-control shell
// gives it back for the while and takes it again on continuing.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/drill_keys.h"
#include "tests/support/drill_steps.h"
#include "tests/support/exit_checks.h"
#include "tests/support/pty_terminal.h"

namespace {

using e2e::milliseconds;
using ptytest::PtyTerminal;

class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, RestoresTheTerminalAndEndsByTheSignal) {
  const int sig = GetParam();
  PtyTerminal term;
  ASSERT_TRUE(e2e::start_at_menu(term));
  ASSERT_TRUE(term.alt_screen());
  ASSERT_NE(term.mouse_mode(), 0);
  ASSERT_NE(term.line_settings_changes(), "") << "the program runs the terminal raw";
  term.send_signal(sig);
  std::optional<ptytest::ExitStatus> status = term.wait_exit(e2e::kExitTimeout);
  ASSERT_TRUE(status) << "still running after " << strsignal(sig);
  EXPECT_EQ(status->signal, sig) << "exited with " << status->code;
  e2e::expect_shell_modes(term);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The screen as it shows now, all rows.
std::string shown(PtyTerminal& term) {
  term.wait_quiet(milliseconds(100), milliseconds(2000));
  return term.screen_text();
}

// The shell stops the program (by SIGTSTP from outside, or by Ctrl+Z typed
// to it), waits for a line, then brings it back with fg.
void stop_and_continue(bool typed) {
  PtyTerminal term;
  term.start({"/bin/bash", "-c",
              "set -m; \"$0\"; echo \"STOPPED=$?\"; read -r go; fg >/dev/null; echo \"EXIT=$?\"; read -r end",
              SOLNIKA_BINARY});
  ASSERT_TRUE(term.wait_for_text("終   了", e2e::kStartTimeout)) << term.screen_text();
  ASSERT_TRUE(e2e::open_drill(term, 'a'));
  term.send(e2e::AnswerKeys().sign(-1).number(12).keys());
  ASSERT_TRUE(term.wait_for_text("│ － ││12", e2e::kStepTimeout)) << term.screen_text();
  const std::string before = shown(term);
  const std::pair<int, int> cursor = term.cursor();

  if (typed)
    term.send("\x1a");
  else
    term.signal_foreground(SIGTSTP);
  ASSERT_TRUE(term.wait_for_text("STOPPED=148", e2e::kStepTimeout)) << term.screen_text();
  e2e::expect_shell_modes(term);
  EXPECT_FALSE(term.find_text("出題")) << "the drill is still on the shell's screen\n" << term.screen_text();

  term.send("\n");
  ASSERT_TRUE(
      term.wait_until([&] { return term.alt_screen() && term.find_text("│ － ││12"); }, e2e::kStepTimeout))
      << term.screen_text();
  EXPECT_EQ(shown(term), before) << "not all of the screen came back";
  EXPECT_EQ(term.cursor(), cursor);
  EXPECT_NE(term.mouse_mode(), 0) << "mouse reporting not on again";
  EXPECT_TRUE(term.paste_mode()) << "bracketed paste not on again";
  EXPECT_NE(term.line_settings_changes(), "") << "the program's line settings not back";

  // Keys reach the drill as before.
  term.send("3");
  EXPECT_TRUE(term.wait_for_text("123", e2e::kStepTimeout)) << term.screen_text();
  term.send(e2e::alt('x'));
  ASSERT_TRUE(term.wait_for_text("EXIT=0", e2e::kExitTimeout)) << term.screen_text();
  e2e::expect_shell_modes(term);
  term.send("\n");
  e2e::expect_clean_exit(term);
}

TEST(JobControl, StopGivesTheShellItsTerminalAndContinueTakesItBack) { stop_and_continue(false); }

TEST(JobControl, CtrlZTypedStopsItToo) { stop_and_continue(true); }

struct Outside {
  const char* what;
  std::vector<int> signals;
};

class SignalsFromOutside : public ::testing::TestWithParam<Outside> {};

TEST_P(SignalsFromOutside, TakeTheTerminalBackAndRepaint) {
  PtyTerminal term;
  ASSERT_TRUE(e2e::start_at_menu(term));
  const std::string before = shown(term);
  const std::size_t from = term.bytes_received();
  for (int sig : GetParam().signals) term.send_signal(sig);
  ASSERT_TRUE(term.wait_until(
      [&] {
        return term.output().find("\x1b[?1000h", from) != std::string::npos &&
               term.bytes_received() > from + 1000;
      },
      e2e::kStepTimeout))
      << "no repaint with the modes on";
  EXPECT_EQ(shown(term), before);
  EXPECT_TRUE(term.alt_screen());
  EXPECT_NE(term.mouse_mode(), 0);
  EXPECT_TRUE(term.paste_mode());
  e2e::quit_with_owari(term);
  e2e::expect_shell_modes(term);
}

INSTANTIATE_TEST_SUITE_P(JobControl, SignalsFromOutside,
                         ::testing::Values(
                             // Started straight in the terminal, the program's process group has
                             // no shell to continue it: the system discards the stop, and the
                             // program must take the terminal back by itself.
                             Outside{"StopWithNoShellToContinue", {SIGTSTP}},
                             // SIGSTOP cannot be caught: the modes stay on while stopped, but
                             // SIGCONT draws the whole screen again over whatever the shell wrote.
                             Outside{"UncatchableStopThenContinue", {SIGSTOP, SIGCONT}},
                             Outside{"ContinueWithoutStop", {SIGCONT}}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
