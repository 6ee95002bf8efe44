// `solnika --serve --records FILE`, the real binary: every 展開 whose
// verdict a pupil's page got is in the file when the server is killed with
// SIGKILL right after it; a second server on the same file is refused, and
// so is a file that is no record; `solnika --report FILE` counts what was kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/answering_pupil.h"
#include "tests/support/commands.h"
#include "tests/support/drill_answers.h"
#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/raw_http.h"
#include "tests/support/small_file_system.h"
#include "tests/support/sqlite_rows.h"
#include "tests/support/teacher_client.h"
#include "tests/support/test_server.h"
#include "tests/support/ws_client.h"

namespace {

using namespace std::chrono_literals;
using ptytest::PtyTerminal;
using sqltest::Rows;

// A server started on a free port with its record in `file`.
testing::AssertionResult start_server(PtyTerminal& term, const std::string& file, int& port,
                                      std::vector<std::string> more = {}) {
  std::vector<std::string> args = {SOLNIKA_BINARY, "--serve", "127.0.0.1:0", "--mute", "--records", file};
  args.insert(args.end(), more.begin(), more.end());
  term.start(args);
  if (!term.wait_for_text("SIGTERM stops it", 5000ms))
    return testing::AssertionFailure() << term.screen_text();
  port = wstest::printed_port(term.screen_text());
  if (port <= 0) return testing::AssertionFailure() << term.screen_text();
  if (!term.find_text("keeping every answer in " + file))
    return testing::AssertionFailure() << term.screen_text();
  return testing::AssertionSuccess();
}

// `text` with the first `from` in it put as `to`.
std::string replaced_path(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

using Pupil = e2e::AnsweringPupil;

TEST(RecordsBinary, EveryVerdictAPageGotIsInTheFileWhenTheServerIsKilled) {
  const std::vector<bool> run = {true, false, true, true, false, false, true};
  for (std::size_t kill_after : {std::size_t{1}, std::size_t{2}, std::size_t{4}, std::size_t{7}}) {
    SCOPED_TRACE(testing::Message() << "killed after answer " << kill_after);
    cmdtest::ScratchDir dir;
    const std::string file = dir.path() + "/record.db";
    PtyTerminal term;
    int port = 0;
    ASSERT_TRUE(start_server(term, file, port));
    Pupil pupil;
    ASSERT_TRUE(pupil.start(port));
    Rows expected;
    int right = 0;
    for (std::size_t n = 0; n < kill_after; ++n) {
      if (n > 0) {
        ASSERT_TRUE(pupil.next());
      }
      e2e::Quadratic p;
      std::string said;
      ASSERT_TRUE(pupil.answer(run[n], p, said));
      EXPECT_EQ(said.rfind(run[n] ? "正解です。" : "不正解です。", 0), 0u) << said;
      expected.push_back({run[n] ? "1" : "0", std::to_string(p.a), std::to_string(p.b), std::to_string(p.c)});
      right += run[n];
    }
    // At once after the last verdict: nothing flushed, nothing closed.
    term.send_signal(SIGKILL);
    std::optional<ptytest::ExitStatus> st = term.wait_exit(5000ms);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->signal, SIGKILL);
    EXPECT_EQ(sqltest::rows(file, "SELECT correct, pa, pb, pc FROM expansions ORDER BY id"), expected);
    EXPECT_EQ(sqltest::rows(file, "SELECT count(*), min(session), max(session) FROM expansions"),
              (Rows{{std::to_string(kill_after), "1", "1"}}));
    EXPECT_EQ(sqltest::rows(file,
                            "SELECT drill, level, ended FROM sessions JOIN expansions"
                            " ON expansions.session = sessions.id GROUP BY sessions.id"),
              (Rows{{"case1", "1", "NULL"}}))
        << "killed: the session never ended";

    // --report reads the same from the file the killed server left.
    std::vector<std::string> argv = {SOLNIKA_BINARY, "--report", file};
    cmdtest::Result r = cmdtest::run(argv);
    ASSERT_EQ(r.status, 0) << cmdtest::describe(argv, r);
    // The pupil's line: class, name, sessions, answers, right, wrong, last seen.
    std::vector<std::string> words;
    std::size_t line = r.out.find("\n（なし） ");
    ASSERT_NE(line, std::string::npos) << r.out;
    std::istringstream in(r.out.substr(line + 1, r.out.find('\n', line + 1) - line - 1));
    for (std::string w; in >> w;) words.push_back(w);
    ASSERT_EQ(words.size(), 8u) << r.out;
    EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + 6),
              (std::vector<std::string>{"（なし）", "（名前なし）", "1", std::to_string(kill_after),
                                        std::to_string(right),
                                        std::to_string(static_cast<int>(kill_after) - right)}))
        << r.out;
    EXPECT_NE(r.out.find("(x＋a)(x＋b)型 レベル1  正解 " + std::to_string(right) + "／" +
                         std::to_string(kill_after)),
              std::string::npos)
        << r.out;
  }
}

