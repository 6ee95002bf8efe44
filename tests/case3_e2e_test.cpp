// The (x+a)(x-a) drill in the real program, in a pseudo-terminal.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "runtime/text.h"
#include "tests/support/pty_terminal.h"

namespace {

using ptytest::PtyTerminal;
using std::chrono::milliseconds;

struct Problem {
  int pa, pc;
};

// Reads "　９ ｘ² －４" from the problem row: the x² coefficient, then the
// sign and the constant.
std::optional<Problem> read_problem(const std::string& row) {
  std::u32string s = rt::utf8_decode(row);
  s = s.substr(0, s.find(U'║'));  // the level and question labels follow
  auto at = s.find(U"ｘ²");
  if (at == std::u32string::npos) return std::nullopt;
  auto number = [](const std::u32string& part) {
    int sign = 1, value = 0;
    bool digits = false;
    for (char32_t ch : part) {
      if (ch == U'－') sign = -1;
      if (ch >= U'０' && ch <= U'９') {
        value = value * 10 + static_cast<int>(ch - U'０');
        digits = true;
      }
    }
    return digits ? std::optional<int>(sign * value) : std::nullopt;
  };
  std::optional<int> pa = number(s.substr(0, at)), pc = number(s.substr(at + 2));
  if (!pa || !pc) return std::nullopt;
  return Problem{*pa, *pc};
}

int root(int square) {
  int r = static_cast<int>(std::lround(std::sqrt(square)));
  return r * r == square ? r : -1;
}

TEST(Case3E2E, RightAnswerFromTheMenuShowsTheMessage) {
  PtyTerminal term;
  term.start({SOLNIKA_BINARY});
  ASSERT_TRUE(term.wait_for_text("終   了", milliseconds(5000))) << term.screen_text();
  term.send(
      "\x1b"
      "c");
  ASSERT_TRUE(term.wait_for_text("第１問", milliseconds(3000))) << term.screen_text();
  term.wait_quiet(milliseconds(100), milliseconds(2000));
  EXPECT_TRUE(term.find_text("レベル１")) << term.screen_text();
  std::optional<Problem> p = read_problem(term.row_text(2));
  ASSERT_TRUE(p) << term.screen_text();
  int k1 = root(p->pa), r1 = root(-p->pc);
  ASSERT_GT(k1, 1) << term.row_text(2);
  ASSERT_GT(r1, 0) << term.row_text(2);

  // From 出題: Tab to d(0), then d(1) past FUGOU1 ("＋"), d(2), and d(3)
  // past FUGOU2, which a new problem sets to "－"; then Alt+C for 展開.
  std::string k = std::to_string(k1), r = std::to_string(r1);
  term.send("\t\t\t" + k + "\t\t" + r + "\t" + k + "\t\t" + r +
            "\x1b"
            "c");
  ASSERT_TRUE(term.wait_for_text("正解です。", milliseconds(3000))) << term.screen_text();
  term.send("\r");
  ASSERT_TRUE(term.wait_until([&] { return !term.find_text("正解です。"); }, milliseconds(3000)));
  term.wait_quiet(milliseconds(100), milliseconds(2000));
  EXPECT_TRUE(term.find_text("検算")) << term.screen_text();
  // The constant of the check row (kekka3 from form column 32) is green.
  ptytest::CellInfo cell = term.cell(15, 34);
  EXPECT_NE(cell.text, " ") << term.screen_text();
  EXPECT_EQ(cell.fg, ptytest::ansi_of_dos(2)) << term.screen_text();
  term.send(
      "\x1b"
      "x");
  auto status = term.wait_exit(milliseconds(5000));
  ASSERT_TRUE(status && status->exited);
  EXPECT_EQ(status->code, 0);
}

}  // namespace
