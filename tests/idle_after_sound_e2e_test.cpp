// An idle program uses nothing, also after it has made a sound: the audio
// device is closed after a few seconds of silence and SDL's audio shut
// down with it (ALSA's backend would otherwise look for new devices ten
// times a second). The real binary, counting its threads and wake-ups.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/drill_keys.h"
#include "tests/support/drill_steps.h"
#include "tests/support/pty_terminal.h"

namespace {

using ptytest::PtyTerminal;
using std::chrono::milliseconds;

std::vector<std::string> tasks(pid_t pid) {
  std::vector<std::string> out;
  std::string dir = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(dir + "/" + e->d_name);
    closedir(d);
  }
  return out;
}

// Context switches of all its threads: every time one of them woke.
long long wakeups(pid_t pid) {
  long long n = 0;
  for (const std::string& t : tasks(pid)) {
    std::ifstream in(t + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.find("ctxt_switches:") != std::string::npos) n += std::stoll(line.substr(line.find(':') + 1));
  }
  return n;
}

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
  for (const std::string& t : tasks(term.pid())) {
    std::string name;
    std::getline(std::ifstream(t + "/comm"), name);
    EXPECT_TRUE(name == "solnika" || name == "solnika-sound") << "thread " << name << " left running";
  }
  long long before = wakeups(term.pid());
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_EQ(wakeups(term.pid()) - before, 0) << "woke while idle";
  e2e::quit_with_owari(term);
}

INSTANTIATE_TEST_SUITE_P(Drivers, IdleAfterSound,
                         testing::Values(std::make_pair("disk", "/dev/null"), std::make_pair("alsa", "")),
                         [](const auto& info) { return std::string(info.param.first); });

}  // namespace
