#include "backends/terminal.h"

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <term.h>
#undef bell  // term.h names every capability; this one is a method here
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <stdexcept>
#include <string>

#include "backends/terminal_codes.h"
#include "runtime/messages.h"
#include "runtime/placement.h"
#include "runtime/text.h"
#include "texts/texts.h"

namespace rt {
namespace {

constexpr char kModesOn[] = "\x1b[?1000h\x1b[?1006h\x1b[?2004h";
constexpr char kModesOff[] = "\x1b[?1006l\x1b[?1000l\x1b[?2004l";

// State the signal handlers and the terminate handler need; there is one
// terminal per process.
int g_pipe[2] = {-1, -1};
char g_reset[256];
std::size_t g_reset_len = 0;
struct termios g_shell_termios;
bool g_have_termios = false;
volatile sig_atomic_t g_restored = 1;
volatile sig_atomic_t g_continued = 0;  // SIGCONTs seen, counted after their byte is in the pipe
std::terminate_handler g_previous_terminate = nullptr;
TerminalBackend* g_live = nullptr;
alignas(16) char g_alt_stack[64 * 1024];

// Signals that end the program cleanly, through the pipe.
constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};
// Signals of a crash: the terminal is restored in the handler, then the
// signal ends the process as it would have.
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Every other signal whose default action ends the process: handled like a
// crash, so that none of them leaves the terminal raw. One the program was
// started with ignored or handled (nohup, a profiler) is left alone.
std::vector<int> ending_signals() {
  std::vector<int> sigs = {SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                           SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS,  SIGTRAP, SIGIO};
#ifdef SIGPWR
  sigs.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  sigs.push_back(SIGSTKFLT);
#endif
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigs.push_back(sig);
  return sigs;
}

// Every signal whose disposition is changed here, to be given back at the end.
std::vector<int> handled_signals() {
  std::vector<int> sigs = {SIGWINCH, SIGTSTP, SIGCONT};
  sigs.insert(sigs.end(), std::begin(kStopSignals), std::end(kStopSignals));
  sigs.insert(sigs.end(), std::begin(kFatalSignals), std::end(kFatalSignals));
  for (int sig : ending_signals()) sigs.push_back(sig);
  return sigs;
}

void write_all(int fd, const char* s, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<std::size_t>(w);
  }
}

// Async-signal-safe: only write() and tcsetattr().
void restore_after_crash() {
  if (g_restored) return;
  g_restored = 1;
  write_all(STDOUT_FILENO, g_reset, g_reset_len);
  if (g_have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &g_shell_termios);
}

void on_fatal_signal(int sig) {
  int saved = errno;
  restore_after_crash();
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved;
}

void on_terminate() {
  restore_after_crash();
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

// One byte per signal: 'W' resize, 'S' stop for job control, 'C' continued,
// 'T' end.
void on_signal_to_pipe(int sig) {
  int saved = errno;
  char code = sig == SIGWINCH ? 'W' : sig == SIGTSTP ? 'S' : sig == SIGCONT ? 'C' : 'T';
  // A full pipe already holds a wake-up; nothing else can be done here.
  if (g_pipe[1] >= 0 && ::write(g_pipe[1], &code, 1) < 0) errno = saved;
  if (sig == SIGCONT) g_continued = g_continued + 1;
  errno = saved;
}

// Sets an environment variable for as long as it lives, then puts back
// what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) old_ = old;
    had_ = old != nullptr;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

void at_exit_restore() {
  if (g_live) g_live->shutdown();
}

// A terminfo string for the signal path, which cannot go through curses:
// its padding ("$<5>") is a delay for old hardware, never text to print.
void append_cap(std::string& out, const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (!s || s == reinterpret_cast<char*>(-1)) return;
  std::string_view cap(s);
  while (!cap.empty()) {
    std::size_t pad = cap.find("$<");
    std::size_t end = pad == std::string_view::npos ? pad : cap.find('>', pad);
    if (end == std::string_view::npos) {
      out += cap;
      return;
    }
    out += cap.substr(0, pad);
    cap.remove_prefix(end + 1);
  }
}

// The screen is written in UTF-8, as the terminal's input is read, whatever
// the locale says: under "C" or a locale missing from the machine, curses
// would otherwise print no Japanese at all.
void use_utf8_ctype() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && std::strcmp(codeset, "UTF-8") == 0) return;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (std::setlocale(LC_CTYPE, name)) return;
}

