// Every form as the pupil sees it, compared with reviewed golden files: the
// start menu, and each drill at each level (the mixed drill in both answer
// forms and with a problem without an x term) with an answer typed into
// every box and 展開 pressed. `make golden` rewrites the files for review.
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
    EXPECT_EQ(p.messages, s.right ? std::vector<std::string>{"正解です。"} : std::vector<std::string>{});
    EXPECT_TRUE(golden::matches(s.name, golden::describe(p.screen, p.cursor)));
  }
}

}  // namespace
