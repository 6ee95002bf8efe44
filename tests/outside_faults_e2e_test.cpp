// Faults from outside, on the real binary: no usable audio, an unknown
// terminal type, standard input or output not a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"

// Starts the binary in surroundings that do not suit it and checks that it either carries on or
// stops with status 2 and a message. Except in the last test, PtyTerminal plays the terminal: the
// test sends keys, waits for text to appear and then reads the exit status. The last test needs
// standard input or output to be something other than a terminal, so run_redirected spawns the
// process itself and hands it this environment.
extern char** environ;

namespace {

using ptytest::PtyTerminal;
using std::chrono::milliseconds;

// The limit for a single wait, not for a test: one that waits five times may take five times as
// long.
constexpr milliseconds kTimeout{5000};

struct AudioCase {
  const char* what;
  const char* driver;
  bool bell;  // the tone cannot sound, so the terminal bell rings instead
};

// The same steps run for each driver listed below; `bell` decides whether the bell must have rung
// or must have stayed silent.
class NoAudio : public ::testing::TestWithParam<AudioCase> {};

TEST_P(NoAudio, WrongAnswerSoundsAndTheDrillGoesOn) {
  PtyTerminal term;
  term.start({SOLNIKA_BINARY}, {{"SDL_AUDIODRIVER", GetParam().driver}});
  ASSERT_TRUE(term.wait_for_text("終   了", kTimeout)) << term.screen_text();
  // Escape followed by a letter is what a terminal sends for Alt with that letter. The literal is
  // in two pieces because \x takes in every hex digit after it: "\x1ba" would be read as the
  // single number 0x1ba. The same holds for "c" below.
  term.send(
      "\x1b"
      "a");  // the (x＋a)(x＋b) drill
  ASSERT_TRUE(term.wait_for_text("展", kTimeout)) << term.screen_text();
  // Empty boxes read (x＋0)(x＋0): never the problem, whose constant is not 0.
  term.send(
      "\x1b"
      "c");
  ASSERT_TRUE(term.wait_for_text("検算", kTimeout)) << term.screen_text();
  if (GetParam().bell) {
    EXPECT_TRUE(term.wait_until([&] { return term.bell_rung(); }, kTimeout));
  }
  // No exit status within 300 ms means that the program is still running.
  EXPECT_FALSE(term.wait_exit(milliseconds(300))) << "ended after the tone";
  // Still answering keys: 出題 gives the second question.
  term.send(
      "\x1b"
      "a");
  EXPECT_TRUE(term.wait_for_text("第２問", kTimeout)) << term.screen_text();
  // Asked only now, after the next question has appeared, so that a bell rung for the wrong answer
  // would have come in before it.
  if (!GetParam().bell) {
    EXPECT_FALSE(term.bell_rung());
  }
  term.send(
      "\x1b"
      "x");
  auto status = term.wait_exit(kTimeout);
  ASSERT_TRUE(status);
  // Tells an ordinary end from a death by signal, before the code is compared.
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
  EXPECT_FALSE(term.alt_screen());
}

INSTANTIATE_TEST_SUITE_P(Drivers, NoAudio,
                         ::testing::Values(AudioCase{"invalid_driver_name", "nonexistent", true},
                                           AudioCase{"dummy_driver", "dummy", false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(TerminalType, UnknownTermGivesAMessageAndLeavesTheTerminalAlone) {
  PtyTerminal term;
  term.start({SOLNIKA_BINARY}, {{"TERM", "solnika-no-such-term"}});
  auto status = term.wait_exit(kTimeout);
  ASSERT_TRUE(status) << term.screen_text();
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 2);
  EXPECT_TRUE(term.find_text("solnika-no-such-term")) << term.screen_text();
  // Not one escape byte may be written: with an unknown type, the message has to be plain text.
  EXPECT_EQ(term.output().find('\x1b'), std::string::npos) << ptytest::visible(term.output());
  EXPECT_FALSE(term.alt_screen());
  EXPECT_EQ(term.mouse_mode(), 0);
}

TEST(TerminalType, TerminalWithoutColoursShowsAUsableMenu) {
  PtyTerminal term;
  // The vt100 has no colours, so this test looks only for text and for an orderly end.
  term.start({SOLNIKA_BINARY}, {{"TERM", "vt100"}});
  ASSERT_TRUE(term.wait_for_text("終   了", kTimeout)) << term.screen_text();
  term.send(
      "\x1b"
      "a");
  ASSERT_TRUE(term.wait_for_text("出", kTimeout)) << term.screen_text();
  term.send(
      "\x1b"
      "x");
  auto status = term.wait_exit(kTimeout);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
}

TEST(TerminalSize, SizeFromTheEnvironmentNoTerminalHasIsIgnored) {
  struct Case {
    const char* lines;
    const char* columns;
  };
  // Too large, negative, zero and not a number at all, each paired so that one bad value cannot
  // hide behind the other.
  const Case cases[] = {{"99999999", "-5"},
                        {"25", "99999999"},
                        {"lots", "80"},
                        {"-1", "0"},
                        // Possible, but not this terminal's: its own size wins.
                        {"24", "100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("LINES=") + c.lines + " COLUMNS=" + c.columns);
    PtyTerminal term;
    term.start({SOLNIKA_BINARY}, {{"LINES", c.lines}, {"COLUMNS", c.columns}});
    ASSERT_TRUE(term.wait_for_text("終   了", kTimeout)) << term.screen_text();
    // The whole 80×25 screen where it belongs: the menu's frame in both
    // bottom corners.
    term.wait_quiet(std::chrono::milliseconds(100), kTimeout);
    EXPECT_EQ(term.find_text("ソルニカ")->first, 0) << term.screen_text();
    // Rows and columns count from 0, so row 24 is the last of 25; a menu laid out for another
    // height would leave a blank here.
    EXPECT_NE(term.cell(24, 0).text, " ") << term.screen_text();
    EXPECT_NE(term.cell(24, 77).text, " ") << term.screen_text();
    EXPECT_FALSE(term.find_text("広げて")) << term.screen_text();
    // One literal is enough here, as x is not a hex digit and so ends the escape.
    term.send("\x1bx");
    auto status = term.wait_exit(kTimeout);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
  }
}

// Runs the binary with stdin and stdout redirected as given; the exit status
// and what it wrote to stderr.
std::pair<int, std::string> run_redirected(bool stdin_file, bool stdout_file) {
  int err[2];
  // EXPECT and not ASSERT throughout this function: a failed ASSERT returns without a value, which
  // a function with a result cannot do.
  EXPECT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Where a terminal is wanted here, a pseudo-terminal stands in.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  // The terminal's other end can be opened only after both grantpt and unlockpt.
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  // Copied into a string because ptsname returns a buffer that a later call may overwrite.
  std::string pts = ptsname(master);
  posix_spawn_file_actions_addopen(&actions, 0, stdin_file ? "/dev/null" : pts.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, stdout_file ? "/dev/null" : pts.c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  char* argv[] = {const_cast<char*>(SOLNIKA_BINARY), nullptr};
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, SOLNIKA_BINARY, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its own writing end before it reads; while that stayed open, read
  // would never report the end and the loop would hang.
  close(err[1]);
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = read(err[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  int status = 0;
  // Waits only after the pipe is drained: a child with more to write than the pipe holds would
  // block and never exit.
  waitpid(pid, &status, 0);
  // Kept open until the child has ended, since closing it hangs up the terminal the child is
  // using.
  close(master);
  // A child killed by a signal gives -1, which no exit status can equal.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

TEST(NotATerminal, StdinOrStdoutRedirectedGivesAMessageAndStatusTwo) {
  struct Case {
    bool stdin_file, stdout_file;
  };
  // The fourth combination, a terminal on both sides, is left out because it would be no fault.
  for (Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(std::string("stdin ") + (c.stdin_file ? "file" : "tty") + ", stdout " +
                 (c.stdout_file ? "file" : "tty"));
    auto [code, message] = run_redirected(c.stdin_file, c.stdout_file);
    EXPECT_EQ(code, 2);
    EXPECT_NE(message.find("terminal"), std::string::npos) << message;
  }
}

}  // namespace
