/*
 * Checks the terminal's state and the program's exit status through gtest. The checks of terminal
 * modes only read the state as it is now, while expect_clean_exit first waits for the program to
 * end.
 */
#include "tests/support/exit_checks.h"

#include <gtest/gtest.h>

#include <optional>

namespace e2e {

void expect_restored(const ptytest::PtyTerminal& term) {
  EXPECT_FALSE(term.alt_screen()) << "alternate screen still on";
  EXPECT_TRUE(term.cursor_visible()) << "cursor left hidden";
  EXPECT_EQ(term.mouse_mode(), 0) << "mouse reporting left on";
}

void expect_shell_modes(const ptytest::PtyTerminal& term) {
  expect_restored(term);
  EXPECT_FALSE(term.paste_mode()) << "bracketed paste left on";
  EXPECT_EQ(term.line_settings_changes(), "") << "the terminal's line settings are not the shell's";
}

void expect_clean_exit(ptytest::PtyTerminal& term) {
  std::optional<ptytest::ExitStatus> status = term.wait_exit(kExitTimeout);
  // This must be fatal, since the lines below dereference the status, which is empty after a
  // timeout.
  ASSERT_TRUE(status.has_value()) << "the program did not end\n" << term.screen_text();
  EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
  EXPECT_EQ(status->code, 0);
}

}  // namespace e2e