// --threads 4: pupils answering at the same moment on different threads,
// then the kill: each pupil's every answer is there, under its own session.
TEST(RecordsBinary, PupilsOnFourThreadsAtOnceLoseNothingWhenKilled) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  PtyTerminal term;
  term.start({SOLNIKA_BINARY, "--serve", "127.0.0.1:0", "--mute", "--threads", "4", "--records", file});
  ASSERT_TRUE(term.wait_for_text("SIGTERM stops it", 5000ms)) << term.screen_text();
  const int port = wstest::printed_port(term.screen_text());
  ASSERT_GT(port, 0);
  constexpr int kPupils = 6, kAnswers = 4;
  std::vector<std::vector<std::string>> answered(kPupils);
  std::vector<std::thread> pupils;
  for (int i = 0; i < kPupils; ++i)
    pupils.emplace_back([&, i] {
      Pupil pupil;
      ASSERT_TRUE(pupil.start(port));
      for (int n = 0; n < kAnswers; ++n) {
        if (n > 0) {
          ASSERT_TRUE(pupil.next());
        }
        e2e::Quadratic p;
        std::string said;
        const bool right = (i + n) % 2 == 0;
        ASSERT_TRUE(pupil.answer(right, p, said));
        answered[static_cast<std::size_t>(i)].push_back(std::string(right ? "1" : "0") + " " +
                                                        std::to_string(p.b) + " " + std::to_string(p.c));
      }
    });
  for (std::thread& t : pupils) t.join();
  term.send_signal(SIGKILL);
  ASSERT_TRUE(term.wait_exit(5000ms));
  // Each session's answers in its order, and the sessions as the pupils' runs.
  std::map<std::string, std::string> by_session;
  for (const std::vector<std::string>& row :
       sqltest::rows(file, "SELECT session, correct, pb, pc FROM expansions ORDER BY session, id")) {
    std::string& run = by_session[row[0]];
    run += (run.empty() ? "" : ",") + row[1] + " " + row[2] + " " + row[3];
  }
  std::vector<std::string> kept, given;
  for (const auto& [session, run] : by_session) kept.push_back(run);
  for (const std::vector<std::string>& run : answered) {
    std::string joined;
    for (const std::string& a : run) joined += (joined.empty() ? "" : ",") + a;
    given.push_back(joined);
  }
  std::sort(kept.begin(), kept.end());
  std::sort(given.begin(), given.end());
  EXPECT_EQ(kept, given);
}

TEST(RecordsBinary, ASecondServerOnTheSameFileIsRefusedBeforeItListens) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  PtyTerminal first;
  int port = 0;
  ASSERT_TRUE(start_server(first, file, port));
  PtyTerminal second(25, 200);  // the message in one line
  second.start({SOLNIKA_BINARY, "--serve", "127.0.0.1:0", "--records", file});
  std::optional<ptytest::ExitStatus> st = second.wait_exit(5000ms);
  ASSERT_TRUE(st);
  EXPECT_EQ(st->code, 1);
  second.pump(100ms);
  EXPECT_TRUE(second.find_text("solnika: " + file + " is in use by another solnika --serve"))
      << second.screen_text();
  EXPECT_FALSE(second.find_text("serving the drill")) << second.screen_text();
  // The first one goes on keeping the answers.
  Pupil pupil;
  ASSERT_TRUE(pupil.start(port));
  e2e::Quadratic p;
  std::string said;
  ASSERT_TRUE(pupil.answer(true, p, said));
  first.send_signal(SIGTERM);
  EXPECT_TRUE(pupil.wait_closed());
  ASSERT_TRUE(first.wait_exit(5000ms));
  EXPECT_EQ(sqltest::rows(file,
                          "SELECT count(*), count(ended) FROM expansions JOIN sessions"
                          " ON sessions.id = expansions.session"),
            (Rows{{"1", "1"}}))
      << "stopped: the session ended";
}

