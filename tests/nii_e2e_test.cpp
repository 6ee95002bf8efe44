// The mixed drill in the real program, in a pseudo-terminal: a perfect
// square answered in the squared form, then as two factors.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/drill_steps.h"
#include "tests/support/pty_terminal.h"

namespace {

using e2e::alt;
using e2e::milliseconds;
using ptytest::PtyTerminal;

constexpr auto kFromNijyou = e2e::AnswerKeys::From::kLastInTabOrder;

TEST(NiiE2E, PerfectSquareRightInTheSquaredFormRejectedAsTwoFactors) {
  PtyTerminal term;
  ASSERT_TRUE(e2e::start_at_menu(term));
  ASSERT_TRUE(e2e::open_drill(term, 'd'));
  ASSERT_TRUE(term.find_text("２乗型")) << term.screen_text();

  // 出題 until the problem is a perfect square x² + 2a x + a².
  std::optional<int> a;
  for (int n = 2; n < 200 && !a; ++n) {
    term.send(alt('a'));
    std::string mon = e2e::question_label(n);
    ASSERT_TRUE(term.wait_for_text(mon, e2e::kStepTimeout)) << mon << "\n" << term.screen_text();
    term.wait_quiet(milliseconds(50), milliseconds(2000));
    std::optional<e2e::Quadratic> p = e2e::read_problem(term);
    ASSERT_TRUE(p) << term.screen_text();
    ASSERT_EQ(p->a, 1) << term.row_text(e2e::kProblemRow);
    if (p->b != 0 && p->b % 2 == 0 && (p->b / 2) * (p->b / 2) == p->c) a = p->b / 2;
  }
  ASSERT_TRUE(a) << "no perfect square came up";

  // Squared form: from the form button NIJYOU, last in the Tab cycle, to
  // FUGOU1 and d(1).
  term.send(alt('p'));
  ASSERT_TRUE(term.wait_for_text("通常型", e2e::kStepTimeout)) << term.screen_text();
  // "²" comes in a write of its own, after the rest of the screen.
  EXPECT_TRUE(term.wait_until([&] { return term.cell(7, 33).text == "²"; }, e2e::kStepTimeout))
      << term.screen_text();
  term.send(e2e::AnswerKeys(kFromNijyou).sign(*a).number(*a).then_expand());
  ASSERT_TRUE(e2e::close_message(term, "正解です。"));

  // The same answer as two factors; FUGOU1 keeps its sign, FUGOU2 takes it.
  term.send(alt('p'));
  ASSERT_TRUE(term.wait_for_text("２乗型", e2e::kStepTimeout)) << term.screen_text();
  term.send(e2e::AnswerKeys(kFromNijyou).pass().number(*a).sign(*a).number(*a).then_expand());
  ASSERT_TRUE(term.wait_for_text("型が違います", e2e::kStepTimeout)) << term.screen_text();
  EXPECT_FALSE(term.find_text("正解です。"));
  ASSERT_TRUE(e2e::close_message(term, "型が違います"));

  e2e::quit_with_owari(term);
}

}  // namespace
