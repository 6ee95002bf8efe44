// The command line: what the program is asked to do before it takes the
// terminal.
#pragma once

#include <string>

namespace app {

struct Options {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  bool mute = false;  // no sound and no bell
  std::string error;  // kError: what was wrong, for the message
};

// Any argument other than --help, --version and --mute is an error; of
// the rest --help comes first, then --version, and --mute goes with a run.
Options parse_options(int argc, const char* const* argv);

// The text of --help: the options and the keys.
extern const char kUsage[];

}  // namespace app