TEST(RecordsBinary, AFileThatIsNoRecordIsRefusedAtStartAndByTheReport) {
  cmdtest::ScratchDir dir;
  const std::string text = dir.path() + "/notes.csv";
  std::ofstream(text) << "名前,点\n";
  struct Case {
    std::string file, says;
  };
  for (const Case& c : std::vector<Case>{{text, text + " is not a solnika record (not an SQLite database)"},
                                         {dir.path(), "cannot open " + dir.path() + ": Is a directory"}}) {
    SCOPED_TRACE(c.file);
    PtyTerminal term(25, 200);
    term.start({SOLNIKA_BINARY, "--serve", "127.0.0.1:0", "--records", c.file});
    std::optional<ptytest::ExitStatus> st = term.wait_exit(5000ms);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->code, 1);
    term.pump(100ms);
    EXPECT_TRUE(term.find_text("solnika: " + c.says)) << term.screen_text();
    EXPECT_FALSE(term.find_text("serving the drill")) << term.screen_text();
    std::vector<std::string> argv = {SOLNIKA_BINARY, "--report", c.file};
    cmdtest::Result r = cmdtest::run(argv);
    EXPECT_EQ(r.status, 1) << cmdtest::describe(argv, r);
    EXPECT_EQ(r.err, "solnika: " + c.says + "\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(cmdtest::read_file(text), "名前,点\n");
}

// The teacher's page offers a class's record as CSV: only with the key, in
// the Authorization header, and only that class's answers.
TEST(RecordsBinary, ATeacherGetsItsClassRecordAsCsvWithTheKeyOnly) {
  cmdtest::ScratchDir dir;
  const std::string key_file = dir.path() + "/teacher.key";
  PtyTerminal term;
  int port = 0;
  ASSERT_TRUE(start_server(term, dir.path() + "/record.db", port, {"--teacher-key-file", key_file}));
  std::string key = cmdtest::read_file(key_file).substr(0, 32);
  Pupil in_class, in_default;
  ASSERT_TRUE(in_class.start(port, "/c/3-1/ws"));
  ASSERT_TRUE(in_default.start(port));
  e2e::Quadratic p;
  std::string said;
  ASSERT_TRUE(in_class.answer(true, p, said));
  ASSERT_TRUE(in_default.answer(false, p, said));
  ASSERT_TRUE(in_default.next());
  ASSERT_TRUE(in_default.answer(Pupil::Way::kSignsReversed, p, said));

  auto get = [&](const std::string& target, const std::string& auth) {
    std::string host = "127.0.0.1:" + std::to_string(port);
    return wstest::exchange(port, "GET " + target + " HTTP/1.1\r\nHost: " + host +
                                      (auth.empty() ? "" : "\r\nAuthorization: " + auth) +
                                      "\r\nConnection: close\r\n\r\n");
  };
  // The rows of a CSV after its header, and whether it starts with the BOM.
  auto rows = [](const std::string& body) {
    std::vector<std::string> lines;
    std::istringstream in(body);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines.empty() ? lines : std::vector<std::string>(lines.begin() + 1, lines.end());
  };
  std::string csv = get("/c/3-1/teacher/records.csv?scope=all", "Bearer " + key);
  ASSERT_EQ(wstest::status(csv), 200) << csv.substr(0, 300);
  EXPECT_EQ(wstest::header(csv, "Content-Type"), "text/csv; charset=utf-8");
  EXPECT_EQ(wstest::header(csv, "Cache-Control"), "no-store");
  EXPECT_NE(wstest::header(csv, "Content-Disposition").find("attachment"), std::string::npos);
  EXPECT_EQ(wstest::body(csv).rfind("\xEF\xBB\xBF", 0), 0u) << "a BOM first";
  std::vector<std::string> class_rows = rows(wstest::body(csv));
  ASSERT_EQ(class_rows.size(), 1u) << wstest::body(csv);
  EXPECT_NE(class_rows[0].find("3-1"), std::string::npos) << class_rows[0];
  // A right answer names no mistake and had no hint: the last two cells are
  // empty (quoted, as every text cell is).
  EXPECT_EQ(class_rows[0].substr(class_rows[0].size() - 7), ",\"\",\"\"\r") << class_rows[0];
  // Today's answers are all of them here; the default class has its own two,
  // the last with the pattern's name (and no hint, which the class has not turned on).
  std::vector<std::string> default_rows = rows(wstest::body(get("/teacher/records.csv", "Bearer " + key)));
  ASSERT_EQ(default_rows.size(), 2u);
  EXPECT_NE(default_rows[1].find(",\"符号が両方逆\",\"\"\r"), std::string::npos) << default_rows[1];
  EXPECT_EQ(rows(wstest::body(get("/teacher/records.csv?scope=today", "Bearer " + key))).size(), 2u);

  struct Refused {
    const char* what;
    std::string target, auth;
    int status;
  };
  const std::string wrong = std::string(key).replace(0, 1, key[0] == 'a' ? "b" : "a");
  for (const Refused& r : std::vector<Refused>{
           {"no key", "/c/3-1/teacher/records.csv", "", 401},
           {"a wrong key", "/c/3-1/teacher/records.csv", "Bearer " + wrong, 401},
           {"the key cut short", "/c/3-1/teacher/records.csv", "Bearer " + key.substr(0, 31), 401},
           {"another scheme", "/c/3-1/teacher/records.csv", "Basic " + key, 401},
           {"the key in the address", "/c/3-1/teacher/records.csv?key=" + key, "", 401},
           {"another scope", "/c/3-1/teacher/records.csv?scope=week", "Bearer " + key, 400},
       }) {
    std::string res = get(r.target, r.auth);
    EXPECT_EQ(wstest::status(res), r.status) << r.what;
    EXPECT_EQ(wstest::body(res).find("3-1"), std::string::npos) << r.what << " gets no record";
  }
  // The scheme's name in any case, and more than one space after it.
  for (const std::string& auth : {"bearer " + key, "BEARER " + key, "bEaReR " + key, "Bearer   " + key}) {
    std::string res = get("/c/3-1/teacher/records.csv?scope=all", auth);
    EXPECT_EQ(wstest::status(res), 200) << auth.substr(0, 9);
    EXPECT_EQ(rows(wstest::body(res)).size(), 1u) << auth.substr(0, 9);
  }
  // A record removed under the server cannot be read: the download fails
  // and says so, and the server and its drills go on.
  ASSERT_EQ(::unlink((dir.path() + "/record.db").c_str()), 0);
  EXPECT_EQ(wstest::status(get("/c/3-1/teacher/records.csv?scope=all", "Bearer " + key)), 500);
  EXPECT_TRUE(term.wait_for_text("cannot open", 5000ms)) << term.screen_text();
  ASSERT_TRUE(in_class.next());
  ASSERT_TRUE(in_class.answer(true, p, said)) << "the drills go on";
  EXPECT_EQ(wstest::status(get("/", "")), 200);
  term.send_signal(SIGTERM);
  in_class.wait_closed();
  in_default.wait_closed();
  EXPECT_TRUE(term.wait_exit(5000ms));

  // A server keeping no record has none to give.
  PtyTerminal plain;
  plain.start({SOLNIKA_BINARY, "--serve", "127.0.0.1:0", "--mute", "--teacher-key-file", key_file});
  ASSERT_TRUE(plain.wait_for_text("SIGTERM stops it", 5000ms)) << plain.screen_text();
  port = wstest::printed_port(plain.screen_text());
  EXPECT_EQ(wstest::status(get("/teacher/records.csv", "Bearer " + key)), 404);
}

// Names are outside input: in the CSV each is one quoted cell, whatever a
// spreadsheet splits at, and one that begins as a formula does, half- or
// full-width, is guarded.
TEST(RecordsBinary, ThePupilsNamesInTheCsvAreQuotedAndNoneIsAFormula) {
  cmdtest::ScratchDir dir;
  const std::string key_file = dir.path() + "/teacher.key";
  PtyTerminal term;
  int port = 0;
  ASSERT_TRUE(start_server(term, dir.path() + "/record.db", port, {"--teacher-key-file", key_file}));
  const std::string key = cmdtest::read_file(key_file).substr(0, 32);
  struct Case {
    std::string name, cell;
  };
  const std::vector<Case> cases = {
      {"x;=1+1", "\"x;=1+1\""}, {"x,=1+1", "\"x,=1+1\""}, {"＝1+1", "\"'＝1+1\""},
      {"＋81", "\"'＋81\""},    {"－1+1", "\"'－1+1\""},  {"＠SUM(A1)", "\"'＠SUM(A1)\""},
      {"=1+1", "\"'=1+1\""},    {"山田", "\"山田\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pupil pupil;
    ASSERT_TRUE(pupil.start(port));
    ASSERT_TRUE(pupil.name(c.name));
    e2e::Quadratic p;
    std::string said;
    ASSERT_TRUE(pupil.answer(true, p, said));
  }
  std::string res = wstest::exchange(
      port, "GET /teacher/records.csv?scope=all HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                "\r\nAuthorization: Bearer " + key + "\r\nConnection: close\r\n\r\n");
  ASSERT_EQ(wstest::status(res), 200);
  std::vector<std::string> lines;
  std::istringstream in(wstest::body(res));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), cases.size() + 1) << wstest::body(res);
  // The header's cells are text too.
  EXPECT_EQ(lines[0].substr(0, 3 + std::string("\"時刻\",").size()), "\xEF\xBB\xBF\"時刻\",");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Time, class, number, name: the name is the fourth cell, after the
    // class's empty one and the empty number of a pupil not on a class list.
    std::size_t name_at = lines[i + 1].find(",\"\",,") + 5;
    ASSERT_NE(name_at, std::string::npos + 5) << lines[i + 1];
    EXPECT_EQ(lines[i + 1].substr(name_at, cases[i].cell.size() + 1), cases[i].cell + ",") << lines[i + 1];
  }
  term.send_signal(SIGTERM);
  EXPECT_TRUE(term.wait_exit(5000ms));
}

