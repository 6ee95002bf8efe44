// Ways out of the real program at awkward moments, in a pseudo-terminal: a
// message box open while the rising scale still sounds, a storm of
// window-size changes in the middle of a drill, and a letter that must not be
// one.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/screen.h"
#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/drill_steps.h"
#include "tests/support/exit_checks.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/sound_file.h"

namespace {

using e2e::milliseconds;
using ptytest::PtyTerminal;

constexpr char kNotice[] = "広げてください";

struct BoxCase {
  const char* what;
  std::function<void(PtyTerminal&)> act;
  bool ends;  // the program ends; otherwise the box closes and the drill goes on
};

class MessageBoxWhileTheScalePlays : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxWhileTheScalePlays, EndsCleanlyOrGoesOn) {
  e2e::SoundFile sound;
  PtyTerminal term;
  ASSERT_TRUE(e2e::start_at_menu(term, sound.env()));
  ASSERT_NO_FATAL_FAILURE(e2e::answer_first_problem_right(term));
  // The scale (21 notes, over two seconds) is still being written out with
  // the box open.
  long at_open = sound.sounding_samples();
  ASSERT_TRUE(term.wait_until([&] { return sound.sounding_samples() > at_open + 2400; }, e2e::kStepTimeout))
      << "no sound written while the box is open (" << at_open << " samples before)";
  ASSERT_TRUE(term.find_text("正解です。")) << term.screen_text();

