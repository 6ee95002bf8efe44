// Reading a drill's screen in the pseudo-terminal: the problem row, the
// question label, the check row.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "tests/support/pty_terminal.h"

namespace e2e {

// The screen row that holds the problem.
constexpr int kProblemRow = 2;

// a x² + b x + c as a drill writes it, e.g. "ｘ² ＋  ５ ｘ－６" or
// "　９ ｘ² －４": a coefficient of 1 is left out, b is 0 where the row has
// no x term.
struct Quadratic {
  int a = 1;
  int b = 0;
  int c = 0;
};

// The quadratic on a problem row; the level and question labels after it
// are left out. Nothing when the row does not read as one.
std::optional<Quadratic> read_problem_row(const std::string& row);

// The problem the drill in `term` shows now.
std::optional<Quadratic> read_problem(const ptytest::PtyTerminal& term);

// r1 <= r2 with (x + r1)(x + r2) = x² + b x + c, where both are whole
// numbers.
std::optional<std::pair<int, int>> factor_constants(int b, int c);

// "第１２問": the question label for n.
std::string question_label(int n);

// Text-mode colours the check row marks its terms with.
constexpr int kGreen = 2;      // came out right
constexpr int kLightRed = 12;  // came out wrong

// Expects the check row (検算) shown, its constant term (kekka3) written in
// `dos_colour`.
void expect_check_constant(const ptytest::PtyTerminal& term, int dos_colour);

}  // namespace e2e