// A record may hold names an older server took (or another program wrote):
// --report counts names that look the same as one pupil's, and a name with
// nothing visible as no name, as the teacher's page shows them.
TEST(RecordsBinary, TheReportTakesNamesAsTheTeachersPageShowsThem) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  {
    PtyTerminal term;
    int port = 0;
    ASSERT_TRUE(start_server(term, file, port));
    term.send_signal(SIGTERM);
    ASSERT_TRUE(term.wait_exit(5000ms));
  }
  const std::vector<std::string> names = {"太郎", "太郎\uFE0F", "\u3164\u3164\u3164", "", "\u3164花子"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string id = std::to_string(i + 1), name = "'" + names[i] + "'";
    sqltest::exec(file, "INSERT INTO sessions (id, class, name, started) VALUES (" + id + ", '', " + name +
                            ", '2026-01-01T12:00:00.000Z')");
    sqltest::exec(file,
                  "INSERT INTO expansions (session, time, class, name, drill, level, question, pa, pb, pc,"
                  " answer, correct, wrong_form, wrong_x2, wrong_x, wrong_constant) VALUES (" +
                      id + ", '2026-01-01T12:00:0" + id + ".000Z', '', " + name +
                      ", 'case1', 1, 1, 1, 5, 6, '(x＋2)(x＋3)', 1, 0, 0, 0, 0)");
  }
  std::vector<std::string> argv = {SOLNIKA_BINARY, "--report", file};
  cmdtest::Result r = cmdtest::run(argv);
  ASSERT_EQ(r.status, 0) << cmdtest::describe(argv, r);
  // Each pupil's line: class, name, sessions, answers.
  std::map<std::string, std::string> counts;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string klass, name, sessions, answers;
    if (words >> klass >> name >> sessions >> answers && klass == "（なし）")
      counts[name] = sessions + " " + answers;
  }
  EXPECT_EQ(counts,
            (std::map<std::string, std::string>{{"太郎", "2 2"}, {"（名前なし）", "2 2"}, {"花子", "1 1"}}))
      << r.out;
}

