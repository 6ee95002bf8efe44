// The built program in a pseudo-terminal, seen through libvterm.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/support/drill_steps.h"
#include "tests/support/exit_checks.h"
#include "tests/support/pty_terminal.h"

namespace {

using e2e::expect_clean_exit;
using e2e::expect_restored;
using e2e::kExitTimeout;
using e2e::kStartTimeout;
using ptytest::CellInfo;
using ptytest::PtyTerminal;
using std::chrono::milliseconds;

// Texts that find each start-menu button, top to bottom.
const std::vector<std::string> kButtons = {"（ｘ＋ａ）（ｘ＋ｂ）", "（ｘ＋ａ）²", "（ｘ＋ａ）（ｘ－ａ）",
                                           "混合問題", "終   了"};

void start_menu(PtyTerminal& term) {
  ASSERT_TRUE(e2e::start_at_menu(term));
  term.wait_quiet(milliseconds(100), milliseconds(2000));
}

// How a button's three rows look apart from the letters of its caption: the
// colours and attributes of every cell, the characters of its frame rows.
using Look = std::vector<std::tuple<std::string, bool, bool, int, int>>;

Look look_of(const PtyTerminal& term, int caption_row, int left, int width) {
  Look look;
  for (int r = caption_row - 1; r <= caption_row + 1; ++r)
    for (int c = left; c < left + width; ++c) {
      CellInfo cell = term.cell(r, c);
      look.emplace_back(r == caption_row ? "" : cell.text, cell.reverse, cell.bold, cell.fg, cell.bg);
    }
  return look;
}

// Index of the one button drawn unlike the other four, or -1.
int marked_button(const PtyTerminal& term, int left) {
  std::vector<Look> looks;
  for (const std::string& b : kButtons) {
    auto at = term.find_text(b);
    if (!at) return -1;
    looks.push_back(look_of(term, at->first, left, 28));
  }
  std::map<Look, int> count;
  for (const Look& l : looks) ++count[l];
  int odd = -1;
  for (std::size_t i = 0; i < looks.size(); ++i)
    if (count[looks[i]] == 1) {
      if (odd >= 0) return -1;
      odd = static_cast<int>(i);
    }
  return count.size() == 2 ? odd : -1;
}

std::string escaped(const std::string& s) {
  std::string out;
  for (char ch : s) out += ch == '\x1b' ? std::string("\\e") : std::string(1, ch);
  return out;
}

TEST(TerminalE2E, MenuAppearsWithTitleAndButtons) {
  PtyTerminal term;
  start_menu(term);
  EXPECT_TRUE(term.find_text("ソルニカ")) << term.screen_text();
  EXPECT_TRUE(term.find_text("混合問題"));
  for (const std::string& b : kButtons) EXPECT_TRUE(term.find_text(b)) << b << "\n" << term.screen_text();
  // Buttons stand at column 25 (the form's frame is column 0), top to bottom.
  int last_row = -1;
  for (const std::string& b : kButtons) {
    auto at = term.find_text(b);
    ASSERT_TRUE(at);
    EXPECT_GT(at->first, last_row) << b;
    last_row = at->first;
  }
  EXPECT_TRUE(term.alt_screen());
  EXPECT_NE(term.mouse_mode(), 0) << "mouse reports not enabled";
}

// The libraries of sound, of --serve's QR code and of --records (SQLite, and
// libcrypto for the resume keys' hashes) are opened when first needed: on
// the first screen none of them is mapped, and each would cost start-up and
// resident pages that a drill never uses.
TEST(TerminalE2E, TheFirstScreenMapsNoLibraryThatOnlySoundOrTheServerNeeds) {
  PtyTerminal term;
  start_menu(term);
  std::ifstream maps("/proc/" + std::to_string(term.pid()) + "/maps");
  ASSERT_TRUE(maps) << "no maps of the program";
  std::vector<std::string> libraries;
  for (std::string line; std::getline(maps, line);)
    if (line.find(".so") != std::string::npos) libraries.push_back(line.substr(line.rfind(' ') + 1));
  EXPECT_FALSE(libraries.empty()) << "no library mapped at all: the maps were not read";
  for (const std::string& lib : libraries)
    for (const char* lazy : {"libSDL2", "libasound", "libqrencode", "libsqlite3", "libpq", "libcrypto"})
      EXPECT_EQ(lib.find(lazy), std::string::npos) << lib << " is mapped on the first screen";
  e2e::quit_with_owari(term);
}

TEST(TerminalE2E, GlyphsShowAsFullWidthLettersAndSuperscript) {
  PtyTerminal term;
  start_menu(term);
  auto at = term.find_text("（ｘ＋ａ）²");
  ASSERT_TRUE(at) << term.screen_text();
  // "²" takes its own cell and a blank one after it, then the caption goes on.
  int col = at->second + 10;
  EXPECT_EQ(term.cell(at->first, col).text, "²");
  EXPECT_EQ(term.cell(at->first, col + 1).text, " ");
  EXPECT_EQ(term.cell(at->first, col + 2).text, "型");
  // After "²" the cursor is placed explicitly before anything else is
  // written, so a terminal drawing it double-width would not push the rest
  // of the row along. A Tab redraws the button, so that more follows.
  term.send("\t");
  term.wait_quiet(milliseconds(100), milliseconds(2000));
  const std::string& out = term.output();
  int seen = 0;
  for (std::size_t sq = out.find("²"); sq != std::string::npos; sq = out.find("²", sq + 1)) {
    // The controls up to the next character written: one must be a cursor address.
    bool addressed = false;
    std::size_t i = sq + 2;
    while (i < out.size()) {
      if (out[i] == '\x1b') {
        std::size_t end = out.find_first_of("ABCDEFGHJKLMPXdfhlm", i + 1);
        if (end == std::string::npos) break;
        addressed = addressed || out[end] == 'H';
        i = end + 1;
      } else if (static_cast<unsigned char>(out[i]) >= 0x20) {
        break;
      } else {
        ++i;
      }
    }
    if (i < out.size()) {
      ++seen;
      EXPECT_TRUE(addressed) << "no cursor address after the superscript: "
                             << escaped(out.substr(sq, i - sq));
    }
  }
  EXPECT_GT(seen, 0) << "nothing was written after a superscript";
}

TEST(TerminalE2E, TabMovesFocusDownOneButton) {
  PtyTerminal term;
  start_menu(term);
  auto first = term.find_text(kButtons[0]);
  ASSERT_TRUE(first);
  int left = 25;  // the buttons' column on screen
  EXPECT_EQ(marked_button(term, left), 0) << term.screen_text();
  for (int expected = 1; expected <= 5; ++expected) {
    term.send("\t");
    ASSERT_TRUE(
        term.wait_until([&] { return marked_button(term, left) == expected % 5; }, milliseconds(2000)))
        << "after " << expected << " Tab(s) the marked button is " << marked_button(term, left);
  }
}

TEST(TerminalE2E, FocusedButtonUsesMenuColours) {
  PtyTerminal term;
  start_menu(term);
  // The title sits in the frame in the form's colour 3 (cyan) on black.
  auto title = term.find_text("ソルニカ");
  ASSERT_TRUE(title);
  CellInfo t = term.cell(title->first, title->second);
  EXPECT_EQ(t.fg, ptytest::ansi_of_dos(3));
  EXPECT_EQ(t.bg, ptytest::ansi_of_dos(0));
  // An unfocused button's caption is colour 7 on 0.
  auto quit = term.find_text("終   了");
  ASSERT_TRUE(quit);
  CellInfo q = term.cell(quit->first, quit->second);
  EXPECT_FALSE(q.reverse && q.fg == ptytest::ansi_of_dos(7));
  EXPECT_EQ(q.reverse ? q.bg : q.fg, ptytest::ansi_of_dos(7));
}

TEST(TerminalE2E, AltXEndsWithStatusZeroAndRestoresTerminal) {
  PtyTerminal term;
  start_menu(term);
  term.send("\x1bx");
  expect_clean_exit(term);
  expect_restored(term);
  // SGR mouse reports and bracketed paste were on and are off again.
  const std::string& out = term.output();
  for (const char* mode : {"1006", "2004"}) {
    std::size_t on = out.rfind(std::string("\x1b[?") + mode + "h");
    std::size_t off = out.rfind(std::string("\x1b[?") + mode + "l");
    EXPECT_NE(on, std::string::npos) << mode;
    EXPECT_NE(off, std::string::npos) << mode;
    EXPECT_GT(off, on) << mode;
  }
}

TEST(TerminalE2E, SigtermEndsAndRestoresTerminal) {
  PtyTerminal term;
  start_menu(term);
  term.send_signal(SIGTERM);
  expect_clean_exit(term);
  expect_restored(term);
}

TEST(TerminalE2E, SighupEndsAndRestoresTerminal) {
  PtyTerminal term;
  start_menu(term);
  term.send_signal(SIGHUP);
  expect_clean_exit(term);
  expect_restored(term);
}

TEST(TerminalE2E, SigintEndsAndRestoresTerminal) {
  PtyTerminal term;
  start_menu(term);
  term.send_signal(SIGINT);
  expect_clean_exit(term);
  expect_restored(term);
}

TEST(TerminalE2E, HangupEndsTheProgram) {
  PtyTerminal term;
  start_menu(term);
  term.hangup();
  expect_clean_exit(term);
}

TEST(TerminalE2E, EndOfInputEndsTheProgramEvenWithHangupIgnored) {
  // Under nohup the hangup signal stays ignored: the read error on the
  // closed terminal must end the program by itself.
  PtyTerminal term;
  term.start({SOLNIKA_BINARY}, {}, {SIGHUP});
  ASSERT_TRUE(term.wait_for_text("終   了", kStartTimeout)) << term.screen_text();
  term.hangup();
  expect_clean_exit(term);
}

// Context switches of all the program's threads: a thread asleep in a
// system call without a timeout makes none.
long context_switches(pid_t pid) {
  long total = 0;
  std::string dir = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(dir)) {
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::stol(line.substr(line.find(':') + 1));
  }
  return total;
}

