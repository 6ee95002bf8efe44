// Every form as the pupil sees it, compared with reviewed golden files: the
// start menu, and each drill at each level (the mixed drill in both answer
// forms and with a problem without an x term) with an answer typed into
// every box and 展開 pressed, and the message box 展開 opens. `make golden`
// rewrites the files for review.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scenes.h"
#include "tests/support/golden_screen.h"

namespace {

TEST(GoldenScreens, StartMenu) {
  app::Played p = app::play_start_menu();
  EXPECT_TRUE(golden::matches("Kaisi", golden::describe(p.screen, p.cursor)));
}

TEST(GoldenScreens, EveryDrillAtEveryLevelAfterExpanding) {
  for (const app::Scene& s : app::drill_scenes()) {
    SCOPED_TRACE(s.name);
    app::Played p = app::play(s);
    std::vector<std::string> messages;
    if (s.right) messages.push_back("正解です。");
    if (s.message) messages.push_back(s.message);
    EXPECT_EQ(p.messages, messages);
    EXPECT_TRUE(golden::matches(s.name, golden::describe(p.screen, p.cursor)));
  }
}

// The screen while 展開's message box is open: 正解です。 over a right answer,
// 型が違います over a perfect square answered as two factors. Where 検算
// stands meanwhile is each drill's own: with the box, or once it is dismissed.
TEST(GoldenScreens, EveryMessageBoxOf展開WhileItIsOpen) {
  int boxes = 0;
  for (const app::Scene& s : app::drill_scenes()) {
    SCOPED_TRACE(s.name);
    app::Played p = app::play(s);
    if (!p.message_screen) continue;
    ++boxes;
    EXPECT_TRUE(golden::matches(s.name + "_message", golden::describe(*p.message_screen, p.message_cursor)));
  }
  EXPECT_GE(boxes, 8);  // every right scene, and the wrong form
}

}  // namespace