// The record on a file system that fills up during the lesson: the drills
// go on, the answers wait, the teacher's page says the record is behind,
// and once there is room again every answer is in the file, in order and
// once; standard error says when writing stopped and when it went on.
TEST(RecordsBinary, AFullDiskLosesNoAnswerAndTheTeacherHearsOfIt) {
  cmdtest::ScratchDir dir;
  const std::string small = dir.path() + "/small", key_file = dir.path() + "/teacher.key";
  std::filesystem::create_directory(small);
  fstest::SmallFileSystem disk(small, 512);
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  const std::string file = small + "/record.db";
  PtyTerminal term(50, 250);  // each line of standard error in one
  term.start(disk.inside({SOLNIKA_BINARY, "--serve", "127.0.0.1:0", "--mute", "--records", file,
                          "--teacher-key-file", key_file}));
  ASSERT_TRUE(term.wait_for_text("SIGTERM stops it", 5000ms)) << term.screen_text();
  const int port = wstest::printed_port(term.screen_text());
  ASSERT_GT(port, 0) << term.screen_text();
  wstest::TeacherClient teacher;
  ASSERT_TRUE(teacher.open(port, "", cmdtest::read_file(key_file).substr(0, 32)));
  auto behind = [&] { return teacher.summary.is_object() && teacher.summary.value("record_behind", false); };
  ASSERT_TRUE(teacher.read_until([&] { return teacher.roster.has_value(); }));
  EXPECT_FALSE(behind());

  Pupil pupil;
  ASSERT_TRUE(pupil.start(port));
  Rows expected;
  auto answer = [&](int n) {
    for (int i = 0; i < n; ++i) {
      if (!expected.empty()) {
        ASSERT_TRUE(pupil.next());
      }
      e2e::Quadratic p;
      std::string said;
      const bool right = expected.size() % 3 != 1;
      ASSERT_TRUE(pupil.answer(right, p, said));
      expected.push_back({right ? "1" : "0", std::to_string(p.b), std::to_string(p.c)});
    }
  };
  answer(2);
  ASSERT_TRUE(disk.fill());
  // The file's own room (its WAL's frames) takes a few; then the disk refuses.
  const std::size_t before_full = expected.size();
  for (int n = 0; n < 40 && !behind(); ++n) {
    answer(1);
    teacher.settle(300ms);
  }
  ASSERT_TRUE(behind()) << "the teacher's page is told";
  answer(5);  // the drill goes on
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(term.wait_for_text(
      "solnika: cannot write a 展開 to the record " + file +
          ": database or disk is full; the drills go on, and what they give waits to be written",
      5000ms))
      << term.screen_text();
  EXPECT_GT(expected.size(), before_full + 5);

  ASSERT_TRUE(disk.free());
  ASSERT_TRUE(teacher.read_until([&] { return !behind(); }, 10000ms)) << "the page hears when it is written";
  EXPECT_TRUE(term.wait_for_text("solnika: writing to the record " + file + " again: ", 5000ms))
      << term.screen_text();
  answer(2);
  ASSERT_FALSE(HasFailure());
  term.send_signal(SIGTERM);
  EXPECT_TRUE(pupil.wait_closed());
  EXPECT_TRUE(teacher.ws().wait_closed(5000ms));
  ASSERT_TRUE(term.wait_exit(5000ms));
  EXPECT_FALSE(term.find_text("could not be written")) << term.screen_text();

  const std::string kept = dir.path() + "/kept.db";
  ASSERT_TRUE(disk.copy_out("record.db", kept));
  EXPECT_EQ(sqltest::rows(kept, "SELECT correct, pb, pc FROM expansions ORDER BY id"), expected);
  EXPECT_EQ(sqltest::rows(kept, "SELECT count(DISTINCT session), count(session) FROM expansions"),
            (Rows{{"1", std::to_string(expected.size())}}));
}

