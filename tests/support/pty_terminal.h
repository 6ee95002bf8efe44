// Runs a program in a pseudo-terminal whose output goes through libvterm, so
// a test sees the screen as a terminal would show it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace ptytest {

using std::chrono::milliseconds;

// An environment value that removes the variable instead.
inline const std::string kUnset = "\x7f(unset)";

struct CellInfo {
  std::string text;  // UTF-8; " " for an empty cell
  int width = 1;     // 2 for a wide character; its right cell reads as "", width 0, same colours
  int fg = -1;       // palette index 0-255; -1 the terminal's default, -2 direct RGB
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
};

struct ExitStatus {
  bool exited = false;  // ended through exit(): `code` holds the status
  int code = -1;
  int signal = 0;  // killed by this signal
};

class PtyTerminal {
 public:
  explicit PtyTerminal(int rows = 25, int cols = 80);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Starts argv in the terminal with TERM=xterm-256color, LANG=LC_ALL=C.UTF-8,
  // SDL_AUDIODRIVER=dummy, plus `env` (name, value; kUnset removes the
  // variable); `ignored` signals start out ignored, as under nohup.
  void start(const std::vector<std::string>& argv,
             const std::vector<std::pair<std::string, std::string>>& env = {},
             const std::vector<int>& ignored = {});
  // Runs `body` in a forked child on the terminal, with the same environment;
  // its result is the exit status.
  void start_function(const std::function<int()>& body);

  void send(std::string_view bytes);
  // Reads what the program writes for up to `timeout`; true if anything came.
  bool pump(milliseconds timeout);
  bool wait_until(const std::function<bool()>& done, milliseconds timeout);
  bool wait_for_text(std::string_view text, milliseconds timeout);
  // Pumps until nothing has come for `quiet`; false if that never happened
  // within `timeout`.
  bool wait_quiet(milliseconds quiet, milliseconds timeout);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  std::string row_text(int row) const;  // as shown, trailing blanks included
  std::string screen_text() const;      // all rows, each followed by '\n'
  // The text of `count` cells from `col`; a wide character's right half adds nothing.
  std::string cells_text(int row, int col, int count) const;
  // Row and column (in cells) where `text` starts, if on screen.
  std::optional<std::pair<int, int>> find_text(std::string_view text) const;
  CellInfo cell(int row, int col) const;
  std::pair<int, int> cursor() const { return cursor_; }

  void resize(int rows, int cols);
  void send_signal(int sig);
  // To the terminal's foreground process group, as the terminal sends
  // Ctrl+Z or Ctrl+\ (the program under a job-control shell, say).
  void signal_foreground(int sig);
  void hangup();  // closes the master side
  std::optional<ExitStatus> wait_exit(milliseconds timeout);
  pid_t pid() const { return pid_; }

  std::size_t bytes_received() const { return output_.size(); }
  const std::string& output() const { return output_; }
  // When the program was started (just before the fork), and when its
  // latest output arrived.
  std::chrono::steady_clock::time_point started_at() const { return started_at_; }
  std::chrono::steady_clock::time_point last_output_at() const { return last_output_at_; }

  // Terminal modes as the program left them.
  bool alt_screen() const { return alt_screen_; }
  bool cursor_visible() const { return cursor_visible_; }
  int mouse_mode() const { return mouse_; }  // 0: no mouse reports
  bool bell_rung() const { return bells_ > 0; }
  // Bracketed paste asked for and not turned off since.
  bool paste_mode() const;
  // How the terminal's line settings (its termios) differ from what they were
  // when the program started, in words; empty when they are the same.
  std::string line_settings_changes() const;

 private:
  void start_child(const std::function<void()>& in_child);
  void feed(const char* data, std::size_t n);

  int rows_, cols_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
  struct termios start_settings_ {};
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  std::chrono::steady_clock::time_point started_at_{}, last_output_at_{};
  bool alt_screen_ = false;
  bool cursor_visible_ = true;
  int mouse_ = 0;
  int bells_ = 0;
  std::pair<int, int> cursor_{0, 0};
  friend struct Callbacks;
};

// Bytes with ESC and other controls made readable, for failure messages.
std::string visible(std::string_view bytes);

// The terminal palette index a text-mode colour index should come out as.
int ansi_of_dos(int dos_colour);

}  // namespace ptytest
