/*
 * Forks a program onto a pseudo-terminal and feeds what it writes to libvterm, so that its screen,
 * cursor and modes can be asked for as cells and text. The constructor sets up the emulator, then
 * start or start_function makes the child. pump alone reads the master side; it hands each chunk
 * to feed, which keeps the raw bytes and passes them to libvterm, and that calls back into
 * Callbacks. Screen and mode queries therefore tell only of output pumped so far, and the wait
 * functions pump while they wait.
 */
#include "tests/support/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "runtime/text.h"

namespace ptytest {

// libvterm calls these while it works through input; `user` is the PtyTerminal given at
// registration. The struct is a friend so that it can write the private mode fields. Returning 1
// tells libvterm that the event was handled.
struct Callbacks {
  static int settermprop(VTermProp prop, VTermValue* val, void* user) {
    auto* t = static_cast<PtyTerminal*>(user);
    switch (prop) {
      case VTERM_PROP_ALTSCREEN:
        t->alt_screen_ = val->boolean;
        break;
      case VTERM_PROP_CURSORVISIBLE:
        t->cursor_visible_ = val->boolean;
        break;
      case VTERM_PROP_MOUSE:
        t->mouse_ = val->number;
        break;
      default:
        break;
    }
    return 1;
  }
  static int movecursor(VTermPos pos, VTermPos, int, void* user) {
    static_cast<PtyTerminal*>(user)->cursor_ = {pos.row, pos.col};
    return 1;
  }
  static int bell(void* user) {
    ++static_cast<PtyTerminal*>(user)->bells_;
    return 1;
  }
  static void output(const char* s, size_t len, void* user) {
    auto* t = static_cast<PtyTerminal*>(user);
    // Answers to the program's queries go back as a terminal would send them.
    if (t->master_ >= 0) t->send(std::string_view(s, len));
  }
};

namespace {

std::string utf8(uint32_t c) { return rt::utf8_encode(static_cast<char32_t>(c)); }

// The default test must come first: libvterm marks a default colour with a flag beside its indexed
// or RGB form, so it would otherwise be reported as that index or as -2.
int colour_index(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;
}

// The initialiser goes by position, so a callback must stay in the slot libvterm's struct has for
// it; a null slot leaves that event unhandled.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, Callbacks::movecursor, Callbacks::settermprop, Callbacks::bell, nullptr,
    nullptr, nullptr,
};

}  // namespace

std::string visible(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for controls below 0x20;
    // unsigned, they are copied as they are and UTF-8 text stays readable.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == 0x1b) {
      out += "\\e";
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out;
}

// Swaps the red and blue bits and keeps green and brightness: 1 becomes 4, 3 becomes 6, 9 becomes
// 12. The mask keeps the index inside the table, so 17 counts as 1.
int ansi_of_dos(int dos_colour) {
  static constexpr int kMap[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  return kMap[dos_colour & 15];
}

PtyTerminal::PtyTerminal(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, Callbacks::output, this);
  screen_ = vterm_obtain_screen(vt_);
  // Gives libvterm a second buffer, so that a program's switch to the alternate screen leaves the
  // primary cells to come back to.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

// A child not yet reaped is killed and waited for, so neither it nor a zombie outlives the object.
// Once status_ is set the pid is no longer ours and may belong to another process, so it is left
// alone.
PtyTerminal::~PtyTerminal() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int st;
    waitpid(pid_, &st, 0);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

// Common part of start and start_function. An object runs one program in its life, as pid_ is
// never cleared. `in_child` should exec or exit; if it returns, the child ends with 127, as a
// shell reports a command it cannot find.
void PtyTerminal::start_child(const std::function<void()>& in_child) {
  if (pid_ > 0) throw std::logic_error("a program is already running");
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  // The terminal's settings as the program finds them, read before it
  // exists: read after the fork, a child that the scheduler runs first may
  // already have changed them.
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0)
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  tcgetattr(master_, &start_settings_);
  started_at_ = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    // close() may overwrite errno, so it is kept first. master_ goes back to -1 so that the
    // destructor does not close the descriptor again.
    int error = errno;
    close(slave);
    close(master_);
    master_ = -1;
    throw std::runtime_error(std::string("fork: ") + std::strerror(error));
  }
  if (pid == 0) {
    close(master_);
    // Makes the slave the controlling terminal of a new session and its stdin, stdout and stderr;
    // without that, resizes and Ctrl keys would raise no signals in the program.
    if (login_tty(slave) != 0) _exit(127);
    // Blocked and ignored signals are inherited through fork and exec, so the mask and the
    // dispositions below are reset lest the program start with the test runner's.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Programs killed by a signal on purpose leave no core files behind.
    struct rlimit no_core {};
    setrlimit(RLIMIT_CORE, &no_core);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGPIPE, SIGQUIT}) signal(sig, SIG_DFL);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // curses would take these over the terminal's real size.
    unsetenv("LINES");
    unsetenv("COLUMNS");
    in_child();
    _exit(127);
  }
  // While the parent held the slave open, the master would not report that the program's side had
  // closed.
  close(slave);
  pid_ = pid;
  // With a full input queue write() then fails with EAGAIN instead of blocking, which send()
  // relies on to go on reading meanwhile.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// The lambda runs in the child after start_child's own setup, so `env` can override TERM and the
