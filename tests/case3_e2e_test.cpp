// The (x+a)(x-a) drill in the real program, in a pseudo-terminal.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/drill_steps.h"
#include "tests/support/pty_terminal.h"

namespace {

using ptytest::PtyTerminal;

int root(int square) {
  int r = static_cast<int>(std::lround(std::sqrt(square)));
  return r * r == square ? r : -1;
}

TEST(Case3E2E, RightAnswerFromTheMenuShowsTheMessage) {
  PtyTerminal term;
  ASSERT_TRUE(e2e::start_at_menu(term));
  ASSERT_TRUE(e2e::open_drill(term, 'c'));
  EXPECT_TRUE(term.find_text("レベル１")) << term.screen_text();
  // k² x² - r²: an x² coefficient and no x term.
  std::optional<e2e::Quadratic> p = e2e::read_problem(term);
  ASSERT_TRUE(p) << term.screen_text();
  ASSERT_EQ(p->b, 0) << term.row_text(e2e::kProblemRow);
  int k = root(p->a), r = root(-p->c);
  ASSERT_GT(k, 1) << term.row_text(e2e::kProblemRow);
  ASSERT_GT(r, 0) << term.row_text(e2e::kProblemRow);

  // (k x + r)(k x - r): d(0), FUGOU1 left at "＋", d(1), d(2), FUGOU2 left
  // at the "－" a new problem sets, d(3).
  term.send(e2e::AnswerKeys().number(k).pass().number(r).number(k).pass().number(r).then_expand());
  ASSERT_TRUE(e2e::close_message(term, "正解です。"));
  e2e::expect_check_constant(term, e2e::kGreen);
  e2e::quit_with_owari(term);
}

}  // namespace
