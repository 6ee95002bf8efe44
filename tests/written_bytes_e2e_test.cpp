// What the real program writes to the terminal for the commonest keys: a
// digit, a Tab, 出題 and a repaint. Byte counts are deterministic, so they
// guard against a change that makes drawing costly again; the limits are
// the counts reached, with a small margin. (The figures side by side with
// other programs, and all timing, are in bench/.)
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/drill_steps.h"
#include "tests/support/pty_terminal.h"

namespace {

using ptytest::PtyTerminal;
using std::chrono::milliseconds;

// Limits: what the program writes now, plus a margin.
constexpr std::size_t kDigitBytes = 3;  // 1: the digit, where the cursor already is
// Every cell of both buttons changes (frame single to double, inside
// reversed and back): 506 B is their characters and colours, with a line
// feed and a move back from row to row. Frame characters are written out,
// three bytes each: a terminal's repeat is only for one-byte characters.
constexpr std::size_t kTabBytes = 530;       // 506: two 28-column buttons
constexpr std::size_t kExpandBytes = 590;    // 554: the check row, the box left, the focus on 出題
constexpr std::size_t kQuestionBytes = 150;  // 125 to 133 with the problem's digits
constexpr std::size_t kRepaintBytes = 2300;  // 2193: the start menu written whole

// Sends `keys` and returns what the program wrote in answer, once it has
// been quiet for a while.
std::string answer(PtyTerminal& term, std::string_view keys) {
  std::size_t before = term.bytes_received();
  term.send(keys);
  term.wait_until([&] { return term.bytes_received() > before; }, e2e::kStepTimeout);
  term.wait_quiet(milliseconds(150), e2e::kStepTimeout);
  return term.output().substr(before);
}

TEST(WrittenBytes, TabOnTheMenuAndARepaintStayWithinTheirLimits) {
  PtyTerminal term;
  ASSERT_TRUE(e2e::start_at_menu(term));
  term.wait_quiet(milliseconds(150), e2e::kStepTimeout);
  const std::string before = term.screen_text();

  std::string repaint = answer(term, "\x0c");
  EXPECT_GT(repaint.size(), 1000u) << "Ctrl+L repainted nothing";
  EXPECT_LE(repaint.size(), kRepaintBytes) << ptytest::visible(repaint);
  EXPECT_EQ(term.screen_text(), before);

  std::string tab = answer(term, "\t");
  EXPECT_LE(tab.size(), kTabBytes) << ptytest::visible(tab);
  // The focus went from the first button to the second: its frame is double now.
  auto second = term.find_text("（ｘ＋ａ）²");
  ASSERT_TRUE(second) << term.screen_text();
  EXPECT_EQ(term.cells_text(second->first - 1, 25, 1), "╔") << term.screen_text();
  e2e::quit_with_owari(term);
}

TEST(WrittenBytes, DigitKenzanAndSyutudaiStayWithinTheirLimits) {
  PtyTerminal term;
  ASSERT_TRUE(e2e::start_at_menu(term));
  ASSERT_TRUE(e2e::open_drill(term, 'a'));
  // From 出題 past 展開, 終了 and the first sign button into d(1).
  for (int i = 0; i < 4; ++i) answer(term, "\t");

  std::string digit = answer(term, "5");
  EXPECT_LE(digit.size(), kDigitBytes) << ptytest::visible(digit);
  EXPECT_TRUE(term.find_text("│5")) << term.screen_text();

  // A wrong answer: the check row appears, the focus goes to 出題.
  std::string expand = answer(term, e2e::alt('c'));
  EXPECT_LE(expand.size(), kExpandBytes) << ptytest::visible(expand);
  EXPECT_TRUE(term.find_text("検算")) << term.screen_text();
  EXPECT_TRUE(term.find_text("│５")) << "the box left shows its digit in full width\n" << term.screen_text();

  std::string question = answer(term, e2e::alt('a'));
  EXPECT_LE(question.size(), kQuestionBytes) << ptytest::visible(question);
  EXPECT_TRUE(term.find_text(e2e::question_label(2))) << term.screen_text();
  EXPECT_FALSE(term.find_text("│５")) << "出題 left the typed digit\n" << term.screen_text();
  EXPECT_FALSE(term.find_text("検算")) << "出題 left the check row\n" << term.screen_text();
  e2e::quit_with_owari(term);
}

}  // namespace