TEST(TerminalE2E, IdleProgramDoesNotWakeUp) {
  PtyTerminal term;
  start_menu(term);
  term.send("\t");  // also idle after handling a key
  term.wait_quiet(milliseconds(100), milliseconds(2000));
  long before = context_switches(term.pid());
  std::this_thread::sleep_for(milliseconds(600));
  EXPECT_EQ(context_switches(term.pid()), before);
  std::size_t bytes = term.bytes_received();
  term.pump(milliseconds(0));
  EXPECT_EQ(term.bytes_received(), bytes) << "output while idle";
}

TEST(TerminalE2E, MouseReportsInFlightDoNotLeakIntoTheShell) {
  // A shell runs the program, then shows whatever input is left over.
  PtyTerminal term;
  term.start({"/bin/sh", "-c",
              "\"$0\"; s=$?; stty -icanon min 0 time 5; echo \"EXIT=$s\"; cat -v; echo \"LEFT-END\"",
              SOLNIKA_BINARY});
  ASSERT_TRUE(term.wait_for_text("終   了", kStartTimeout)) << term.screen_text();
  ASSERT_NE(term.mouse_mode(), 0);
  term.send("\x1bx");
  // Like a terminal whose mouse is moving: reports until the program turns
  // them off, and some are on their way when it does.
  int sent = 0;
  auto deadline = std::chrono::steady_clock::now() + kExitTimeout;
  while (term.mouse_mode() != 0 && std::chrono::steady_clock::now() < deadline) {
    term.send("\x1b[<0;3;3M\x1b[<0;3;3m");
    ++sent;
    term.pump(milliseconds(1));
  }
  EXPECT_EQ(term.mouse_mode(), 0);
  EXPECT_GT(sent, 0);
  ASSERT_TRUE(term.wait_for_text("LEFT-END", kExitTimeout)) << term.screen_text();
  EXPECT_TRUE(term.find_text("EXIT=0")) << term.screen_text();
  std::string screen = term.screen_text();
  EXPECT_EQ(screen.find("[<"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("^["), std::string::npos) << screen;
  expect_clean_exit(term);
}

TEST(TerminalE2E, LargerTerminalShowsScreenCentred) {
  PtyTerminal term(40, 100);
  term.start({SOLNIKA_BINARY});
  ASSERT_TRUE(term.wait_for_text("終   了", kStartTimeout)) << term.screen_text();
  term.wait_quiet(milliseconds(100), milliseconds(2000));
  auto at = term.find_text(kButtons[0]);
  ASSERT_TRUE(at);
  // (40 - 25) / 2 = 7 rows and (100 - 80) / 2 = 10 columns further in.
  PtyTerminal plain;
  start_menu(plain);
  auto at80 = plain.find_text(kButtons[0]);
  ASSERT_TRUE(at80);
  EXPECT_EQ(at->first, at80->first + 7);
  EXPECT_EQ(at->second, at80->second + 10);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(term.cells_text(r + 7, 10, 80), plain.cells_text(r, 0, 80)) << r;
  // Around it the terminal stays blank.
  std::string blank(100, ' ');
  for (int r = 0; r < 7; ++r) EXPECT_EQ(term.row_text(r), blank) << r;
  for (int r = 32; r < 40; ++r) EXPECT_EQ(term.row_text(r), blank) << r;
  for (int r = 7; r < 32; ++r) {
    EXPECT_EQ(term.cells_text(r, 0, 10), std::string(10, ' ')) << r;
    EXPECT_EQ(term.cells_text(r, 90, 10), std::string(10, ' ')) << r;
  }
}

TEST(TerminalE2E, SmallTerminalAsksToEnlargeThenShowsMenu) {
  PtyTerminal term(20, 60);
  term.start({SOLNIKA_BINARY});
  ASSERT_TRUE(term.wait_for_text("広げてください", kStartTimeout)) << term.screen_text();
  EXPECT_FALSE(term.find_text("終   了"));
  term.send("\t");  // ignored while too small
  term.resize(25, 80);
  ASSERT_TRUE(term.wait_for_text("終   了", milliseconds(3000))) << term.screen_text();
  EXPECT_FALSE(term.find_text("広げてください")) << term.screen_text();
  term.send("\x1bx");
  expect_clean_exit(term);
  expect_restored(term);
}

}  // namespace
