// The mixed drill in the real program, in a pseudo-terminal: a perfect
// square answered in the squared form, then as two factors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/text.h"
#include "tests/support/pty_terminal.h"

namespace {

using ptytest::PtyTerminal;
using std::chrono::milliseconds;

const std::string kAlt = "\x1b";

struct Problem {
  int pb, pc;
};

// Reads "ｘ² ＋  ６  ｘ＋９" (x coefficient 1 left out) or, without x term,
// "ｘ²        －９" from the problem row.
std::optional<Problem> read_problem(const std::string& row) {
  std::u32string s = rt::utf8_decode(row);
  s = s.substr(0, s.find(U'║'));  // the level and question labels follow
  auto at = s.find(U"ｘ²");
  if (at == std::u32string::npos) return std::nullopt;
  std::vector<int> signs, values;
  bool x_term = false;
  for (std::size_t i = at + 2; i < s.size(); ++i) {
    char32_t ch = s[i];
    if (ch == U'＋' || ch == U'－') {
      signs.push_back(ch == U'＋' ? 1 : -1);
      values.push_back(-1);
    } else if (ch >= U'０' && ch <= U'９' && !values.empty()) {
      if (values.back() < 0) values.back() = 0;
      values.back() = values.back() * 10 + static_cast<int>(ch - U'０');
    } else if (ch == U'ｘ' && signs.size() == 1) {
      x_term = true;
      if (values.back() < 0) values.back() = 1;
    }
  }
  if (signs.size() != (x_term ? 2u : 1u) || values.back() < 0) return std::nullopt;
  if (!x_term) return Problem{0, signs[0] * values[0]};
  return Problem{signs[0] * values[0], signs[1] * values[1]};
}

// "第１２問": the question label for n.
std::string question(int n) {
  std::u32string digits;
  for (char ch : std::to_string(n)) digits.push_back(U'０' + (ch - '0'));
  return "第" + rt::utf8_encode(digits) + "問";
}

TEST(NiiE2E, PerfectSquareRightInTheSquaredFormRejectedAsTwoFactors) {
  PtyTerminal term;
  term.start({SOLNIKA_BINARY});
  ASSERT_TRUE(term.wait_for_text("終   了", milliseconds(5000))) << term.screen_text();
  term.send(kAlt + "d");
  ASSERT_TRUE(term.wait_for_text("２乗型", milliseconds(3000))) << term.screen_text();
  ASSERT_TRUE(term.find_text("第１問")) << term.screen_text();
  term.wait_quiet(milliseconds(100), milliseconds(2000));

  // 出題 until the problem is a perfect square x² + 2a x + a².
  std::optional<int> a;
  for (int n = 2; n < 200 && !a; ++n) {
    term.send(kAlt + "a");
    std::string mon = question(n);
    ASSERT_TRUE(term.wait_for_text(mon, milliseconds(3000))) << mon << "\n" << term.screen_text();
    term.wait_quiet(milliseconds(50), milliseconds(2000));
    std::optional<Problem> p = read_problem(term.row_text(2));
    ASSERT_TRUE(p) << term.screen_text();
    if (p->pb != 0 && p->pb % 2 == 0 && (p->pb / 2) * (p->pb / 2) == p->pc) a = p->pb / 2;
  }
  ASSERT_TRUE(a) << "no perfect square came up";
  std::string sign = *a < 0 ? " " : "", digits = std::to_string(std::abs(*a));

  // Squared form: NIJYOU, then from it Tab round to FUGOU1 and d(1).
  term.send(kAlt + "p");
  ASSERT_TRUE(term.wait_for_text("通常型", milliseconds(3000))) << term.screen_text();
  EXPECT_EQ(term.cell(7, 33).text, "²") << term.screen_text();
  term.send("\t\t\t\t" + sign + "\t" + digits + kAlt + "c");
  ASSERT_TRUE(term.wait_for_text("正解です。", milliseconds(3000))) << term.screen_text();
  term.send("\r");
  ASSERT_TRUE(term.wait_until([&] { return !term.find_text("正解です。"); }, milliseconds(3000)));

  // The same answer as two factors; FUGOU1 keeps its sign.
  term.send(kAlt + "p");
  ASSERT_TRUE(term.wait_for_text("２乗型", milliseconds(3000))) << term.screen_text();
  term.send("\t\t\t\t\t" + digits + "\t" + sign + "\t" + digits + kAlt + "c");
  ASSERT_TRUE(term.wait_for_text("型が違います", milliseconds(3000))) << term.screen_text();
  EXPECT_FALSE(term.find_text("正解です。"));
  term.send("\r");
  ASSERT_TRUE(term.wait_until([&] { return !term.find_text("型が違います"); }, milliseconds(3000)));

  term.send(kAlt + "x");
  auto status = term.wait_exit(milliseconds(5000));
  ASSERT_TRUE(status && status->exited);
  EXPECT_EQ(status->code, 0);
}

}  // namespace
