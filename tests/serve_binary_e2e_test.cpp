// `solnika --serve` as a teacher starts it, in a terminal: it says where to
// open the page, serves it, and on Ctrl+C or SIGTERM tells every page and
// stops, leaving the terminal as it found it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <string>

#include "server/qr_text.h"
#include "tests/support/commands.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/teacher_client.h"
#include "tests/support/test_server.h"
#include "tests/support/ws_client.h"

namespace {

using namespace std::chrono_literals;
using ptytest::PtyTerminal;

int printed_port(const PtyTerminal& term) { return wstest::printed_port(term.screen_text()); }

void serve_and_stop(const std::string& address, const std::string& stop_with) {
  PtyTerminal term;
  term.start({SOLNIKA_BINARY, "--serve", address, "--mute"});
  ASSERT_TRUE(term.wait_for_text("SIGTERM stops it", 5000ms)) << term.screen_text();
  int port = printed_port(term);
  ASSERT_GT(port, 0) << term.screen_text();
  if (address.rfind("0.0.0.0", 0) == 0) {
    // Only addresses a browser can open: this machine's loopback, and its
    // networks' for the pupils; never the wildcard it listens on.
    EXPECT_TRUE(term.find_text("every network")) << term.screen_text();
    EXPECT_TRUE(term.find_text("open http://127.0.0.1:" + std::to_string(port) + "/")) << term.screen_text();
    EXPECT_FALSE(term.find_text("0.0.0.0")) << term.screen_text();
  }

  wstest::PageClient a, b;
  ASSERT_TRUE(a.open(port)) << a.ws().error();
  ASSERT_TRUE(b.open(port)) << b.ws().error();
  ASSERT_TRUE(a.find("終   了"));
  ASSERT_TRUE(a.send(web::KeyMessage{web::KeyCode::Tab}));
  a.settle(50ms);

  if (stop_with == "ctrl-c")
    term.send("\x03");
  else
    term.send_signal(SIGTERM);
  for (wstest::PageClient* p : {&a, &b}) {
    ASSERT_TRUE(p->wait_closed(5s));
    EXPECT_EQ(p->ws().close_code(), web::close_code::kGoingAway);
    ASSERT_TRUE(p->end);
    EXPECT_EQ(p->end->reason, web::EndReason::ServerStopping);
  }
  std::optional<ptytest::ExitStatus> st = term.wait_exit(5000ms);
  ASSERT_TRUE(st);
  EXPECT_TRUE(st->exited);
  EXPECT_EQ(st->code, 0);
  term.pump(100ms);
  EXPECT_TRUE(term.find_text("closing 2 sessions")) << term.screen_text();
  EXPECT_TRUE(term.find_text("solnika: stopped")) << term.screen_text();
  // Plain lines only: no screen taken, no modes set, nothing to restore.
  EXPECT_EQ(term.output().find('\x1b'), std::string::npos) << testing::PrintToString(term.output());
  EXPECT_FALSE(term.alt_screen());
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_EQ(term.mouse_mode(), 0);
}

TEST(ServeBinary, SigtermTellsEveryPageAndLeavesTheTerminalAlone) {
  serve_and_stop("127.0.0.1:0", "sigterm");
}

// A signal as soon as the server says anything (a service manager that
// stops it at once) stops it as one later does: cleanly, with status 0.
TEST(ServeBinary, ASignalAsSoonAsItSpeaksStopsItCleanly) {
  PtyTerminal term;
  term.start({SOLNIKA_BINARY, "--serve", "127.0.0.1:0"});
  ASSERT_TRUE(term.wait_for_text("serving the drill", 5000ms)) << term.screen_text();
  term.send_signal(SIGTERM);
  std::optional<ptytest::ExitStatus> st = term.wait_exit(5000ms);
  ASSERT_TRUE(st) << term.screen_text();
  EXPECT_TRUE(st->exited) << "ended by the signal itself\n" << term.screen_text();
  EXPECT_EQ(st->code, 0) << term.screen_text();
  term.pump(100ms);
  EXPECT_TRUE(term.find_text("solnika: stopped")) << term.screen_text();
}

TEST(ServeBinary, CtrlCOnEveryInterfaceToo) { serve_and_stop("0.0.0.0:0", "ctrl-c"); }

TEST(ServeBinary, EveryInterfaceShowsTheAddressAsAQrCodeToo) {
  for (const char* at : {"0.0.0.0:0", "127.0.0.1:0"}) {
    SCOPED_TRACE(at);
    PtyTerminal term(60, 100);
    term.start({SOLNIKA_BINARY, "--serve", at});
    ASSERT_TRUE(term.wait_for_text("SIGTERM stops it", 5000ms)) << term.screen_text();
    const std::string& out = term.output();
    std::size_t listed = out.find("pupils open:\r\n  http://");
    std::size_t said = out.find(" as a QR code:");
    if (std::string(at) == "127.0.0.1:0" || listed == std::string::npos) {
      // Loopback only (or a machine on no network): no code to point a camera at.
      EXPECT_EQ(said, std::string::npos);
    } else {
      ASSERT_NE(said, std::string::npos) << out;
      std::size_t from = out.find("http://", listed);
      std::string address = out.substr(from, out.find("\r\n", from) - from);
      EXPECT_EQ(out.substr(said - address.size(), address.size()), address);
      // The lines after it are the code's, line for line.
      std::vector<std::string> code = web::qr_lines(address);
      ASSERT_FALSE(code.empty());
      std::size_t at_line = out.find("\r\n", said) + 2;
      for (const std::string& line : code) {
        EXPECT_EQ(out.substr(at_line, line.size()), line);
        at_line += line.size() + 2;
      }
    }
    term.send_signal(SIGTERM);
    ASSERT_TRUE(term.wait_exit(5000ms));
  }
}

TEST(ServeBinary, AnAddressInUseIsSaidAndFails) {
  PtyTerminal first, second;
  first.start({SOLNIKA_BINARY, "--serve", "127.0.0.1:0"});
  ASSERT_TRUE(first.wait_for_text("SIGTERM stops it", 5000ms));
  int port = printed_port(first);
  ASSERT_GT(port, 0);
  second.start({SOLNIKA_BINARY, "--serve", "127.0.0.1:" + std::to_string(port)});
  std::optional<ptytest::ExitStatus> st = second.wait_exit(5000ms);
  ASSERT_TRUE(st);
  EXPECT_EQ(st->code, 1);
  EXPECT_TRUE(
      second.find_text("cannot listen on 127.0.0.1:" + std::to_string(port) + ": Address already in use"))
      << second.screen_text();
  first.send_signal(SIGTERM);
  ASSERT_TRUE(first.wait_exit(5000ms));
}

// While the pages are being told, a second Ctrl+C or SIGTERM does not wait
// for a page that does not answer: the server ends at once.
TEST(ServeBinary, ASecondSignalStopsAtOnce) {
  for (const std::string& second : {std::string("ctrl-c"), std::string("sigterm")}) {
    SCOPED_TRACE(second);
    PtyTerminal term;
    term.start({SOLNIKA_BINARY, "--serve", "127.0.0.1:0", "--handshake-timeout", "60"});
    ASSERT_TRUE(term.wait_for_text("SIGTERM stops it", 5000ms)) << term.screen_text();
    int port = printed_port(term);
    // A page that reads nothing more: it never answers the closing handshake.
    wstest::PageClient silent;
    ASSERT_TRUE(silent.open(port)) << silent.ws().error();
    term.send_signal(SIGTERM);
    ASSERT_TRUE(term.wait_for_text("closing 1 sessions", 5000ms)) << term.screen_text();
    EXPECT_FALSE(term.wait_exit(300ms)) << "it waits for the page at first";
    auto start = std::chrono::steady_clock::now();
    if (second == "ctrl-c")
      term.send("\x03");
    else
      term.send_signal(SIGTERM);
    std::optional<ptytest::ExitStatus> st = term.wait_exit(5000ms);
    ASSERT_TRUE(st);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(st->exited);
    EXPECT_EQ(st->code, 0);
    term.pump(100ms);
    EXPECT_TRUE(term.find_text("stopping at once")) << term.screen_text();
  }
}

// The teacher's address is printed beside the pupils'; its key only on a
// terminal, never into a service's log; a key file keeps the same key.
TEST(ServeBinary, TheTeacherAddressShowsItsKeyOnlyOnATerminal) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/teacher.key";
  PtyTerminal term(30, 160);
  term.start({SOLNIKA_BINARY, "--serve", "127.0.0.1:0", "--teacher-key-file", file});
  ASSERT_TRUE(term.wait_for_text("SIGTERM stops it", 5000ms)) << term.screen_text();
  int port = printed_port(term);
  ASSERT_GT(port, 0);
  std::string key = cmdtest::read_file(file);
  ASSERT_EQ(key.size(), 33u) << "the key file was made";
  key.pop_back();
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(term.find_text("teacher: http://127.0.0.1:" + std::to_string(port) + "/teacher#" + key))
      << term.screen_text();
  wstest::TeacherClient teacher;
  ASSERT_TRUE(teacher.open(port, "", key)) << teacher.ws().error();
  EXPECT_TRUE(teacher.read_until([&] { return teacher.roster.has_value(); }));
  term.send_signal(SIGTERM);
  ASSERT_TRUE(teacher.ws().wait_closed(3s));
  EXPECT_EQ(teacher.ws().close_code(), web::close_code::kGoingAway);
  ASSERT_TRUE(term.wait_exit(5000ms));

