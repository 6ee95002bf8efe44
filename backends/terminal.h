// The real terminal: ncursesw takes the terminal over (modes, the alternate
// screen, terminfo), the screen writer writes what changed in the 25x80
// buffer, input bytes are read from standard input and decoded here,
// signals come in through a pipe.
#pragma once

#include <signal.h>
#include <termios.h>

#include <memory>
#include <vector>

#include "backends/screen_writer.h"
#include "runtime/display.h"
#include "runtime/input_decoder.h"

namespace rt {

class TerminalBackend : public Display, public EventSource {
 public:
  // Takes over the terminal on standard input and output. Throws
  // std::runtime_error, with the terminal left untouched, when curses
  // cannot drive it (unknown TERM and the like). `marks` tell right from
  // wrong and show the focus without colour.
  explicit TerminalBackend(Marks marks = {});
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void present(const ScreenBuffer& screen, CursorPos cursor) override;
  InputEvent wait_event() override;
  void bell() override;

  // Gives the terminal back (modes off, curses ended, input drained). The
  // destructor does it; calling it earlier is allowed, and only once counts.
  void shutdown();

 private:
  static constexpr int kEscapeDelayMs = 25;
  // A paste with no byte for this long is over, end marker or not.
  static constexpr int kPastePauseMs = 500;

  void install_signals();
  void restore_signals();
  // Whether `sig` had `disposition` (SIG_DFL, SIG_IGN) when the program began.
  bool started_with(int sig, void (*disposition)(int)) const;
  // Job control: the terminal as the shell had it, stopped, and back.
  void suspend();
  void resume();
  void read_size();
  void handle_resize();
  void draw_all();
  void draw_notice();
  void draw(bool everything);
  void hand_to_curses();       // before curses itself writes
  void curses_at_full_size();  // curses started at one cell
  // Reads what is in flight for a moment; kept for later when `keep`.
  void drain_input(bool keep);
  bool translate(InputEvent& ev);

  InputDecoder decoder_;
  Marks marks_;
  std::unique_ptr<ScreenWriter> writer_;  // knows what the terminal shows
  bool have_wanted_ = false;              // present() was called
  std::unique_ptr<ScreenBuffer> held_;    // presented while too small
  bool holding_ = false;                  // held_ is the last buffer presented
  CursorPos cursor_;
  int cursor_visible_ = -1;  // what curs_set was last given (the notice)
  int rows_ = 0, cols_ = 0;
  int top_ = 0, left_ = 0;  // where the buffer stands on a larger terminal
  bool too_small_ = false;
  bool ended_ = false;  // a stop signal or the end of input was seen
  bool input_closed_ = false;
  bool active_ = false;

  struct SavedAction {
    int sig;
    struct sigaction action;
  };
  std::vector<SavedAction> saved_actions_;
  void* screen_ = nullptr;  // SCREEN*, kept opaque so curses stays out of this header
};

}  // namespace rt
