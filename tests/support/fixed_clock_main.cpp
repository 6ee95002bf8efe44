// The program on the real terminal backend, silent, with its clock stopped
// at the seconds given as its one argument: a test that drives it from
// outside the process (inside a terminal multiplexer) gets the problems the
// golden screens were made with.
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "backends/headless.h"
#include "backends/terminal.h"
#include "drill/palette.h"
#include "forms/registry.h"
#include "runtime/clock_random.h"
#include "runtime/event_loop.h"
#include "runtime/runtime.h"
#include "runtime/sound.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: solnika_fixed_clock SECONDS\n", stderr);
    return 2;
  }
  std::setlocale(LC_CTYPE, "");
  rt::TerminalBackend terminal(rt::Marks{drill::palette::kWrong, false, false});
  rt::SilentSound sound;
  rt::SeededRandom random;
  rt::FixedClock clock;
  clock.set_seconds(std::atoi(argv[1]));
  rt::Runtime runtime(terminal, sound, random, clock);
  forms::register_forms(runtime);
  runtime.show("Kaisi");
  rt::run_until_ended(runtime, terminal);
  return 0;
}
