#include "runtime/terminal.h"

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

#include "runtime/text.h"

namespace rt {
namespace {

constexpr char kModesOn[] = "\x1b[?1000h\x1b[?1006h\x1b[?2004h";
constexpr char kModesOff[] = "\x1b[?1006l\x1b[?1000l\x1b[?2004l";
constexpr char kNotice[] = "画面を８０×２５以上に広げてください";

// DOS text-mode order (black, blue, green, cyan, red, magenta, brown, white)
// in curses numbers.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
// How light each colour looks, for choosing reverse video without colours.
constexpr int kLightness[16] = {0, 1, 3, 4, 2, 3, 4, 6, 5, 5, 7, 7, 6, 6, 8, 9};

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
  if (g_pipe[1] >= 0) (void)::write(g_pipe[1], &code, 1);
  if (sig == SIGCONT) g_continued = g_continued + 1;
  errno = saved;
}

// LINES and COLUMNS, where set, stand for the terminal's size in curses; a
// size no terminal has (99999999, -5) makes curses fail as if the terminal
// type were unusable. Then both are ignored and the terminal's own size is
// used, as read_size() reads it anyway.
constexpr long kMaxSizeFromEnvironment = 1000;

bool size_from_environment_usable() {
  for (const char* name : {"LINES", "COLUMNS"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(value, &end, 10);
    if (errno != 0 || *end != '\0' || n < 1 || n > kMaxSizeFromEnvironment) return false;
  }
  return true;
}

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

// Writes a terminfo string as tputs spells it out (padding as delay
// characters, never as its "$<5>" text), after what curses has flushed.
std::string* g_tputs_sink = nullptr;
int tputs_to_sink(int ch) {
  g_tputs_sink->push_back(static_cast<char>(ch));
  return ch;
}
void write_terminfo(const char* cap) {
  std::string out;
  g_tputs_sink = &out;
  tputs(cap, 1, tputs_to_sink);
  g_tputs_sink = nullptr;
  write_all(STDOUT_FILENO, out.data(), out.size());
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

// Characters whose width on a terminal is not certain: "²" and the minus
// sign are ambiguous (wide where the terminal is set for CJK), and
// where the buffer's width and the C library's disagree the terminal cannot
// be trusted either. They are written alone and the cursor re-placed after.
bool uncertain_width(char32_t ch, bool wide_in_buffer) {
  if (ch == kGlyphSq || ch == U'\u00B2' || ch == U'\u2212') return true;
  int w = ::wcwidth(static_cast<wchar_t>(ch));
  return w != (wide_in_buffer ? 2 : 1);
}

char32_t shown_char(char32_t ch) {
  if (ch == kGlyphX || ch == kGlyphSq || ch == kGlyphA || ch == kGlyphB) {
    std::u32string s = utf8_decode(display_text(ch));
    return s.empty() ? U' ' : s[0];
  }
  return ch;
}

}  // namespace

TerminalBackend::TerminalBackend() {
  if (g_live) throw std::runtime_error("the terminal is already in use");
  // Dispositions as the program got them, to give back at the end.
  for (int sig : handled_signals()) {
    SavedAction saved{sig, {}};
    sigaction(sig, nullptr, &saved.action);
    saved_actions_.push_back(saved);
  }
  g_have_termios = tcgetattr(STDIN_FILENO, &g_shell_termios) == 0;

  const char* term = std::getenv("TERM");
  if (!term || !*term) throw std::runtime_error("TERM is not set; cannot drive the terminal");
  use_utf8_ctype();
  use_env(size_from_environment_usable());
  if (!can_address_cursor(term))
    throw std::runtime_error(std::string("terminal type '") + term +
                             "' cannot place the cursor; a full-screen terminal is needed");
  SCREEN* scr = newterm(nullptr, stdout, stdin);
  if (!scr)
    throw std::runtime_error(std::string("cannot use terminal type '") + term +
                             "' (unknown to terminfo, or lacks cursor addressing)");
  screen_ = scr;
  active_ = true;
  try {
    if (pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe");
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
    colour_ = has_colors();
    if (colour_) {
      start_color();
      // Pair 0 as the terminal's own colours: curses returns to it after
      // every update, and as white on black that cost ten bytes each time.
      use_default_colors();
      sixteen_ = COLORS >= 16;
    }

    char* cup = tigetstr(const_cast<char*>("cup"));
    if (cup && cup != reinterpret_cast<char*>(-1)) cup_ = cup;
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
    write_all(STDOUT_FILENO, kModesOff, sizeof kModesOff - 1);
    drain_input(false);  // still raw and silent: reports in flight are not echoed
    curs_set(1);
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
  write_all(STDOUT_FILENO, kModesOff, sizeof kModesOff - 1);
  drain_input(true);  // mouse reports in flight must not reach the shell
  endwin();           // the shell's modes and screen; the next update comes back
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
  g_restored = 0;
  cursor_visible_ = -1;  // as the shell left it
  handle_resize();       // the size may have changed meanwhile; all is drawn afresh
  write_all(STDOUT_FILENO, kModesOn, sizeof kModesOn - 1);
}

void TerminalBackend::read_size() {
  struct winsize ws;
  int rows = LINES, cols = COLS;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
  if (rows != LINES || cols != COLS) resize_term(rows, cols);
  rows_ = rows;
  cols_ = cols;
  too_small_ = rows_ < kRows || cols_ < kCols;
  top_ = too_small_ ? 0 : (rows_ - kRows) / 2;
  left_ = too_small_ ? 0 : (cols_ - kCols) / 2;
}

void TerminalBackend::handle_resize() {
  read_size();
  if (too_small_)
    draw_notice();
  else
    draw_all();
}

void TerminalBackend::draw_notice() {
  shown_valid_ = false;
  werase(stdscr);
  clearok(curscr, TRUE);
  int width = text_width(kNotice);
  int row = rows_ / 2;
  int col = cols_ > width ? (cols_ - width) / 2 : 0;
  wattrset(stdscr, A_NORMAL);
  mvwaddnstr(stdscr, row, col, kNotice, -1);
  if (cursor_visible_ != 0) {
    curs_set(0);
    cursor_visible_ = 0;
  }
  leaveok(stdscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalBackend::draw_all() {
  shown_valid_ = false;
  if (!have_wanted_) {
    werase(stdscr);
    clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    return;
  }
  draw(true);
}

void TerminalBackend::present(const ScreenBuffer& screen, CursorPos cursor) {
  wanted_ = screen;
  have_wanted_ = true;
  cursor_ = cursor;
  if (too_small_) return;
  draw(false);
}

TerminalBackend::Style TerminalBackend::style_of(const Cell& cell) {
  Style s{A_NORMAL, 0};
  int fg = cell.fg & 15, bg = cell.bg & 15;
  if (colour_) {
    short cf = kCursesColour[fg & 7], cb = kCursesColour[bg & 7];
    if (sixteen_) {
      if (fg >= 8) cf = static_cast<short>(cf + 8);
      if (bg >= 8) cb = static_cast<short>(cb + 8);
    } else if (fg >= 8) {
      s.attrs |= A_BOLD;
    }
    s.pair = pair_for(cf, cb);
  } else {
    // Without colours a light background becomes reverse video and a bright
    // text bold, so highlighted fields and the focus still stand out.
    bool reverse = kLightness[bg] > kLightness[fg];
    if (reverse) s.attrs |= A_REVERSE;
    if (!reverse && fg >= 9) s.attrs |= A_BOLD;
  }
  if (cell.attr & kAttrReverse) s.attrs ^= A_REVERSE;
  if (cell.attr & kAttrUnderline) s.attrs |= A_UNDERLINE;
  if (cell.attr & kAttrBold) s.attrs |= A_BOLD;
  return s;
}

short TerminalBackend::pair_for(short fg, short bg) {
  int key = (fg & 15) * 16 + (bg & 15);
  if (pairs_[key] != 0) return pairs_[key];
  if (next_pair_ >= COLOR_PAIRS) return 0;  // out of pairs: the terminal's default colours
  if (init_pair(next_pair_, fg, bg) == ERR) return 0;
  pairs_[key] = next_pair_;
  return next_pair_++;
}

void TerminalBackend::put_cell(int row, int col, char32_t ch, const Cell& colours) {
  Style s = style_of(colours);
  wchar_t text[2] = {static_cast<wchar_t>(ch), L'\0'};
  cchar_t cc;
  setcchar(&cc, text, s.attrs, s.pair, nullptr);
  mvwadd_wch(stdscr, top_ + row, left_ + col, &cc);
}

void TerminalBackend::draw(bool everything) {
  if (!shown_valid_) everything = true;
  if (everything) {
    werase(stdscr);
    clearok(curscr, TRUE);
  }
  struct Uncertain {
    int row, col;
    char32_t ch;
  };
  std::vector<Uncertain> later;
  for (int r = 0; r < kRows; ++r) {
    auto changed = [&](int c) { return everything || !(wanted_.at(r, c) == shown_.at(r, c)); };
    int first = -1, last = -1;
    for (int c = 0; c < kCols; ++c)
      if (changed(c)) {
        if (first < 0) first = c;
        last = c;
      }
    if (first < 0) continue;
    if (first > 0 && wanted_.at(r, first).ch == kWideTail) --first;
    for (int c = first; c <= last; ++c) {
      const Cell& cell = wanted_.at(r, c);
      if (cell.ch == kWideTail) continue;  // drawn with its left half
      bool wide = c + 1 < kCols && wanted_.at(r, c + 1).ch == kWideTail;
      char32_t ch = shown_char(cell.ch);
      bool dirty = changed(c) || (wide && changed(c + 1));
      if (uncertain_width(ch, wide)) {
        // Blank it for now, even when unchanged: curses may rewrite a short
        // unchanged stretch instead of moving the cursor over it.
        put_cell(r, c, U' ', cell);
        if (wide) put_cell(r, c + 1, U' ', cell);
        later.push_back({r, c, ch});
      } else if (dirty) {
        put_cell(r, c, ch, cell);
      }
    }
  }
  bool show = cursor_.row >= 0 && cursor_.row < kRows && cursor_.col >= 0 && cursor_.col < kCols;
  if (!show && cursor_visible_ != 0) {
    curs_set(0);
    cursor_visible_ = 0;
  }
  if (!later.empty()) {
    leaveok(stdscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    for (const Uncertain& u : later) {
      put_cell(u.row, u.col, u.ch, wanted_.at(u.row, u.col));
      wnoutrefresh(stdscr);
      doupdate();
      // Wherever the terminal left its cursor, put it where curses believes it is.
      int y = top_ + u.row, x = left_ + u.col + 1;
      if (x < cols_ && cup_) {
        if (const char* move = tiparm(cup_, y, x)) write_terminfo(move);
      }
    }
  }
  shown_ = wanted_;
  shown_valid_ = true;
  place_cursor();
}

void TerminalBackend::place_cursor() {
  bool show = cursor_.row >= 0 && cursor_.row < kRows && cursor_.col >= 0 && cursor_.col < kCols;
  leaveok(stdscr, show ? FALSE : TRUE);
  if (show) wmove(stdscr, top_ + cursor_.row, left_ + cursor_.col);
  wnoutrefresh(stdscr);
  doupdate();
  if (show && cursor_visible_ != 1) {
    curs_set(1);
    cursor_visible_ = 1;
  }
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
