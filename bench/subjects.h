// The programs measured side by side, and how a session with each goes:
// starting it on its own 80x25 pseudo-terminal, knowing its first screen is
// complete, and counting what it writes in answer to a key.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/pty_terminal.h"

namespace bench {

using Env = std::vector<std::pair<std::string, std::string>>;
using std::chrono::milliseconds;

struct Subject {
  std::string name;
  std::vector<std::string> argv;
  std::string ready_text;  // on its first screen, once that is complete
  std::string quit_keys;
};

Subject solnika(const std::string& binary);
Subject dialog_menu();   // dialog --menu with five items
Subject dialog_input();  // dialog --inputbox: where dialog has a box to type digits into
Subject floor_program(const std::string& binary);

// How long a program may take for one step; valgrind's are far slower.
struct Pace {
  milliseconds start{5000};
  milliseconds quiet{150};    // silence that ends an answer to a key
  milliseconds answer{2000};  // wait for the first byte of an answer
};
constexpr Pace kNative{};
constexpr Pace kUnderValgrind{milliseconds(60000), milliseconds(150), milliseconds(20000)};

class Session {
 public:
  // Starts `s` (after `wrapper`, e.g. valgrind) and waits for its first
  // screen; throws when it does not come.
  Session(const Subject& s, const Env& env = {}, const std::vector<std::string>& wrapper = {},
          Pace pace = kNative);
  ptytest::PtyTerminal& term() { return *term_; }
  pid_t pid() const { return term_->pid(); }
  // Start-up: from just before the fork to the last byte of the first screen.
  double startup_ms() const { return startup_ms_; }

  // Sends `keys`; the bytes written in answer, once it has been quiet.
  std::size_t answer(std::string_view keys);
  // The bytes of the last answer.
  std::string_view last_answer() const;
  // Sends the quit keys and waits for the end (killing it after a while).
  bool quit();

 private:
  const Subject& subject_;
  Pace pace_;
  std::unique_ptr<ptytest::PtyTerminal> term_;
  double startup_ms_ = 0;
  std::size_t answer_from_ = 0;
};

// With BENCH_TRACE set in the environment, every answer is shown on
// standard error with its controls made readable.
void trace(const std::string& who, std::string_view keys, std::string_view bytes);

}  // namespace bench
