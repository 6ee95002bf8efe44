// The (x+a)² drill in the real program, in a pseudo-terminal.
#include <gtest/gtest.h>

#include <optional>

#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/drill_steps.h"
#include "tests/support/pty_terminal.h"

namespace {

using ptytest::PtyTerminal;

TEST(Case2E2E, OpenFromTheMenuAndAnswerTheSquareRight) {
  PtyTerminal term;
  ASSERT_TRUE(e2e::start_at_menu(term));
  ASSERT_TRUE(e2e::open_drill(term, 'b'));
  EXPECT_TRUE(term.find_text("レベル１")) << term.screen_text();
  std::optional<e2e::Quadratic> p = e2e::read_problem(term);
  ASSERT_TRUE(p) << term.screen_text();
  int a = p->b / 2;
  ASSERT_EQ(p->a, 1) << term.row_text(e2e::kProblemRow);
  ASSERT_EQ(p->b, 2 * a) << term.row_text(e2e::kProblemRow);
  ASSERT_EQ(p->c, a * a) << term.row_text(e2e::kProblemRow);

  // One squared bracket: its sign button (FUGOU1) and its constant.
  term.send(e2e::AnswerKeys().sign(a).number(a).then_expand());
  ASSERT_TRUE(e2e::close_message(term, "正解です。"));
  e2e::expect_check_constant(term, e2e::kGreen);

  e2e::quit_with_owari(term);
}

}  // namespace