// Whether terminfo knows `term` and it can place the cursor; asked before
// curses starts, so that a refusal writes nothing to the terminal.
bool can_address_cursor(const char* term) {
  TERMINAL* before = cur_term;
  int err = 0;
  if (setupterm(term, STDOUT_FILENO, &err) != OK) return true;  // newterm reports it
  char* cup = tigetstr(const_cast<char*>("cup"));
  bool ok = cup && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  set_curterm(before);
  return ok;
}

}  // namespace

TerminalBackend::TerminalBackend(Marks marks) : marks_(marks) {
  if (g_live) throw std::runtime_error(say(texts::Say::kTerminalInUse));
  // Dispositions as the program got them, to give back at the end.
  for (int sig : handled_signals()) {
    SavedAction saved{sig, {}};
    sigaction(sig, nullptr, &saved.action);
    saved_actions_.push_back(saved);
  }
  g_have_termios = tcgetattr(STDIN_FILENO, &g_shell_termios) == 0;

  const char* term = std::getenv("TERM");
  if (!term || !*term) throw std::runtime_error(say(texts::Say::kTermNotSet));
  use_utf8_ctype();
  if (!can_address_cursor(term)) throw std::runtime_error(say(texts::Say::kTermCannotPlaceCursor, {term}));
  SCREEN* scr;
  {
    // Curses keeps three copies of the screen in 28-byte cells (170 KB at
    // 80x25) that only the size notice uses: they start at one cell, and
    // grow when the notice is drawn. LINES and COLUMNS from the environment
    // are set aside meanwhile, even sizes no terminal has (which would make
    // curses fail as if the terminal type were unusable): the terminal's own
    // size is read from it.
    use_env(TRUE);
    ScopedEnv one_line("LINES", "1"), one_column("COLUMNS", "1");
    scr = newterm(nullptr, stdout, stdin);
  }
  if (!scr) throw std::runtime_error(say(texts::Say::kTermUnusable, {term}));
  screen_ = scr;
  active_ = true;
  try {
    if (pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error(say(texts::Say::kNoPipe));
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    typeahead(-1);  // never poll input in the middle of an update
    idlok(stdscr, FALSE);
    idcok(stdscr, FALSE);  // shifting characters would move uncertain-width ones
    scrollok(stdscr, FALSE);
    struct termios t;
    if (tcgetattr(STDIN_FILENO, &t) == 0) {
      t.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);  // UTF-8 input needs all eight bits
      tcsetattr(STDIN_FILENO, TCSANOW, &t);
      def_prog_mode();
    }
    // Curses sets the terminal up and reads the keyboard's modes; the
    // screen itself is written by the writer, which keeps its state.
    writer_ = std::make_unique<ScreenWriter>(terminal_codes(), marks_);
    std::string reset = kModesOff;
    append_cap(reset, "sgr0");
    append_cap(reset, "cnorm");
    append_cap(reset, "rmcup");
    if (reset.size() > sizeof g_reset) reset.resize(sizeof g_reset);
    std::memcpy(g_reset, reset.data(), reset.size());
    g_reset_len = reset.size();

    install_signals();
    g_live = this;
    static bool at_exit_done = false;
    if (!at_exit_done) {
      at_exit_done = true;
      std::atexit(at_exit_restore);
    }
    g_restored = 0;

    wnoutrefresh(stdscr);
    doupdate();  // the alternate screen, cleared
    write_all(STDOUT_FILENO, kModesOn, sizeof kModesOn - 1);
    read_size();
    if (too_small_) draw_notice();
  } catch (...) {
    shutdown();
    throw;
  }
}

TerminalBackend::~TerminalBackend() { shutdown(); }

void TerminalBackend::install_signals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = on_signal_to_pipe;
  sigaction(SIGWINCH, &sa, nullptr);
  sigaction(SIGCONT, &sa, nullptr);
  // A stop signal the caller chose to ignore (nohup) stays ignored, and so
  // does SIGTSTP where there is no job control. Curses' own SIGTSTP handler
  // is replaced: it knows nothing of the mouse modes.
  for (int sig : kStopSignals)
    if (!started_with(sig, SIG_IGN)) sigaction(sig, &sa, nullptr);
  if (!started_with(SIGTSTP, SIG_IGN)) sigaction(SIGTSTP, &sa, nullptr);

  stack_t ss;
  std::memset(&ss, 0, sizeof ss);
  ss.ss_sp = g_alt_stack;
  ss.ss_size = sizeof g_alt_stack;
  sigaltstack(&ss, nullptr);  // so a stack overflow still restores the terminal
  struct sigaction fatal;
  std::memset(&fatal, 0, sizeof fatal);
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  fatal.sa_handler = on_fatal_signal;
  for (int sig : kFatalSignals) sigaction(sig, &fatal, nullptr);
  for (int sig : ending_signals())
    if (started_with(sig, SIG_DFL)) sigaction(sig, &fatal, nullptr);
  g_previous_terminate = std::set_terminate(on_terminate);
}

