// Every form inside tmux, as a school's machines often run the program:
// tmux is the terminal, told what kind it is by TERM (xterm-256color is a
// common setting inside it), and each screen tmux shows must read as its
// golden screen, frames and all. The program runs with its clock stopped,
// so that the problems are those of the golden screens; each scene's events
// are the ones the golden screens were played with, sent as keys, text and
// mouse clicks through tmux.
#include <gtest/gtest.h>

#include <string>

#include "app/scenes.h"
#include "runtime/text.h"
#include "tests/support/drill_steps.h"
#include "tests/support/golden_screen.h"
#include "tests/support/tmux_pane.h"

namespace {

using tmuxtest::TmuxPane;

// What a terminal sends for `e`: tmux's own name for the keys, the text and
// an SGR mouse click (press and release, 1-based) as bytes.
void send(TmuxPane& pane, const rt::InputEvent& e) {
  switch (e.key) {
    case rt::Key::Alt:
      pane.key("M-" + rt::utf8_encode(e.ch));
      break;
    case rt::Key::Char:
      pane.bytes(rt::utf8_encode(e.ch));
      break;
    case rt::Key::Enter:
      pane.key("Enter");
      break;
    case rt::Key::Mouse: {
      std::string at = std::to_string(e.col + 1) + ";" + std::to_string(e.row + 1);
      pane.bytes("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
      break;
    }
    default:
      FAIL() << "a scene sent an event this test cannot type";
  }
}

// Waits for the pane to show the golden screen `name`, then compares.
testing::AssertionResult shows(const TmuxPane& pane, const std::string& name) {
  auto matches = [&](const std::string& text) {
    return golden::text_matches(name, text, pane.cursor().visible);
  };
  std::string last;
  pane.wait_for([&](const std::string& text) { return bool(matches(text)); }, e2e::kStepTimeout, last);
  return matches(last);
}

class InTmux : public ::testing::TestWithParam<const char*> {
 protected:
  std::unique_ptr<TmuxPane> start(int seconds) {
    auto pane =
        std::make_unique<TmuxPane>(std::vector<std::string>{SOLNIKA_FIXED_CLOCK, std::to_string(seconds)},
                                   std::vector<std::pair<std::string, std::string>>{
                                       {"TERM", GetParam()}, {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}});
    EXPECT_TRUE(pane->started()) << pane->error();
    return pane;
  }
};

TEST_P(InTmux, EveryFormReadsAsItsGoldenScreen) {
  {
    auto pane = start(0);
    EXPECT_TRUE(shows(*pane, "Kaisi"));
  }
  for (const app::Scene& s : app::drill_scenes()) {
    SCOPED_TRACE(s.name);
    auto pane = start(s.seconds);
    ASSERT_TRUE(shows(*pane, "Kaisi"));
    app::Played played = app::play(s, [&](const rt::InputEvent& e) { send(*pane, e); });
    if (played.message_screen) {
      EXPECT_TRUE(shows(*pane, s.name + "_message"));
      pane->key("Enter");
    }
    EXPECT_TRUE(shows(*pane, s.name));
  }
}

// xterm-256color repeats characters (rep), the others do not; all three
// are what TERM says inside tmux on one machine or another.
INSTANTIATE_TEST_SUITE_P(Terms, InTmux, ::testing::Values("xterm-256color", "tmux-256color", "screen"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
