/*
 * Drives the pane by running the tmux command once per action, each time through tmux(), which
 * names the same private socket. The constructor's new-session brings up the server with its
 * single session, so later commands need no target, and the destructor's kill-server ends it all.
 */
#include "tests/support/tmux_pane.h"

#include <cstdio>
#include <thread>

namespace tmuxtest {

TmuxPane::TmuxPane(const std::vector<std::string>& argv,
                   const std::vector<std::pair<std::string, std::string>>& env, int rows, int cols)
    : socket_(dir_.path() + "/tmux") {
  // No settings file of the machine's or the user's; -u: UTF-8 whatever the
  // test's own locale. The program's environment is given through env(1),
  // so that tmux's own TERM for its panes does not win.
  std::vector<std::string> args = {"new-session",        "-d", "-x", std::to_string(cols), "-y",
                                   std::to_string(rows), "--", "env"};
  // The settings must precede argv: env(1) takes leading NAME=value words as variables and the
  // first other word as the program.
  for (const auto& [name, value] : env) args.push_back(name + "=" + value);
  args.insert(args.end(), argv.begin(), argv.end());
  cmdtest::Result r = tmux(args);
  started_ = r.status == 0;
  if (!started_) error_ = cmdtest::describe(args, r);
}

TmuxPane::~TmuxPane() { tmux({"kill-server"}); }

cmdtest::Result TmuxPane::tmux(std::vector<std::string> args) const {
  args.insert(args.begin(), {"tmux", "-u", "-f", "/dev/null", "-S", socket_});
  return cmdtest::run(args);
}

void TmuxPane::key(const std::string& name) { tmux({"send-keys", name}); }

// With -l "Enter" is typed as five letters; without it, as in key(), tmux presses the Enter key.
void TmuxPane::bytes(const std::string& text) { tmux({"send-keys", "-l", text}); }

std::string TmuxPane::screen_text() const { return tmux({"capture-pane", "-p", "-N"}).out; }

Cursor TmuxPane::cursor() const {
  std::string out = tmux({"display-message", "-p", "#{cursor_flag} #{cursor_y} #{cursor_x}"}).out;
  Cursor c;
  int flag = 0;
  // Row comes before column, as in the format string. Unless all three numbers are read, the
  // cursor stays not visible.
  if (std::sscanf(out.c_str(), "%d %d %d", &flag, &c.row, &c.col) == 3) c.visible = flag != 0;
  return c;
}

bool TmuxPane::wait_for(const std::function<bool(const std::string&)>& done,
                        std::chrono::milliseconds timeout, std::string& last) const {
  auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Read before the time is checked, so `last` is filled and `done` asked at least once, even
    // with a zero timeout.
    last = screen_text();
    if (done(last)) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace tmuxtest