// A record written by an earlier version is brought up to this one in
// place when a server opens it: a copy of it as it was is kept first, every
// row it held stays as it was, and the answers after it name their mistakes
// and keep their hints. The files: two that earlier versions' binaries
// wrote (version 1: pupils of the load run answering; version 2: two pupils
// of two classes answering blank; each then SIGTERM), and one of version
// 1's tables and rows as SQL, with names and answers of every kind.
TEST(RecordsBinary, ARecordOfAnEarlierVersionIsMigratedInPlaceLosingNothing) {
  const std::string fixtures = std::string(SOLNIKA_SOURCE_DIR) + "/tests/fixtures/";
  struct Made {
    const char* what;
    int version;
    std::function<void(const std::string&)> make;
    std::vector<std::string> report_lines;  // in --report before, each pupil's counts
    std::vector<std::string> report_after;  // and after
  };
  const std::vector<Made> made = {
      {"written by version 1",
       1,
       [&](const std::string& file) { std::filesystem::copy_file(fixtures + "record_version1.db", file); },
       {},
       {"    間違いの型  符号が両方逆 1\n"}},
      {"written by version 2",
       2,
       [&](const std::string& file) { std::filesystem::copy_file(fixtures + "record_version2.db", file); },
       {"    間違いの型  空欄がある 2\n"},
       {"    間違いの型  空欄がある 2\n", "    間違いの型  符号が両方逆 1\n"}},
      {"its tables and rows as SQL",
       1,
       [&](const std::string& file) {
         sqltest::exec(file, cmdtest::read_file(fixtures + "record_version1.sql"));
       },
       {"\n1-A" + std::string(17, ' ') + "山田     1     2     1       1  ",
        "\n（なし）" + std::string(12, ' ') + "=1+1     1     1     0       1  "},
       {"    (x＋a)(x＋b)型 レベル1  正解 1／2\n", "    混合問題 レベル1  正解 0／1\n",
        "    間違いの型  符号が両方逆 1\n"}},
  };
  for (const Made& m : made) {
    SCOPED_TRACE(m.what);
    cmdtest::ScratchDir dir;
    const std::string file = dir.path() + "/record.db", copy = file + ".v" + std::to_string(m.version);
    m.make(file);
    const std::string kSessions = "SELECT id, class, name, started, ended FROM sessions ORDER BY id";
    const std::string kVersion1Expansions =
        "SELECT id, session, time, class, name, drill, level, question, pa, pb, pc, answer, correct, "
        "wrong_form,"
        " wrong_x2, wrong_x, wrong_constant FROM expansions ORDER BY id";
    const Rows sessions = sqltest::rows(file, kSessions),
               expansions = sqltest::rows(file, kVersion1Expansions);
    const Rows version{{std::to_string(m.version)}};
    ASSERT_EQ(sqltest::rows(file, "PRAGMA user_version"), version);
    ASSERT_GE(sessions.size(), 2u);
    ASSERT_GE(expansions.size(), 3u);
    const Rows mistakes_before =
        m.version >= 2 ? sqltest::rows(file, "SELECT mistake FROM expansions ORDER BY id") : Rows();
    const std::string report_before = cmdtest::run({SOLNIKA_BINARY, "--report", file}).out;
    for (const std::string& line : m.report_lines)
      EXPECT_NE(report_before.find(line), std::string::npos) << line << report_before;

    PtyTerminal term;
    int port = 0;
    ASSERT_TRUE(start_server(term, file, port));
    Pupil pupil;
    ASSERT_TRUE(pupil.start(port));
    e2e::Quadratic p;
    std::string said;
    ASSERT_TRUE(pupil.answer(Pupil::Way::kSignsReversed, p, said));
    term.send_signal(SIGTERM);
    pupil.wait_closed();
    ASSERT_TRUE(term.wait_exit(5000ms));

    // The copy: the file as its version left it, the owner's only.
    EXPECT_EQ(sqltest::rows(copy, "PRAGMA user_version"), version);
    EXPECT_EQ(sqltest::rows(copy, kSessions), sessions);
    EXPECT_EQ(sqltest::rows(copy, kVersion1Expansions), expansions);
    EXPECT_EQ(std::filesystem::status(copy).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The file: this version, the old rows as they were, with no mistake
    // kept before version 2, no hint before version 3 and no pupil of a
    // class list before version 5; the new answer after them, with its own
    // (no hint: the class had none turned on).
    EXPECT_EQ(sqltest::rows(file, "PRAGMA user_version"), (Rows{{"6"}}));
    Rows now = sqltest::rows(file, kSessions);
    ASSERT_EQ(now.size(), sessions.size() + 1);
    EXPECT_EQ(Rows(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(sessions.size())), sessions);
    now = sqltest::rows(file, kVersion1Expansions);
    ASSERT_EQ(now.size(), expansions.size() + 1);
    EXPECT_EQ(Rows(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(expansions.size())), expansions);
    Rows mistakes = m.version >= 2 ? mistakes_before : Rows(expansions.size(), {"NULL"});
    mistakes.push_back({"signs-reversed"});
    EXPECT_EQ(sqltest::rows(file, "SELECT mistake FROM expansions ORDER BY id"), mistakes);
    Rows hints(expansions.size(), {"NULL"});
    hints.push_back({""});
    EXPECT_EQ(sqltest::rows(file, "SELECT hint FROM expansions ORDER BY id"), hints);

    // --report counts the old answers as before and names the new one's mistake.
    cmdtest::Result r = cmdtest::run({SOLNIKA_BINARY, "--report", file});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& line : m.report_after)
      EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    // An older file is read as it is, without a server: the copy reports as the file did.
    EXPECT_EQ(cmdtest::run({SOLNIKA_BINARY, "--report", copy}).out, replaced_path(report_before, file, copy));

    // Opened again, the file is of this version: the copy stays as it was.
    const std::string copy_bytes = cmdtest::read_file(copy);
    PtyTerminal again;
    ASSERT_TRUE(start_server(again, file, port));
    again.send_signal(SIGTERM);
    ASSERT_TRUE(again.wait_exit(5000ms));
    EXPECT_EQ(cmdtest::read_file(copy), copy_bytes);
    EXPECT_EQ(sqltest::rows(file, "SELECT count(*) FROM expansions"),
              (Rows{{std::to_string(expansions.size() + 1)}}));
  }
}

}  // namespace