bool TerminalBackend::started_with(int sig, void (*disposition)(int)) const {
  for (const SavedAction& s : saved_actions_)
    if (s.sig == sig) return !(s.action.sa_flags & SA_SIGINFO) && s.action.sa_handler == disposition;
  return false;
}

void TerminalBackend::restore_signals() {
  for (auto& s : saved_actions_) sigaction(s.sig, &s.action, nullptr);
  std::set_terminate(g_previous_terminate);
  g_previous_terminate = nullptr;
}

void TerminalBackend::shutdown() {
  if (!active_) return;
  active_ = false;
  if (g_live == this) {
    std::string out = kModesOff;
    if (writer_) writer_->release(out);
    write_all(STDOUT_FILENO, out.data(), out.size());
    drain_input(false);  // still raw and silent: reports in flight are not echoed
    curs_set(1);
    curses_at_full_size();
    endwin();
    if (!input_closed_) tcflush(STDIN_FILENO, TCIFLUSH);
    g_restored = 1;
    restore_signals();
    g_live = nullptr;
  } else {
    endwin();
  }
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void TerminalBackend::drain_input(bool keep) {
  if (input_closed_) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  char buf[512];
  for (;;) {
    struct pollfd p {
      STDIN_FILENO, POLLIN, 0
    };
    int n = poll(&p, 1, 50);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !(p.revents & POLLIN)) return;
    ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
    if (got <= 0) return;
    if (keep) decoder_.feed(std::string_view(buf, static_cast<std::size_t>(got)));
    if (std::chrono::steady_clock::now() > deadline) return;
  }
}

void TerminalBackend::suspend() {
  std::string out = kModesOff;
  writer_->release(out);  // the shell gets normal colours and a cursor
  write_all(STDOUT_FILENO, out.data(), out.size());
  drain_input(true);  // mouse reports in flight must not reach the shell
  curses_at_full_size();
  endwin();  // the shell's modes and screen
  g_restored = 1;
  sig_atomic_t continued = g_continued;
  struct sigaction ours, stop;
  std::memset(&stop, 0, sizeof stop);
  sigemptyset(&stop.sa_mask);
  stop.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &stop, &ours);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  // The SIGCONT that woke us has its byte in the pipe, and that resumes. In
  // a process group without a shell to continue it the stop was discarded,
  // and nothing will come.
  if (g_continued == continued) resume();
}

void TerminalBackend::resume() {
  reset_prog_mode();  // a job continued in the background stops here until brought back
  // Curses brings its screen (the alternate one) back with its next update.
  wnoutrefresh(stdscr);
  doupdate();
  g_restored = 0;
  cursor_visible_ = -1;  // as the shell left it
  handle_resize();       // the size may have changed meanwhile; all is drawn afresh
  write_all(STDOUT_FILENO, kModesOn, sizeof kModesOn - 1);
}

void TerminalBackend::read_size() {
  struct winsize ws;
  int rows = kRows, cols = kCols;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
  rows_ = rows;
  cols_ = cols;
  too_small_ = rows_ < kRows || cols_ < kCols;
  const CellPos origin = screen_origin(rows_, cols_);
  top_ = origin.row;
  left_ = origin.col;
  // Curses set the scrolling region to the size it was told of (one line,
  // see the constructor); the whole screen's is given back.
  const std::string region = terminfo_string("csr", 0, rows_ - 1);
  write_all(STDOUT_FILENO, region.data(), region.size());
  writer_->place(top_, left_, rows_, cols_);
}

void TerminalBackend::handle_resize() {
  read_size();
  if (too_small_)
    draw_notice();
  else
    draw_all();
}

void TerminalBackend::hand_to_curses() {
  // Curses believes the terminal has normal attributes and its cursor as
  // curses left it; the writer forgets what it knew.
  std::string out;
  writer_->release(out);
  write_all(STDOUT_FILENO, out.data(), out.size());
  writer_->invalidate();
  curs_set(1);  // as the writer left it, so that curses's belief is true
  cursor_visible_ = 1;
}

void TerminalBackend::curses_at_full_size() {
  // Curses leaves the scrolling region, and the cursor, where it believes
  // the screen ends.
  if (rows_ > 0 && (rows_ != LINES || cols_ != COLS)) resize_term(rows_, cols_);
}

