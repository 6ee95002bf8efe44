// The (x+a)(x+b) drill in the real program, in a pseudo-terminal.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/drill_steps.h"
#include "tests/support/pty_terminal.h"

namespace {

using ptytest::PtyTerminal;

// Its answer fields from 出題: the first sign button, its constant, the
// second sign button and constant, for (x + r1)(x + r2).
e2e::AnswerKeys answer(int r1, int r2) { return e2e::AnswerKeys().sign(r1).number(r1).sign(r2).number(r2); }

TEST(Case1E2E, RightAnswerShowsTheMessageWrongOneLightRed) {
  PtyTerminal term;
  ASSERT_TRUE(e2e::start_at_menu(term));
  ASSERT_TRUE(e2e::open_drill(term, 'a'));
  std::optional<e2e::Quadratic> p = e2e::read_problem(term);
  ASSERT_TRUE(p) << term.screen_text();
  ASSERT_EQ(p->a, 1) << term.row_text(e2e::kProblemRow);
  std::optional<std::pair<int, int>> roots = e2e::factor_constants(p->b, p->c);
  ASSERT_TRUE(roots) << term.row_text(e2e::kProblemRow);

  term.send(answer(roots->first, roots->second).then_expand());
  ASSERT_TRUE(e2e::close_message(term, "正解です。"));

  // A wrong answer: the constant of the first factor one too big.
  term.send(answer(roots->first + 1, roots->second).then_expand());
  term.wait_quiet(e2e::milliseconds(200), e2e::kStepTimeout);
  EXPECT_FALSE(term.find_text("正解です。")) << term.screen_text();
  e2e::expect_check_constant(term, e2e::kLightRed);
  e2e::quit_with_owari(term);
}

}  // namespace