namespace {

// solnika --records FILE --backup COPY while a server writes FILE: COPY
// is a record of every answer given so far, readable by its owner only; a
// file already bearing its name is never written over, and a PostgreSQL
// record is left to pg_dump.
TEST(RecordsBinary, ABackupIsAConsistentCopyForItsOwnerOnly) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db", copy = dir.path() + "/copy.db";
  PtyTerminal term;
  int port = 0;
  ASSERT_TRUE(start_server(term, file, port));
  Pupil pupil;
  ASSERT_TRUE(pupil.start(port));
  for (int n = 0; n < 3; ++n) {
    if (n > 0) {
      ASSERT_TRUE(pupil.next());
    }
    e2e::Quadratic p;
    std::string said;
    ASSERT_TRUE(pupil.answer(n != 1, p, said));
  }
  const mode_t old_umask = ::umask(0);  // the copy's mode is its own, not the umask's
  std::vector<std::string> argv = {SOLNIKA_BINARY, "--records", file, "--backup", copy};
  cmdtest::Result r = cmdtest::run(argv);
  ::umask(old_umask);
  ASSERT_EQ(r.status, 0) << cmdtest::describe(argv, r);
  EXPECT_EQ(r.out, "solnika: copied the record " + file + " to " + copy + " (readable by its owner only)\n");
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string kAnswers =
      "SELECT session, time, correct, pa, pb, pc, answer FROM expansions ORDER BY id";
  EXPECT_EQ(sqltest::rows(copy, kAnswers), sqltest::rows(file, kAnswers));
  EXPECT_EQ(sqltest::rows(copy, "SELECT count(*) FROM expansions"), (Rows{{"3"}}));
  EXPECT_EQ(sqltest::rows(copy, "PRAGMA user_version"), (Rows{{"6"}}));
  EXPECT_FALSE(cmdtest::file_exists(copy + "-wal")) << "the copy is whole in one file";

