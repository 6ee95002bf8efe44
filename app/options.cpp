#include "app/options.h"

#include <string_view>

namespace app {

const char kUsage[] =
    "usage: solnika [--mute]\n"
    "       solnika --help | --version\n"
    "A full-screen drill in factorising quadratic expressions, in the terminal.\n"
    "\n"
    "  --mute     no sound and no terminal bell; the drill is otherwise the same\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Keys:\n"
    "  Tab, Shift-Tab  the next or the previous box or button\n"
    "  Alt+letter      press the button with that letter underlined (a plain\n"
    "                  letter too while a button has the focus, but not for 終了)\n"
    "  Enter, Space    press the focused button; Enter in a box tidies what was typed\n"
    "  mouse           a click presses a button or enters a box\n"
    "  Ctrl+L          paint the whole screen again\n"
    "  Alt+X           end the program (終了); so do Ctrl+C and closing the terminal\n"
    "\n"
    "Sound goes through SDL2, whose SDL_AUDIODRIVER chooses the driver; without\n"
    "a sound device the terminal bell rings instead.\n";

Options parse_options(int argc, const char* const* argv) {
  Options o;
  bool help = false, version = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--mute") {
      o.mute = true;
    } else if (o.error.empty()) {
      o.error = "unknown argument '" + std::string(arg) + "'";
    }
  }
  if (!o.error.empty())
    o.action = Options::Action::kError;
  else if (help)
    o.action = Options::Action::kHelp;
  else if (version)
    o.action = Options::Action::kVersion;
  return o;
}

}  // namespace app
