// Whole screens kept as reviewed files: the text the pupil reads, and the
// colours and marks of every cell, compared cell by cell.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime/display.h"
#include "runtime/screen.h"

namespace golden {

// The screen as a text to review: the 25 rows as shown, then one hex digit
// per cell for its foreground, its background and its marks (1 underline,
// 2 reverse, 4 bold, 8 the focused box; "." for none), and the cursor. A wide character's right
// cell repeats its colours.
std::string describe(const rt::ScreenBuffer& screen, rt::CursorPos cursor);

// Compares `described` with tests/golden/<name>.screen and names the first
// rows that differ. With SOLNIKA_UPDATE_GOLDEN=1 in the environment it
// writes the file instead, for review with git diff.
testing::AssertionResult matches(const std::string& name, const std::string& described);

// Compares only the text of tests/golden/<name>.screen (`text`: its rows,
// each followed by '\n') and whether it has a cursor, for a terminal read
// back without its colours.
testing::AssertionResult text_matches(const std::string& name, const std::string& text, bool cursor_shown);

}  // namespace golden
