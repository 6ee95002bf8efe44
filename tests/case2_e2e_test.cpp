// The (x+a)² drill in the real program, in a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "runtime/text.h"
#include "tests/support/pty_terminal.h"

namespace {

using ptytest::PtyTerminal;
using std::chrono::milliseconds;

// Reads the signed x coefficient and constant of "ｘ² ＋  ６  ｘ＋９".
std::optional<std::pair<int, int>> read_square(const std::string& row) {
  std::u32string s = rt::utf8_decode(row);
  s = s.substr(0, s.find(U'║'));  // the level and question labels follow
  auto at = s.find(U"ｘ²");
  if (at == std::u32string::npos) return std::nullopt;
  std::vector<int> signs, values;
  for (std::size_t i = at + 2; i < s.size(); ++i) {
    char32_t ch = s[i];
    if (ch == U'＋' || ch == U'－') {
      signs.push_back(ch == U'＋' ? 1 : -1);
      values.push_back(-1);
    } else if (ch >= U'０' && ch <= U'９' && !values.empty()) {
      values.back() = std::max(values.back(), 0) * 10 + static_cast<int>(ch - U'０');
    }
  }
  if (signs.size() != 2 || values[0] < 0 || values[1] < 0) return std::nullopt;
  return std::make_pair(signs[0] * values[0], signs[1] * values[1]);
}

TEST(Case2E2E, OpenFromTheMenuAndAnswerTheSquareRight) {
  PtyTerminal term;
  term.start({SOLNIKA_BINARY});
  ASSERT_TRUE(term.wait_for_text("終   了", milliseconds(5000))) << term.screen_text();
  term.send(
      "\x1b"
      "b");
  ASSERT_TRUE(term.wait_for_text("第１問", milliseconds(3000))) << term.screen_text();
  term.wait_quiet(milliseconds(100), milliseconds(2000));
  EXPECT_TRUE(term.find_text("レベル１")) << term.screen_text();
  std::optional<std::pair<int, int>> p = read_square(term.row_text(2));
  ASSERT_TRUE(p) << term.screen_text();
  int a = p->first / 2;
  ASSERT_EQ(p->first, 2 * a) << term.row_text(2);
  ASSERT_EQ(p->second, a * a) << term.row_text(2);

  // From 出題: Tab to FUGOU1 (after 展開 and 終了), set the sign, Tab into
  // the bracket's constant, type it and press 展開.
  std::string keys = "\t\t\t";
  if (a < 0) keys += " ";
  keys += "\t" + std::to_string(std::abs(a)) +
          "\x1b"
          "c";
  term.send(keys);
  ASSERT_TRUE(term.wait_for_text("正解です。", milliseconds(3000))) << term.screen_text();
  term.send("\r");
  ASSERT_TRUE(term.wait_until([&] { return !term.find_text("正解です。"); }, milliseconds(3000)));
  term.wait_quiet(milliseconds(100), milliseconds(2000));
  EXPECT_TRUE(term.find_text("検算")) << term.screen_text();
  // The constant of the check row (kekka3, row 15 from column 34) is green.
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
