// solnika: factorisation drills for the terminal.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "app/forms.h"
#include "runtime/clock_random.h"
#include "runtime/runtime.h"
#include "runtime/sdl_audio.h"
#include "runtime/terminal.h"

namespace {

constexpr const char* kUsage =
    "usage: solnika [--help | --version]\n"
    "A drill in factorising quadratic expressions, in the terminal.\n"
    "Keys: Tab and Shift-Tab move between fields, Alt+letter presses a button,\n"
    "Enter or Space presses the focused button; Alt+X ends the program.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::string arg = argv[1];
    if (argc == 2 && arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && arg == "--version") {
      std::printf("solnika %s\n", SOLNIKA_VERSION);
      return 0;
    }
    std::fprintf(stderr, "solnika: unknown argument '%s'\n%s", argv[1], kUsage);
    return 2;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("solnika: needs a terminal on standard input and output\n", stderr);
    return 2;
  }
  std::setlocale(LC_ALL, "");
  try {
    rt::TerminalBackend terminal;
    rt::SdlSound sound([&terminal] { terminal.bell(); });
    rt::SeededRandom random;
    rt::SystemClock clock;
    rt::Runtime runtime(terminal, sound, random, clock);
    app::register_forms(runtime);
    runtime.show("Kaisi");
    runtime.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "solnika: %s\n", e.what());
    return 2;
  }
  return 0;
}
