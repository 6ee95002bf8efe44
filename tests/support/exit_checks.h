// How the program must have left the terminal and ended.
#pragma once

#include <chrono>

#include "tests/support/pty_terminal.h"

namespace e2e {

constexpr std::chrono::milliseconds kExitTimeout{5000};

// The alternate screen left, the cursor shown, mouse reporting off.
void expect_restored(const ptytest::PtyTerminal& term);

// All of expect_restored, bracketed paste off too, and the line settings
// (echo, line editing, signals from keys) as the shell had them.
void expect_shell_modes(const ptytest::PtyTerminal& term);

// The program ends within kExitTimeout through exit(0), not a signal.
void expect_clean_exit(ptytest::PtyTerminal& term);

}  // namespace e2e
