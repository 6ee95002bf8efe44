// An idle program uses nothing, also after it has made a sound: the audio
// device is closed after a few seconds of silence and SDL's audio shut
// down with it (ALSA's backend would otherwise look for new devices ten
// times a second). The real binary, counting its threads and wake-ups.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/drill_keys.h"
#include "tests/support/drill_steps.h"
#include "tests/support/proc_stats.h"
#include "tests/support/pty_terminal.h"

namespace {

using ptytest::PtyTerminal;
using std::chrono::milliseconds;

class IdleAfterSound : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(IdleAfterSound, NoThreadAndNoWakeUpOnceTheSilenceHasLasted) {
  PtyTerminal term;
  ASSERT_TRUE(e2e::start_at_menu(
      term, {{"SDL_AUDIODRIVER", GetParam().first}, {"SDL_DISKAUDIOFILE", GetParam().second}}));
  ASSERT_TRUE(e2e::open_drill(term, 'a'));
  term.send(e2e::alt('c'));  // empty boxes: a wrong answer, its tone
  ASSERT_TRUE(term.wait_for_text("検算", e2e::kStepTimeout)) << term.screen_text();
  // The tone lasts a quarter of a second; the device closes three seconds after.
  std::this_thread::sleep_for(milliseconds(4500));
  // The program's own threads only: its sound thread waits with no timeout.
  for (const std::string& name : ptytest::thread_names(term.pid()))
    EXPECT_TRUE(name == "solnika" || name == "solnika-sound") << "thread " << name << " left running";
  long long before = ptytest::wakeups(term.pid());
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_EQ(ptytest::wakeups(term.pid()) - before, 0) << "woke while idle";
  e2e::quit_with_owari(term);
}

INSTANTIATE_TEST_SUITE_P(Drivers, IdleAfterSound,
                         testing::Values(std::make_pair("disk", "/dev/null"), std::make_pair("alsa", "")),
                         [](const auto& info) { return std::string(info.param.first); });

}  // namespace