  // Into a pipe (a service's journal): the address, and where the key is.
  for (bool with_file : {true, false}) {
    SCOPED_TRACE(with_file ? "with the key file" : "without");
    std::vector<std::string> argv = {"timeout",      "--preserve-status", "1",
                                     SOLNIKA_BINARY, "--serve",           "127.0.0.1:0"};
    if (with_file) argv.insert(argv.end(), {"--teacher-key-file", file});
    cmdtest::Result r = cmdtest::run(argv);
    EXPECT_EQ(r.status, 0) << cmdtest::describe(argv, r);
    EXPECT_NE(r.out.find("/teacher"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(key), std::string::npos) << "the key in a log";
    EXPECT_EQ(r.out.find("/teacher#"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(with_file ? "the key is in " + file : "shown only on a terminal"), std::string::npos)
        << r.out;
    // And the command that shows the teacher's addresses with it.
    if (with_file) {
      EXPECT_NE(r.out.find("solnika --teacher-url prints"), std::string::npos) << r.out;
    }
  }

  // A key file others may read is refused at start, without the key in the message.
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  std::vector<std::string> argv = {SOLNIKA_BINARY, "--serve", "127.0.0.1:0", "--teacher-key-file", file};
  cmdtest::Result r = cmdtest::run(argv);
  EXPECT_EQ(r.status, 1) << cmdtest::describe(argv, r);
  EXPECT_NE(r.err.find("group or others"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(key), std::string::npos);
}

}  // namespace