  struct Refused {
    std::vector<std::string> argv;
    std::string said;
  };
  const std::vector<Refused> refused = {
      {{SOLNIKA_BINARY, "--records", file, "--backup", copy},
       "solnika: cannot create " + copy + ": File exists\n"},
      {{SOLNIKA_BINARY, "--records", "host=/nowhere dbname=x", "--backup", dir.path() + "/pg.db"},
       "solnika: --backup copies an SQLite record file only (copy a PostgreSQL record with pg_dump)\n"},
      {{SOLNIKA_BINARY, "--records", dir.path() + "/none.db", "--backup", dir.path() + "/none-copy.db"},
       "solnika: cannot open " + dir.path() + "/none.db: No such file or directory\n"},
  };
  for (const Refused& c : refused) {
    cmdtest::Result res = cmdtest::run(c.argv);
    EXPECT_EQ(res.status, 1) << cmdtest::describe(c.argv, res);
    EXPECT_EQ(res.err, c.said);
  }
  EXPECT_EQ(sqltest::rows(copy, "SELECT count(*) FROM expansions"), (Rows{{"3"}})) << "not written over";
  EXPECT_FALSE(cmdtest::file_exists(dir.path() + "/none-copy.db"));
  term.send_signal(SIGTERM);
  EXPECT_TRUE(pupil.wait_closed());
  EXPECT_TRUE(term.wait_exit(5000ms));
}

}  // namespace
