// --mute on the real binary: the scale of a right answer and the tone of a
// wrong one make no sound and ring no bell, and the drill is the same.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/drill_steps.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/sound_file.h"

namespace {

using e2e::milliseconds;
using ptytest::PtyTerminal;

struct MuteCase {
  const char* what;
  bool mute;
  bool disk;  // SDL's disk driver, whose file holds what was sounded; else no driver at all, so the bell
};

class Mute : public ::testing::TestWithParam<MuteCase> {};

// Unmuted runs of the same steps show that the test hears a sound or a bell
// where there is one.
TEST_P(Mute, NoSoundNoBellTheDrillTheSame) {
  const MuteCase& m = GetParam();
  e2e::SoundFile file;
  std::vector<std::pair<std::string, std::string>> env = file.env();
  if (!m.disk) env = {{"SDL_AUDIODRIVER", "nonexistent"}};
  std::vector<std::string> args;
  if (m.mute) args.push_back("--mute");
  PtyTerminal term;
  ASSERT_TRUE(e2e::start_at_menu(term, env, args));

  // A right answer still says so; a wrong one is still coloured light red.
  ASSERT_NO_FATAL_FAILURE(e2e::answer_first_problem_right(term));
  ASSERT_TRUE(e2e::close_message(term, "正解です。"));
  term.send(e2e::alt('a'));  // 出題: empty boxes read (x＋0)(x＋0), never the problem
  ASSERT_TRUE(term.wait_for_text(e2e::question_label(2), e2e::kStepTimeout)) << term.screen_text();
  term.send(e2e::alt('c'));
  term.wait_quiet(milliseconds(200), e2e::kStepTimeout);
  EXPECT_FALSE(term.find_text("正解です。")) << term.screen_text();
  e2e::expect_check_constant(term, e2e::kLightRed);

  auto heard = [&] { return term.bell_rung() || file.sounding_samples() > 0; };
  if (m.mute) {
    // Long enough for the scale and the tone to have been written or rung.
    term.wait_until(heard, milliseconds(1500));
    EXPECT_FALSE(term.bell_rung());
    EXPECT_EQ(file.sounding_samples(), 0);
  } else {
    EXPECT_TRUE(term.wait_until(heard, e2e::kStepTimeout));
  }
  e2e::quit_with_owari(term);
}

INSTANTIATE_TEST_SUITE_P(Drivers, Mute,
                         ::testing::Values(MuteCase{"muted_disk_driver", true, true},
                                           MuteCase{"muted_without_a_driver", true, false},
                                           MuteCase{"disk_driver", false, true},
                                           MuteCase{"without_a_driver", false, false}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
