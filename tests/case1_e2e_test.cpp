// The (x+a)(x+b) drill in the real program, in a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/text.h"
#include "tests/support/pty_terminal.h"

namespace {

using ptytest::PtyTerminal;
using std::chrono::milliseconds;

struct Problem {
  int pb, pc;
};

// Reads "ｘ² ＋  ５ ｘ－６" (x coefficient 1 left out) from the problem row.
std::optional<Problem> read_problem(const std::string& row) {
  std::u32string s = rt::utf8_decode(row);
  s = s.substr(0, s.find(U'║'));  // the level and question labels follow
  auto at = s.find(U"ｘ²");
  if (at == std::u32string::npos) return std::nullopt;
  std::vector<int> signs, values;
  bool in_number = false;
  for (std::size_t i = at + 2; i < s.size(); ++i) {
    char32_t ch = s[i];
    if (ch == U'＋' || ch == U'－') {
      signs.push_back(ch == U'＋' ? 1 : -1);
      values.push_back(-1);
      in_number = false;
    } else if (ch >= U'０' && ch <= U'９' && !values.empty()) {
      if (!in_number) values.back() = 0;
      values.back() = values.back() * 10 + static_cast<int>(ch - U'０');
      in_number = true;
    } else if (ch == U'ｘ' && !values.empty() && values.back() < 0) {
      values.back() = 1;
    }
  }
  if (signs.size() != 2 || values[1] < 0) return std::nullopt;
  return Problem{signs[0] * values[0], signs[1] * values[1]};
}

// Answers (x + r1)(x + r2) from the focus on 出題: Tab to the first sign
// button, set it, the constant box, the second sign and box, then Alt+C.
std::string answer_keys(int r1, int r2) {
  std::string keys = "\t\t\t";
  if (r1 < 0) keys += " ";
  keys += "\t" + std::to_string(std::abs(r1)) + "\t";
  if (r2 < 0) keys += " ";
  keys += "\t" + std::to_string(std::abs(r2)) +
          "\x1b"
          "c";
  return keys;
}

TEST(Case1E2E, RightAnswerShowsTheMessageWrongOneLightRed) {
  PtyTerminal term;
  term.start({SOLNIKA_BINARY});
  ASSERT_TRUE(term.wait_for_text("終   了", milliseconds(5000))) << term.screen_text();
  term.send(
      "\x1b"
      "a");
  ASSERT_TRUE(term.wait_for_text("第１問", milliseconds(3000))) << term.screen_text();
  term.wait_quiet(milliseconds(100), milliseconds(2000));
  std::optional<Problem> p = read_problem(term.row_text(2));
  ASSERT_TRUE(p) << term.screen_text();
  std::optional<std::pair<int, int>> roots;
  for (int r1 = -8; r1 <= 11 && !roots; ++r1)
    for (int r2 = -8; r2 <= 11; ++r2)
      if (r1 + r2 == p->pb && r1 * r2 == p->pc) roots = {r1, r2};
  ASSERT_TRUE(roots) << term.row_text(2);

  term.send(answer_keys(roots->first, roots->second));
  ASSERT_TRUE(term.wait_for_text("正解です。", milliseconds(3000))) << term.screen_text();
  term.send("\r");
  ASSERT_TRUE(term.wait_until([&] { return !term.find_text("正解です。"); }, milliseconds(3000)));

  // A wrong answer: the constant of the first factor one too big.
  term.send(answer_keys(roots->first + 1, roots->second));
  term.wait_quiet(milliseconds(200), milliseconds(3000));
  EXPECT_FALSE(term.find_text("正解です。")) << term.screen_text();
  // The constant term of the check row (kekka3, row 15 from column 34) is light red.
  ptytest::CellInfo cell = term.cell(15, 34);
  EXPECT_NE(cell.text, " ") << term.screen_text();
  EXPECT_EQ(cell.fg, 9) << term.screen_text();
  term.send(
      "\x1b"
      "x");
  auto status = term.wait_exit(milliseconds(5000));
  ASSERT_TRUE(status && status->exited);
  EXPECT_EQ(status->code, 0);
}

}  // namespace
