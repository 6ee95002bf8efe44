// The real server's log as an administrator reads it in the journal: its
// standard error taken for the journal's stream (JOURNAL_STREAM names it, as
// systemd does), so that each line has the priority prefix the journal
// reads. Refused requests, sockets and tabs, many of each: one line per
// kind and address, their counts at the stop, and nothing a pupil typed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/commands.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/raw_http.h"
#include "tests/support/teacher_client.h"
#include "tests/support/test_server.h"
#include "tests/support/ws_client.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::size_t count_starting(const std::vector<std::string>& lines, const std::string& start) {
  std::size_t n = 0;
  for (const std::string& l : lines) n += l.rfind(start, 0) == 0;
  return n;
}

TEST(RefusalLogBinary, OneLinePerKindAndAddressWithCountsAndJournalPriorities) {
  cmdtest::ScratchDir dir;
  const std::string err = dir.path() + "/journal";
  { std::ofstream touch(err); }
  struct stat st {};
  ASSERT_EQ(stat(err.c_str(), &st), 0);
  const std::string journal = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);

  ptytest::PtyTerminal term(30, 160);
  term.start({"/bin/sh", "-c", "exec \"$0\" --serve 127.0.0.1:0 --max-message 64 2>>\"$1\"", SOLNIKA_BINARY, err},
             {{"JOURNAL_STREAM", journal}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}});
  ASSERT_TRUE(term.wait_for_text("SIGTERM stops it", 5000ms)) << term.screen_text();
  const int port = wstest::printed_port(term.screen_text());
  ASSERT_GT(port, 0) << term.screen_text();

  // Five requests naming another host; three sockets from a page of another site.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(wstest::status(wstest::exchange(port, "GET / HTTP/1.1\r\nHost: 192.168.1.5:8080\r\n\r\n")),
              421);
  for (int i = 0; i < 3; ++i) {
    wstest::WsClient ws;
    wstest::Handshake h;
    h.origin = "http://elsewhere.example";
    EXPECT_FALSE(ws.connect(port, h));
  }
  // The teacher's page with a wrong key.
  wstest::TeacherClient teacher;
  teacher.open(port, "", std::string(32, '0'));
  EXPECT_TRUE(teacher.ws().wait_closed(3s));
  // A pupil's tab sending more than a message may hold, with what the pupil typed in it.
  wstest::PageClient pupil;
  ASSERT_TRUE(pupil.open(port)) << pupil.ws().error();
  pupil.ws().send("typed-by-a-pupil " + std::string(100, 'x'));
  EXPECT_TRUE(pupil.wait_closed(3s));

  term.send_signal(SIGTERM);
  ASSERT_TRUE(term.wait_exit(5000ms));
  const std::vector<std::string> lines = lines_of(cmdtest::read_file(err));
  const std::string all = cmdtest::read_file(err);
  EXPECT_EQ(count_starting(lines,
                           "<4>solnika: refused a request from 127.0.0.1 (421, host name "
                           "'192.168.1.5:8080' is not this server's)"),
            1u)
      << all;
  EXPECT_EQ(count_starting(lines, "<4>solnika: 127.0.0.1: 4 more of the same (421, host name) in "), 1u)
      << all;
  EXPECT_EQ(count_starting(lines,
                           "<4>solnika: refused a WebSocket from 127.0.0.1 (403, a page of another site, "
                           "'http://elsewhere.example')"),
            1u)
      << all;
  EXPECT_EQ(count_starting(lines, "<4>solnika: 127.0.0.1: 2 more of the same (403, another site) in "), 1u)
      << all;
  EXPECT_EQ(
      count_starting(lines, "<4>solnika: refused the teacher's page from 127.0.0.1 (4403, a wrong key)"), 1u)
      << all;
  EXPECT_EQ(
      count_starting(lines, "<4>solnika: ended a tab of 127.0.0.1 (a message over --max-message 64 bytes)"),
      1u)
      << all;
  EXPECT_EQ(lines.size(), 6u) << all;
  EXPECT_EQ(all.find("typed-by-a-pupil"), std::string::npos) << all;
  // The key is never in the log, right or wrong.
  EXPECT_EQ(all.find(std::string(32, '0')), std::string::npos) << all;
  // Standard output is the terminal here, not the journal: no prefixes on it.
  EXPECT_EQ(term.output().find("<6>"), std::string::npos);
}

}  // namespace
