// `solnika --serve --records postgresql://…`, the real binary, on a
// PostgreSQL server of the test's own: the server stopped and started
// again during a class loses no answer and doubles none, and the teacher's
// page says the record is behind meanwhile; a database that cannot be
// reached stops the start, naming it; two servers on one record give each
// class's teacher the whole class; a password in the connection string is
// never shown.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/answering_pupil.h"
#include "tests/support/commands.h"
#include "tests/support/postgres_server.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/raw_http.h"
#include "tests/support/teacher_client.h"
#include "tests/support/test_server.h"

namespace {

using namespace std::chrono_literals;
using ptytest::PtyTerminal;
using Rows = pgtest::Rows;
using Pupil = e2e::AnsweringPupil;

std::string db_name() {
  std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "e_" + name.substr(0, 50);
}

// Given in every connection string, never to be seen (the test server
// trusts its socket, so it is never asked for).
constexpr const char* kPassword = "sekrit-pass";

// A server started on a free port with its record in `target`.
testing::AssertionResult start_server(PtyTerminal& term, const std::string& target,
                                      const std::string& key_file, int& port) {
  term.start({SOLNIKA_BINARY, "--serve", "127.0.0.1:0", "--mute", "--records", target, "--teacher-key-file",
              key_file});
  if (!term.wait_for_text("SIGTERM stops it", 5000ms))
    return testing::AssertionFailure() << term.screen_text();
  port = wstest::printed_port(term.screen_text());
  if (port <= 0) return testing::AssertionFailure() << term.screen_text();
  return testing::AssertionSuccess();
}

std::string csv_of(int port, const std::string& code, const std::string& key) {
  std::string host = "127.0.0.1:" + std::to_string(port);
  return wstest::body(
      wstest::exchange(port, "GET /c/" + code + "/teacher/records.csv?scope=all HTTP/1.1\r\nHost: " + host +
                                 "\r\nAuthorization: Bearer " + key + "\r\nConnection: close\r\n\r\n"));
}

// The rows of a CSV after its header.
std::vector<std::string> csv_rows(const std::string& body) {
  std::vector<std::string> lines;
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines.empty() ? lines : std::vector<std::string>(lines.begin() + 1, lines.end());
}

TEST(PostgresBinary, TheDatabaseStoppedDuringAClassLosesNoAnswerAndTheTeacherHearsOfIt) {
  pgtest::Server& server = pgtest::server();
  ASSERT_TRUE(server.ok()) << server.why();
  const std::string target = server.new_database(db_name()) + " password=" + kPassword;
  cmdtest::ScratchDir dir;
  const std::string key_file = dir.path() + "/teacher.key";
  PtyTerminal term(50, 250);  // each line of standard error in one
  int port = 0;
  ASSERT_TRUE(start_server(term, target, key_file, port));
  const std::string shown =
      "postgresql://solnika@" + server.socket_dir() + ":" + std::to_string(server.port()) + "/" + db_name();
  EXPECT_TRUE(term.find_text("keeping every answer in " + shown)) << term.screen_text();

  wstest::TeacherClient teacher;
  ASSERT_TRUE(teacher.open(port, "", cmdtest::read_file(key_file).substr(0, 32)));
  auto behind = [&] { return teacher.summary.is_object() && teacher.summary.value("record_behind", false); };
  ASSERT_TRUE(teacher.read_until([&] { return teacher.roster.has_value(); }));
  Pupil first, second;
  ASSERT_TRUE(first.start(port));
  ASSERT_TRUE(second.start(port));
  Rows expected;
  int turn = 0;
  auto answer = [&](Pupil& pupil, int n) {
    for (int i = 0; i < n; ++i) {
      if (turn >= 2) {
        ASSERT_TRUE(pupil.next());
      }
      e2e::Quadratic p;
      std::string said;
      const bool right = turn % 3 != 1;
      ASSERT_TRUE(pupil.answer(right, p, said));
      EXPECT_EQ(said.rfind(right ? "正解です。" : "不正解です。", 0), 0u) << said;
      expected.push_back({right ? "1" : "0", std::to_string(p.b), std::to_string(p.c)});
      ++turn;
    }
  };
  answer(first, 1);
  answer(second, 1);
  answer(first, 1);
  ASSERT_FALSE(HasFailure());

  // Stopped in the middle of the lesson: the drills go on.
  ASSERT_TRUE(server.stop());
  answer(second, 1);
  answer(first, 2);
  answer(second, 1);
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(teacher.read_until(behind, 5000ms)) << "the teacher's page is told";
  EXPECT_TRUE(term.wait_for_text("solnika: cannot write a 展開 to the record " + shown + ": ", 5000ms))
      << term.screen_text();

  ASSERT_TRUE(server.start());
  EXPECT_TRUE(teacher.read_until([&] { return !behind(); }, 10000ms)) << "the page hears when it is written";
  EXPECT_TRUE(
      term.wait_for_text("solnika: writing to the record " + shown + " again: 4 answers that waited", 5000ms))
      << term.screen_text();
  answer(first, 1);
  answer(second, 1);
  ASSERT_FALSE(HasFailure());
  term.send_signal(SIGTERM);
  EXPECT_TRUE(first.wait_closed());
  EXPECT_TRUE(second.wait_closed());
  EXPECT_TRUE(teacher.ws().wait_closed(5000ms));
  ASSERT_TRUE(term.wait_exit(5000ms));
  EXPECT_FALSE(term.find_text("could not be written")) << term.screen_text();
  EXPECT_EQ(term.output().find(kPassword), std::string::npos) << term.output();

  EXPECT_EQ(pgtest::rows(target, "SELECT correct, pb, pc FROM expansions ORDER BY id"), expected);
  EXPECT_EQ(pgtest::rows(target, "SELECT count(DISTINCT session), count(session) FROM expansions"),
            (Rows{{"2", std::to_string(expected.size())}}));
  EXPECT_EQ(pgtest::rows(target, "SELECT count(*) FROM sessions WHERE ended IS NOT NULL"), (Rows{{"2"}}));

  // --report reads the same record.
  std::vector<std::string> argv = {SOLNIKA_BINARY, "--report", target};
  cmdtest::Result r = cmdtest::run(argv);
  ASSERT_EQ(r.status, 0) << cmdtest::describe(argv, r);
  EXPECT_NE(r.out.find("正解 " + std::to_string(expected.size() - expected.size() / 3)), std::string::npos)
      << r.out;
  EXPECT_EQ((r.out + r.err).find(kPassword), std::string::npos) << r.out;
}

// Nothing listens: the start stops before anything does, saying which
// database, and not its password.
TEST(PostgresBinary, ADatabaseThatCannotBeReachedStopsTheStart) {
  cmdtest::ScratchDir dir;
  for (const std::string& target :
       {"host=" + dir.path() + " user=solnika dbname=record password=" + kPassword,
        "postgresql://solnika:" + std::string(kPassword) + "@/record?host=" + dir.path()}) {
    SCOPED_TRACE(target);
    std::vector<std::string> argv = {SOLNIKA_BINARY, "--serve", "127.0.0.1:0", "--mute", "--records", target};
    cmdtest::Result r = cmdtest::run(argv);
    EXPECT_EQ(r.status, 1) << cmdtest::describe(argv, r);
    EXPECT_EQ(r.err.rfind("solnika: cannot reach the database postgresql://solnika@" + dir.path(), 0), 0u)
        << r.err;
    EXPECT_EQ(r.out.find("SIGTERM stops it"), std::string::npos) << r.out;
    EXPECT_EQ((r.out + r.err).find(kPassword), std::string::npos) << r.err;
  }
}

// Two servers (as a board of education runs them) on one record, pupils
// of two classes on each: each class's teacher, on either server, gets
// the whole class's answers.
TEST(PostgresBinary, TwoServersOnOneRecordGiveEachTeacherTheWholeClass) {
  pgtest::Server& server = pgtest::server();
  ASSERT_TRUE(server.ok()) << server.why();
  const std::string target = server.uri(db_name());
  server.new_database(db_name());
  cmdtest::ScratchDir dir;
  const std::string key_file = dir.path() + "/teacher.key";
  PtyTerminal one, two;
  int port_one = 0, port_two = 0;
  ASSERT_TRUE(start_server(one, target, key_file, port_one));
  ASSERT_TRUE(
      start_server(two, target, key_file, port_two));  // the key file shared, as the service shares it
  const std::string key = cmdtest::read_file(key_file).substr(0, 32);

  std::map<std::string, std::vector<std::string>> problems;  // class: "pb,pc" of every answer
  for (const std::string code : {"3-1", "3-2"}) {
    for (int port : {port_one, port_two}) {
      Pupil pupil;
      ASSERT_TRUE(pupil.start(port, "/c/" + code + "/ws"));
      for (int n = 0; n < 2; ++n) {
        if (n > 0) {
          ASSERT_TRUE(pupil.next());
        }
        e2e::Quadratic p;
        std::string said;
        ASSERT_TRUE(pupil.answer(true, p, said));
        problems[code].push_back(std::to_string(p.b) + "," + std::to_string(p.c));
      }
    }
  }
  for (const std::string code : {"3-1", "3-2"}) {
    for (int port : {port_one, port_two}) {
      SCOPED_TRACE(code + " from " + std::to_string(port));
      std::vector<std::string> rows = csv_rows(csv_of(port, code, key));
      ASSERT_EQ(rows.size(), 4u) << "two pupils of two servers, two answers each";
      for (const std::string& row : rows) EXPECT_NE(row.find("\"" + code + "\""), std::string::npos) << row;
    }
  }
  EXPECT_EQ(pgtest::rows(target,
                         "SELECT class, count(*), count(DISTINCT session) FROM expansions GROUP BY class"
                         " ORDER BY class"),
            (Rows{{"3-1", "4", "2"}, {"3-2", "4", "2"}}));
  for (PtyTerminal* t : {&one, &two}) {
    t->send_signal(SIGTERM);
    EXPECT_TRUE(t->wait_exit(5000ms));
  }
}

}  // namespace