// rest, and `ignored` outlasts the reset to default. execv does not search PATH: argv needs at
// least one element, and the first must be a path. When execv fails the lambda returns and the
// exit status is 127.
void PtyTerminal::start(const std::vector<std::string>& argv,
                        const std::vector<std::pair<std::string, std::string>>& env,
                        const std::vector<int>& ignored) {
  start_child([&] {
    for (auto& [name, value] : env) {
      if (value == kUnset)
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    for (int sig : ignored) signal(sig, SIG_IGN);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
  });
}

// An exception must not unwind into the forked copy of the test runner, so it becomes status 99.
// _exit skips exit handlers and stdio flushing, so `body` has to flush what it prints through
// stdio.
void PtyTerminal::start_function(const std::function<int()>& body) {
  start_child([&] {
    int code = 1;
    try {
      code = body();
    } catch (...) {
      code = 99;
    }
    _exit(code);
  });
}

// Returns once all bytes are written, however many writes that takes. Any error but EINTR and
// EAGAIN drops the rest without a report.
void PtyTerminal::send(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // The program is not reading; keep its output moving meanwhile.
        pump(milliseconds(5));
        continue;
      }
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A sequence split between two reads does no harm: libvterm keeps its parser state between calls,
// and output_ joins the pieces for searches such as paste_mode's.
void PtyTerminal::feed(const char* data, std::size_t n) {
  last_output_at_ = std::chrono::steady_clock::now();
  output_.append(data, n);
  vterm_input_write(vt_, data, n);
}

// Only the first bytes are waited for; after them poll gets a zero timeout and the loop just
// drains what is ready. With a timeout of 20 ms and output at 3 ms it returns soon after 3 ms, not
// at 20.
bool PtyTerminal::pump(milliseconds timeout) {
  if (master_ < 0) return false;
  bool any = false;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    struct pollfd p {
      master_, POLLIN, 0
    };
    int r = poll(&p, 1, any ? 0 : std::max<int>(0, static_cast<int>(left.count())));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return any;
    char buf[8192];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      feed(buf, static_cast<std::size_t>(n));
      any = true;
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return any;  // EIO: the program's side is closed
  }
}

// `done` is tested before the clock, so a condition that already holds succeeds even with a zero
// timeout. After a hangup nothing more can arrive, so the last test decides.
bool PtyTerminal::wait_until(const std::function<bool()>& done, milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!pump(milliseconds(20)) && master_ < 0) return done();
  }
  return true;
}

bool PtyTerminal::wait_for_text(std::string_view text, milliseconds timeout) {
  return wait_until([&] { return find_text(text).has_value(); }, timeout);
}

// The deadline is looked at only between pumps, so a quiet spell begun in time may finish late:
// with quiet 100 and timeout 1000, one begun at 990 ms returns true at about 1090.
bool PtyTerminal::wait_quiet(milliseconds quiet, milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline)
    if (!pump(quiet)) return true;
  return false;
}

CellInfo PtyTerminal::cell(int row, int col) const {
  VTermScreenCell c;
  // libvterm leaves the cell untouched for a position off the screen; zeroed, it reads as a blank
  // of width 0.
  std::memset(&c, 0, sizeof c);
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
  CellInfo info;
  if (c.chars[0] == static_cast<uint32_t>(-1) && col > 0) {
    // The right half of a wide character looks like its left half.
    info = cell(row, col - 1);
    info.text.clear();
    info.width = 0;
    return info;
  }
  if (c.chars[0] == 0) {
    info.text.push_back(' ');
  } else {
    // A cell can hold a base character followed by combining marks; the list ends at a zero or at
    // the array's limit.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) info.text += utf8(c.chars[i]);
  }
  info.width = c.width;
  info.fg = colour_index(c.fg, true);
  info.bg = colour_index(c.bg, false);
  info.bold = c.attrs.bold;
  info.underline = c.attrs.underline != 0;
  info.reverse = c.attrs.reverse;
  return info;
}

