// Steps through the real program in the pseudo-terminal that every drill
// test takes: start at the menu, open a drill, close a message box, 終了.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/pty_terminal.h"

namespace e2e {

using std::chrono::milliseconds;

// Bounds for the program to start, and for one step to show on screen;
// generous, for a loaded machine.
constexpr milliseconds kStartTimeout{5000};
constexpr milliseconds kStepTimeout{3000};

// Starts the program (with `env` added, and `args` on its command line) and
// waits for its menu.
testing::AssertionResult start_at_menu(ptytest::PtyTerminal& term,
                                       const std::vector<std::pair<std::string, std::string>>& env = {},
                                       const std::vector<std::string>& args = {});

// From the menu, Alt+`letter` opens a drill: waits for its first question
// and for the screen to settle.
testing::AssertionResult open_drill(ptytest::PtyTerminal& term, char letter);

// Waits for a message box saying `text`, closes it with Enter and waits for
// it to go and the screen to settle.
testing::AssertionResult close_message(ptytest::PtyTerminal& term, std::string_view text);

// Opens the (x＋a)(x＋b) drill and answers its problem right, read off the
// screen; returns once the message box is open.
void answer_first_problem_right(ptytest::PtyTerminal& term);

// Presses 終了 (Alt+X) and expects the program to end with status 0.
void quit_with_owari(ptytest::PtyTerminal& term);

}  // namespace e2e