  GetParam().act(term);
  if (GetParam().ends) {
    e2e::expect_clean_exit(term);
    e2e::expect_restored(term);
    // Back on the shell's screen, with nothing written over it.
    std::string shell = term.screen_text();
    EXPECT_EQ(shell.find_first_not_of(" \n"), std::string::npos) << shell;
    return;
  }
  ASSERT_TRUE(term.wait_until([&] { return !term.find_text("正解です。"); }, e2e::kStepTimeout))
      << term.screen_text();
  EXPECT_TRUE(term.find_text("検算")) << term.screen_text();
  EXPECT_FALSE(term.wait_exit(milliseconds(100))) << "ended after the box";
  // The focus is on 出題: Enter asks the next question.
  term.send("\r");
  EXPECT_TRUE(term.wait_for_text(e2e::question_label(2), e2e::kStepTimeout)) << term.screen_text();
  e2e::quit_with_owari(term);
  e2e::expect_restored(term);
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, MessageBoxWhileTheScalePlays,
    ::testing::Values(BoxCase{"Enter", [](PtyTerminal& t) { t.send("\r"); }, false},
                      BoxCase{"CtrlC", [](PtyTerminal& t) { t.send("\x03"); }, true},
                      BoxCase{"Sigint", [](PtyTerminal& t) { t.send_signal(SIGINT); }, true},
                      BoxCase{"Sigterm", [](PtyTerminal& t) { t.send_signal(SIGTERM); }, true},
                      BoxCase{"Sighup", [](PtyTerminal& t) { t.send_signal(SIGHUP); }, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(WaysOut, AStrayLetterIsNoWayOut) {
  // "x", the letter of every problem, is also 終了's access key.
  PtyTerminal term;
  ASSERT_TRUE(e2e::start_at_menu(term));
  term.send("x");  // the focus on the menu's first button
  ASSERT_FALSE(term.wait_exit(milliseconds(300))) << "a plain x ended the program at the menu";
  ASSERT_TRUE(e2e::open_drill(term, 'a'));
  term.send(e2e::alt('c'));  // 展開 with empty boxes: the focus goes to 出題
  ASSERT_TRUE(term.wait_for_text("検算", e2e::kStepTimeout)) << term.screen_text();
  term.send("x");
  ASSERT_FALSE(term.wait_exit(milliseconds(300))) << "a plain x after 展開 ended the program";
  // The focus is still on 出題: Enter asks the next question.
  term.send("\r");
  EXPECT_TRUE(term.wait_for_text(e2e::question_label(2), e2e::kStepTimeout)) << term.screen_text();
  e2e::quit_with_owari(term);
  e2e::expect_restored(term);
}

// The 80×25 screen as it stands from (top, left), a string a row.
std::vector<std::string> drill_rows(const PtyTerminal& term, int top, int left) {
  std::vector<std::string> rows;
  for (int r = 0; r < rt::kRows; ++r) rows.push_back(term.cells_text(top + r, left, rt::kCols));
  return rows;
}

// Whether every cell of the terminal outside the 80×25 screen at (top, left)
// is blank: nothing left over from an earlier size.
bool blank_around(const PtyTerminal& term, int top, int left) {
  for (int r = 0; r < term.rows(); ++r) {
    bool inside = r >= top && r < top + rt::kRows;
    std::string blank_left(inside ? left : term.cols(), ' ');
    if (term.cells_text(r, 0, static_cast<int>(blank_left.size())) != blank_left) return false;
    int right = left + rt::kCols;
    if (inside && term.cells_text(r, right, term.cols() - right) != std::string(term.cols() - right, ' '))
      return false;
  }
  return true;
}

std::string joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += r + "\n";
  return out;
}

// Window sizes as a pupil dragging the corner passes through, by turns one
// that holds 80×25 and one that does not (down to a single cell).
std::vector<std::pair<int, int>> storm_sizes() {
  std::vector<std::pair<int, int>> sizes;
  for (int i = 0; i < 50; ++i) {
    if (i % 2 == 0)
      sizes.emplace_back(rt::kRows + (i * 3) % 20, rt::kCols + (i * 7) % 50);
    else
      sizes.emplace_back(1 + (i * 5) % 30, 1 + (i * 11) % rt::kCols);
  }
  return sizes;
}

TEST(WaysOut, ResizeStormAndShrinkBelow80x25AndBack) {
  PtyTerminal term;
  ASSERT_TRUE(e2e::start_at_menu(term));
  ASSERT_TRUE(e2e::open_drill(term, 'a'));
  // Something typed: FUGOU1 turned to －, 12 in the box after it.
  term.send(e2e::AnswerKeys().sign(-1).number(12).keys());
  ASSERT_TRUE(term.wait_for_text("│ － ││12", e2e::kStepTimeout)) << term.screen_text();
  term.wait_quiet(milliseconds(100), milliseconds(2000));
  const std::vector<std::string> before = drill_rows(term, 0, 0);
  const std::pair<int, int> cursor = term.cursor();

  for (auto [rows, cols] : storm_sizes()) {
    term.resize(rows, cols);
    term.pump(milliseconds(1));
  }

  term.resize(20, 60);
  ASSERT_TRUE(term.wait_until(
      [&] { return term.find_text(kNotice) && !term.find_text(e2e::question_label(1)); }, e2e::kStepTimeout))
      << term.screen_text();
  ASSERT_FALSE(term.wait_exit(milliseconds(0))) << "ended in the storm";

  // The cursor may come back in a write after the screen's.
  term.resize(rt::kRows, rt::kCols);
  EXPECT_TRUE(term.wait_until(
      [&] { return drill_rows(term, 0, 0) == before && term.cursor() == cursor && term.cursor_visible(); },
      e2e::kStepTimeout))
      << "before:\n"
      << joined(before) << "now:\n"
      << term.screen_text() << "cursor " << (term.cursor_visible() ? "shown" : "hidden");

  // Larger: the same drill, centred.
  term.resize(31, 96);
  std::pair<int, int> moved{cursor.first + 3, cursor.second + 8};
  EXPECT_TRUE(term.wait_until([&] { return drill_rows(term, 3, 8) == before && term.cursor() == moved; },
                              e2e::kStepTimeout))
      << term.screen_text();
  EXPECT_TRUE(blank_around(term, 3, 8)) << term.screen_text();

  // Keys still reach the box.
  term.send("3");
  EXPECT_TRUE(term.wait_for_text("123", e2e::kStepTimeout)) << term.screen_text();
  e2e::quit_with_owari(term);
  e2e::expect_restored(term);
}

}  // namespace