// Steps by cell width, so a wide character is added once; the step is at least 1 so that a cell of
// width 0 cannot stall the loop.
std::string PtyTerminal::row_text(int row) const {
  std::string out;
  for (int col = 0; col < cols_;) {
    CellInfo c = cell(row, col);
    out += c.text;
    col += c.width > 0 ? c.width : 1;
  }
  return out;
}

std::string PtyTerminal::cells_text(int row, int col, int count) const {
  std::string out;
  for (int c = col; c < col + count; ++c) out += cell(row, c).text;
  return out;
}

std::string PtyTerminal::screen_text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) out += row_text(r) + "\n";
  return out;
}

// Searches row by row from the top, so text that wraps onto the next row is not found. col_of_byte
// turns a byte offset into a column: in "é=x" the x is at byte 3, as é takes two, but in column 2.
std::optional<std::pair<int, int>> PtyTerminal::find_text(std::string_view text) const {
  for (int r = 0; r < rows_; ++r) {
    std::string line;
    std::vector<int> col_of_byte;
    for (int col = 0; col < cols_;) {
      CellInfo c = cell(r, col);
      for (std::size_t i = 0; i < c.text.size(); ++i) col_of_byte.push_back(col);
      line += c.text;
      col += c.width > 0 ? c.width : 1;
    }
    std::size_t at = line.find(text);
    if (at != std::string::npos) return std::make_pair(r, col_of_byte[at]);
  }
  return std::nullopt;
}

// Also works before the start: rows_ and cols_ then become the window size the child is given.
void PtyTerminal::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH
}

void PtyTerminal::send_signal(int sig) {
  if (pid_ > 0 && !status_) kill(pid_, sig);
}

// The group is asked for at each call, since a job-control shell changes it as jobs come and go. A
// negative pid makes kill() reach the whole group.
void PtyTerminal::signal_foreground(int sig) {
  if (master_ < 0) return;
  pid_t group = tcgetpgrp(master_);
  if (group > 0) kill(-group, sig);
}

// The later of the last "on" and last "off" sequence in the raw output wins: on at byte 10 and off
// at byte 200 gives false.
bool PtyTerminal::paste_mode() const {
  std::size_t on = output_.rfind("\x1b[?2004h"), off = output_.rfind("\x1b[?2004l");
  return on != std::string::npos && (off == std::string::npos || off < on);
}

std::string PtyTerminal::line_settings_changes() const {
  struct termios now {};
  if (master_ < 0 || tcgetattr(master_, &now) != 0) return "line settings unreadable";
  std::string out;
  auto flag = [&](const char* name, tcflag_t was, tcflag_t is) {
    if (was == is) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %#lx -> %#lx; ", name, static_cast<unsigned long>(was),
                  static_cast<unsigned long>(is));
    out += buf;
  };
  flag("iflag", start_settings_.c_iflag, now.c_iflag);
  flag("oflag", start_settings_.c_oflag, now.c_oflag);
  flag("cflag", start_settings_.c_cflag, now.c_cflag);
  flag("lflag", start_settings_.c_lflag, now.c_lflag);
  for (std::size_t i = 0; i < NCCS; ++i)
    if (start_settings_.c_cc[i] != now.c_cc[i]) out += "c_cc[" + std::to_string(i) + "]; ";
  return out;
}

// Setting master_ to -1 turns later send and pump calls into no-ops; wait_exit still works and
// sleeps between its checks.
void PtyTerminal::hangup() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

// The child can be reaped only once, so its status is kept and given again on later calls. Pumping
// between checks keeps a child from blocking on a full terminal before it can exit. Gives nullopt
// on timeout or when nothing was started.
std::optional<ExitStatus> PtyTerminal::wait_exit(milliseconds timeout) {
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int st;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      ExitStatus s;
      if (WIFEXITED(st)) {
        s.exited = true;
        s.code = WEXITSTATUS(st);
      } else if (WIFSIGNALED(st)) {
        s.signal = WTERMSIG(st);
      }
      status_ = s;
      pump(milliseconds(0));  // whatever it wrote last
      return status_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    if (master_ >= 0)
      pump(milliseconds(10));
    else
      usleep(5000);
  }
}

}  // namespace ptytest
