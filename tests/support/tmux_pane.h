// A program in a pane of a terminal multiplexer (tmux) with a server of its
// own, on a socket in a scratch folder: keys go in as tmux sends them, and
// the screen is read back as tmux shows it.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/commands.h"

namespace tmuxtest {

struct Cursor {
  bool visible = false;
  int row = -1, col = -1;
};

class TmuxPane {
 public:
  // Starts argv, with `env` added, alone in a pane of `rows` x `cols`.
  TmuxPane(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
           int rows = 25, int cols = 80);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Whether the server and its pane came up; `error()` says why not.
  bool started() const { return started_; }
  const std::string& error() const { return error_; }

  // A key by tmux's own name ("M-a", "Enter"), and bytes sent as they are.
  void key(const std::string& name);
  void bytes(const std::string& text);

  // Every row as shown, trailing blanks included, each followed by '\n'.
  std::string screen_text() const;
  Cursor cursor() const;
  // Reads the screen until `done` holds for it, or `timeout` passes; the
  // last screen read is left in `last`.
  bool wait_for(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds timeout,
                std::string& last) const;

 private:
  cmdtest::Result tmux(std::vector<std::string> args) const;

  cmdtest::ScratchDir dir_;
  std::string socket_;
  bool started_ = false;
  std::string error_;
};

}  // namespace tmuxtest