void TerminalBackend::draw_notice() {
  hand_to_curses();
  curses_at_full_size();
  werase(stdscr);
  clearok(curscr, TRUE);
  int width = text_width(texts::kWidenTheTerminal);
  int row = rows_ / 2;
  int col = cols_ > width ? (cols_ - width) / 2 : 0;
  wattrset(stdscr, A_NORMAL);
  mvwaddnstr(stdscr, row, col, texts::kWidenTheTerminal, -1);
  if (cursor_visible_ != 0) {
    curs_set(0);
    cursor_visible_ = 0;
  }
  leaveok(stdscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalBackend::draw_all() {
  writer_->invalidate();
  if (!have_wanted_) {
    hand_to_curses();
    werase(stdscr);
    clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    return;
  }
  draw(true);
}

void TerminalBackend::present(const ScreenBuffer& screen, CursorPos cursor) {
  have_wanted_ = true;
  cursor_ = cursor;
  if (too_small_) {
    // Kept for when the terminal is large enough again.
    if (!held_) held_ = std::make_unique<ScreenBuffer>();
    *held_ = screen;
    holding_ = true;
    return;
  }
  holding_ = false;
  std::string out;
  writer_->update(screen, cursor_, out);
  write_all(STDOUT_FILENO, out.data(), out.size());
}

void TerminalBackend::draw(bool everything) {
  if (everything) writer_->invalidate();
  std::string out;
  // What the writer showed last is the last buffer presented, unless that
  // came while the terminal was too small.
  if (holding_)
    writer_->update(*held_, cursor_, out);
  else
    writer_->redraw(cursor_, out);
  holding_ = false;
  write_all(STDOUT_FILENO, out.data(), out.size());
}

void TerminalBackend::bell() {
  if (beep() == ERR) write_all(STDOUT_FILENO, "\a", 1);
}

bool TerminalBackend::translate(InputEvent& ev) {
  switch (ev.key) {
    case Key::None:
      return false;
    case Key::EndOfInput:
    case Key::Interrupt:
    case Key::Resize:
      return true;
    case Key::Mouse:
      if (too_small_) return false;
      ev.row -= top_;
      ev.col -= left_;
      return ev.row >= 0 && ev.row < kRows && ev.col >= 0 && ev.col < kCols;
    default:
      return !too_small_;
  }
}

InputEvent TerminalBackend::wait_event() {
  char buf[4096];
  for (;;) {
    InputEvent ev;
    while (decoder_.next(ev)) {
      if (ev.key == Key::Redraw) {
        handle_resize();  // everything painted again, as after a change of size
        continue;
      }
      if (ev.key == Key::Suspend) {
        // Raw mode leaves the key to us: it stops the job as the terminal
        // would (its process group), unless stopping was ignored from the
        // start (no job control to bring it back).
        if (!started_with(SIGTSTP, SIG_IGN)) kill(0, SIGTSTP);
        continue;
      }
      if (translate(ev)) return ev;
    }
    if (ended_) return InputEvent::of(Key::EndOfInput);

    struct pollfd fds[2] = {{g_pipe[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    nfds_t count = input_closed_ ? 1 : 2;
    int wait = decoder_.in_paste() ? kPastePauseMs : decoder_.pending() ? kEscapeDelayMs : -1;
    int n = poll(fds, count, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      ended_ = true;
      continue;
    }
    if (n == 0) {
      if (decoder_.in_paste())
        decoder_.quiet();
      else
        decoder_.flush();
      continue;
    }
    if (fds[0].revents & POLLIN) {
      bool resized = false, stop = false, suspend_now = false, continued = false;
      ssize_t got;
      while ((got = ::read(g_pipe[0], buf, sizeof buf)) > 0)
        for (ssize_t i = 0; i < got; ++i) {
          switch (buf[i]) {
            case 'W':
              resized = true;
              break;
            case 'S':
              suspend_now = true;
              break;
            case 'C':  // a stop already undone needs no stopping
              continued = true;
              suspend_now = false;
              break;
            default:
              stop = true;
              break;
          }
        }
      if (stop) {
        ended_ = true;
        return InputEvent::of(Key::EndOfInput);
      }
      if (suspend_now) {
        suspend();
        continue;
      }
      if (continued) {
        resume();
        return InputEvent::of(Key::Resize);
      }
      if (resized) {
        handle_resize();
        return InputEvent::of(Key::Resize);
      }
    }
    if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
      if (got > 0) {
        decoder_.feed(std::string_view(buf, static_cast<std::size_t>(got)));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        input_closed_ = true;
        decoder_.flush();
        ended_ = true;
      }
    }
  }
}

}  // namespace rt
