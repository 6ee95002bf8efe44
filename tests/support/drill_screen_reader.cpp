#include "tests/support/drill_screen_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/text.h"

namespace e2e {
namespace {

bool full_width_digit(char32_t ch) { return ch >= U'０' && ch <= U'９'; }

// A signed term after x²: its digits (none yet: -1), whether it ends in x.
struct Term {
  int sign = 1;
  int digits = -1;
  bool x = false;
};

}  // namespace

std::optional<Quadratic> read_problem_row(const std::string& row) {
  std::u32string s = rt::utf8_decode(row);
  s = s.substr(0, s.find(U'║'));  // the level and question labels follow
  std::size_t at = s.find(U"ｘ²");
  if (at == std::u32string::npos) return std::nullopt;

  Quadratic q;
  int lead_sign = 1, lead = -1;
  for (std::size_t i = 0; i < at; ++i) {
    if (s[i] == U'－') lead_sign = -1;
    if (full_width_digit(s[i])) lead = std::max(lead, 0) * 10 + static_cast<int>(s[i] - U'０');
  }
  q.a = lead_sign * (lead < 0 ? 1 : lead);

  std::vector<Term> terms;
  for (std::size_t i = at + 2; i < s.size(); ++i) {
    char32_t ch = s[i];
    if (ch == U'＋' || ch == U'－') {
      terms.push_back(Term{ch == U'＋' ? 1 : -1});
    } else if (terms.empty() || terms.back().x) {
      if (full_width_digit(ch) || ch == U'ｘ') return std::nullopt;  // no sign before it
    } else if (full_width_digit(ch)) {
      terms.back().digits = std::max(terms.back().digits, 0) * 10 + static_cast<int>(ch - U'０');
    } else if (ch == U'ｘ') {
      terms.back().x = true;
    }
  }
  // An x term, if any, comes first; the constant is last and has digits.
  bool x_term = !terms.empty() && terms.front().x;
  if (terms.size() != (x_term ? 2u : 1u) || terms.back().x || terms.back().digits < 0) return std::nullopt;
  if (x_term) q.b = terms.front().sign * (terms.front().digits < 0 ? 1 : terms.front().digits);
  q.c = terms.back().sign * terms.back().digits;
  return q;
}

std::optional<Quadratic> read_problem(const ptytest::PtyTerminal& term) {
  return read_problem_row(term.row_text(kProblemRow));
}

std::optional<std::pair<int, int>> factor_constants(int b, int c) {
  long long disc = static_cast<long long>(b) * b - 4LL * c;
  if (disc < 0) return std::nullopt;
  auto s = static_cast<long long>(std::llround(std::sqrt(static_cast<double>(disc))));
  if (s * s != disc || (b - s) % 2 != 0) return std::nullopt;
  return std::make_pair(static_cast<int>((b - s) / 2), static_cast<int>((b + s) / 2));
}

std::string question_label(int n) {
  std::u32string digits;
  for (char ch : std::to_string(n)) digits.push_back(U'０' + static_cast<char32_t>(ch - '0'));
  return "第" + rt::utf8_encode(digits) + "問";
}

void expect_check_constant(const ptytest::PtyTerminal& term, int dos_colour) {
  EXPECT_TRUE(term.find_text("検算")) << term.screen_text();
  // kekka3 stands at form row 13, column 32: inside the frame and its own
  // border that is screen row 15, column 34.
  ptytest::CellInfo cell = term.cell(15, 34);
  EXPECT_NE(cell.text, " ") << term.screen_text();
  EXPECT_EQ(cell.fg, ptytest::ansi_of_dos(dos_colour)) << term.screen_text();
}

}  // namespace e2e
