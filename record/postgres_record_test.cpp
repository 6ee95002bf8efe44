// The record of --records in PostgreSQL, on a server of the test's own
// (tests/support/postgres_server.h): the same rows, CSV and report as an
// SQLite file of the same events; servers starting together make the
// tables once; an older record is brought up and other tables refused; a
// server lost and back loses no answer and doubles none. And what both
// databases do alike: --keep-days, and a pupil's rows removed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "record/history.h"
#include "record/record_csv.h"
#include "record/record_history.h"
#include "record/record_reader.h"
#include "record/record_report.h"
#include "record/record_store.h"
#include "teacher/history_json.h"
#include "tests/support/commands.h"
#include "tests/support/cut_proxy.h"
#include "tests/support/postgres_server.h"
#include "tests/support/record_events.h"
#include "tests/support/sqlite_rows.h"

namespace {

using namespace recordtest;
using namespace std::chrono_literals;
using Rows = pgtest::Rows;

// tools/deps.sh test installs the server: without it the test fails.
#define NEED_POSTGRES() ASSERT_TRUE(pgtest::server().ok()) << pgtest::server().why()

// A database name of the test's own.
std::string db_name() {
  std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "t_" + name.substr(0, 50);
}

// A record of either kind, read back by the test as another program would.
struct Database {
  std::string what;  // for the failure messages
  std::string target;
  bool postgres;
  Rows rows(const std::string& sql) const {
    return postgres ? pgtest::rows(target, sql) : sqltest::rows(target, sql);
  }
};

// One of each: an SQLite file in `dir`, and a new PostgreSQL database.
std::vector<Database> both(const cmdtest::ScratchDir& dir) {
  return {{"SQLite", dir.path() + "/record.db", false},
          {"PostgreSQL", pgtest::server().new_database(db_name()), true}};
}

// Pupils of two classes, answers of every kind, a name given late, one
// session ended: what the CSV and the report both show.
void lesson(web::RecordStore& store) {
  web::Pupil a{1, "1-A", ""}, b{2, "", "佐藤"}, c{3, "1-A", "=1+1"};
  store.joined(a, kNoon);
  store.joined(b, kNoon + 5);
  store.joined(c, kNoon + 7);
  store.judged(a, judged(kNoon + 1000, "case1", 1, 1, 1, 5, 6, "(x＋2)(x＋3)", kRight));
  a.name = "山田";
  store.renamed(a, kNoon + 1500);
  store.judged(a, judged(kNoon + 2000, "case2", 2, 3, 4, 12, 9, "(2x＋3)²", kWrongX, "signs-reversed"));
  store.judged(b, judged(kNoon + 3000, "nii", 1, 2, 1, 6, 9, "(x＋3)(x＋3)", kWrongForm, "wrong-form"));
  store.judged(c,
               judged(kNoon + 4000, "case3", 2, 1, 4, 0, -9, "(１２３４５x＋3)(2x－3)", kOverflow, "other"));
  store.left(a, kNoon + 9000);
}

class FixedClock : public rt::Clock {
 public:
  explicit FixedClock(std::int64_t ms) : ms_(ms) {}
  std::string time_text() override { return "12:00:00"; }
  std::int64_t unix_ms() override { return ms_.load(); }
  void set(std::int64_t ms) { ms_ = ms; }

 private:
  std::atomic<std::int64_t> ms_;
};

std::string csv_of(const std::string& target) {
  web::RecordReader reader(target);
  std::ostringstream out;
  FixedClock clock(kNoon);
  web::write_csv(out, reader, web::CsvScope::kAll, std::nullopt, clock);
  return out.str();
}

TEST(PostgresRecord, KeepsTheSameRecordAsAnSqliteFileOfTheSameEvents) {
  NEED_POSTGRES();
  ::setenv("TZ", "JST-9", 1);
  ::tzset();
  cmdtest::ScratchDir dir;
  const std::vector<Database> dbs = both(dir);
  for (const Database& db : dbs) {
    web::RecordStore store(db.target);
    lesson(store);
    EXPECT_FALSE(store.failed()) << db.what;
  }
  const Database& pg = dbs[1];
  EXPECT_EQ(pg.rows("SELECT version FROM solnika_schema"), (Rows{{"6"}}));
  const std::string kSessions = "SELECT id, class, name, started, ended FROM sessions ORDER BY id";
  const std::string kExpansions =
      "SELECT session, time, class, name, drill, level, question, pa, pb, pc, answer, correct, wrong_form,"
      " wrong_x2, wrong_x, wrong_constant, mistake, hint FROM expansions ORDER BY id";
  EXPECT_EQ(pg.rows(kSessions), dbs[0].rows(kSessions));
  EXPECT_EQ(pg.rows(kExpansions), dbs[0].rows(kExpansions));
  EXPECT_EQ(pg.rows(kSessions)[2], (std::vector<std::string>{"3", "1-A", "山田", "2026-01-01T12:00:00.000Z",
                                                             "2026-01-01T12:00:09.000Z"}));
  // What the teacher downloads and --report prints, from either.
  const std::string csv = csv_of(pg.target);
  EXPECT_EQ(csv, csv_of(dbs[0].target));
  EXPECT_NE(csv.find("\"'=1+1\""), std::string::npos) << csv;
  web::RecordReader sqlite_reader(dbs[0].target), pg_reader(pg.target);
  EXPECT_EQ(web::report_text(pg_reader, "R"), web::report_text(sqlite_reader, "R"));

  // Opened again, it writes on after what is there.
  {
    web::RecordStore again(pg.target);
    web::Pupil p{1, "2-B", "鈴木"};
    again.joined(p, kNoon + 60000);
    again.judged(p, judged(kNoon + 61000, "case1", 1, 1, 1, 3, 2, "(x＋1)(x＋2)", kRight));
  }
  EXPECT_EQ(pg.rows("SELECT e.session, s.name FROM expansions e JOIN sessions s ON s.id = e.session"
                    " WHERE e.class = '2-B'"),
            (Rows{{"4", "鈴木"}}));
}

// The class's history (the teacher's charts) reads the same from either
// database, and from PostgreSQL it holds what two servers wrote.
TEST(PostgresRecord, TheHistoryReadsTheSameFromEitherDatabase) {
  NEED_POSTGRES();
  ::setenv("TZ", "JST-9", 1);
  ::tzset();
  cmdtest::ScratchDir dir;
  const std::vector<Database> dbs = both(dir);
  for (const Database& db : dbs) {
    web::RecordStore store(db.target);
    lesson(store);
  }
  const web::history::Span span = web::history::last_days(kNoon + 3600 * 1000, 7);
  auto json_of = [&](const std::string& target) {
    web::RecordReader reader(target);
    return web::history_json(web::read_history(reader, "1-A", span), "1-A", span).dump();
  };
  const std::string from_sqlite = json_of(dbs[0].target);
  EXPECT_EQ(json_of(dbs[1].target), from_sqlite);
  web::RecordReader reader(dbs[1].target);
  web::history::History h = web::read_history(reader, "1-A", span);
  EXPECT_EQ(h.whole_class.all.answers, 3);
  EXPECT_EQ(h.whole_class.all.right, 1);
  {
    // A second server's pupil of the same class.
    web::RecordStore second(dbs[1].target);
    web::Pupil p{1, "1-A", "鈴木"};
    second.joined(p, kNoon + 10000);
    second.judged(p, judged(kNoon + 11000, "case1", 1, 1, 1, 3, 2, "(x＋1)(x＋2)", kRight));
  }
  h = web::read_history(reader, "1-A", span);
  EXPECT_EQ(h.whole_class.all.answers, 4);
  EXPECT_EQ(h.pupils.count("鈴木"), 1u);
}

// Answers of the practice page, sent twice, are one row each in either
// database, under the class list's pupil, and the history counts them apart.
TEST(PostgresRecord, PracticeAnswersSentTwiceAreOneRowEachInEitherDatabase) {
  NEED_POSTGRES();
  cmdtest::ScratchDir dir;
  for (const Database& db : both(dir)) {
    SCOPED_TRACE(db.what);
    web::RecordStore store(db.target);
    std::optional<std::int64_t> id = store.add_listed({0, "1-A", 12, "佐藤 華子", "abcdefgh"});
    ASSERT_TRUE(id);
    web::ListedPupil who{*id, "1-A", 12, "佐藤 華子", "abcdefgh"};
    std::vector<web::PracticeAnswer> answers = {
        {std::string(32, '1'), judged(kNoon + 1000, "case1", 1, 1, 1, 5, 6, "(x＋2)(x＋3)", kRight)},
        {std::string(32, '2'),
         judged(kNoon + 2000, "case1", 1, 2, 1, 5, 6, "(x－2)(x－3)", kWrongX, "signs-reversed")}};
    EXPECT_EQ(store.keep_practice(who, answers), 2);
    EXPECT_EQ(store.keep_practice(who, answers), 0);
    EXPECT_EQ(db.rows("SELECT session IS NULL, pupil, correct, practice_id FROM expansions ORDER BY id"),
              (Rows{{db.postgres ? "t" : "1", std::to_string(*id), "1", std::string(32, '1')},
                    {db.postgres ? "t" : "1", std::to_string(*id), "0", std::string(32, '2')}}));
    web::RecordReader reader(db.target);
    web::history::History h = web::read_history(reader, "1-A", web::history::last_days(kNoon, 1));
    EXPECT_EQ(std::vector<int>(
                  {h.whole_class.all.answers, h.whole_class.all.home_answers, h.whole_class.all.home_right}),
              std::vector<int>({0, 2, 1}));
  }
}

// Servers started at the same moment on an empty database: the advisory
// lock lets one make the tables, and the others find them made.
TEST(PostgresRecord, ServersStartingTogetherMakeTheTablesOnce) {
  NEED_POSTGRES();
  const std::string target = pgtest::server().new_database(db_name());
  std::vector<std::thread> threads;
  std::atomic<int> refused{0};
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      try {
        web::RecordStore store(target);
        web::Pupil p{1, "1-A", "生徒" + std::to_string(t)};
        store.joined(p, kNoon);
        store.judged(p, judged(kNoon + 1, "case1", 1, 1, 1, 3, 2, "(x＋1)(x＋2)", kRight));
      } catch (const web::RecordError& e) {
        ADD_FAILURE() << e.what();
        ++refused;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(refused.load(), 0);
  EXPECT_EQ(pgtest::rows(target, "SELECT version FROM solnika_schema"), (Rows{{"6"}}));
  EXPECT_EQ(pgtest::rows(target, "SELECT count(*), count(DISTINCT session) FROM expansions"),
            (Rows{{"6", "6"}}));
}

// Version 1's tables as PostgreSQL types them, rows and all.
std::string version1_sql() {
  std::string sql =
      cmdtest::read_file(std::string(SOLNIKA_SOURCE_DIR) + "/tests/fixtures/record_version1.sql");
  std::string out;
  std::istringstream in(sql);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("PRAGMA", 0) == 0 || line.rfind("--", 0) == 0) continue;
    for (auto [from, to] :
         {std::pair<std::string, std::string>{"id INTEGER PRIMARY KEY",
                                              "id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"},
          {"session INTEGER REFERENCES", "session BIGINT REFERENCES"}})
      if (std::size_t at = line.find(from); at != std::string::npos) line.replace(at, from.size(), to);
    out += line + "\n";
  }
  return out +
         "CREATE TABLE solnika_schema (version INTEGER NOT NULL); INSERT INTO solnika_schema VALUES (1);";
}

TEST(PostgresRecord, AnOlderRecordIsBroughtUpAndOtherTablesAreRefused) {
  NEED_POSTGRES();
  pgtest::Server& server = pgtest::server();
  {
    const std::string target = server.new_database(db_name() + "_v1");
    ASSERT_TRUE(pgtest::exec(target, version1_sql()));
    const Rows before = pgtest::rows(target, "SELECT * FROM expansions ORDER BY id");
    ASSERT_FALSE(before.empty());
    {
      web::RecordStore store(target);
      web::Pupil p{1, "1-A", "山田"};
      store.joined(p, kNoon);
      store.judged(p,
                   judged(kNoon + 1000, "case1", 1, 3, 1, 5, 6, "(x－2)(x－3)", kWrongX, "signs-reversed"));
    }
    EXPECT_EQ(pgtest::rows(target, "SELECT version FROM solnika_schema"), (Rows{{"6"}}));
    Rows after = pgtest::rows(target, "SELECT * FROM expansions ORDER BY id");
    ASSERT_EQ(after.size(), before.size() + 1);
    for (std::size_t i = 0; i < before.size(); ++i) {
      Rows::value_type old = before[i];
      old.push_back("NULL");  // the mistake, which version 1 did not keep
      old.push_back("NULL");  // the hint, which neither version 1 nor 2 kept
      old.push_back("NULL");  // the pupil of a class list, which came with version 5
      old.push_back("NULL");  // the practice page's id, which came with version 6
      EXPECT_EQ(after[i], old);
    }
    ASSERT_GE(after.back().size(), 4u);
    EXPECT_EQ(after.back()[after.back().size() - 4], "signs-reversed");
    EXPECT_EQ(after.back()[after.back().size() - 3], "") << "the new answer's hint: none was shown";
    EXPECT_EQ(after.back()[after.back().size() - 2], "NULL") << "a pupil of no class list";
    EXPECT_EQ(after.back().back(), "NULL") << "an answer of a lesson";
  }
  struct Refused {
    const char* what;
    std::string sql;  // what the database holds
    std::string said;
  };
  const std::string shown =
      "postgresql://solnika@" + server.socket_dir() + ":" + std::to_string(server.port()) + "/";
  const std::vector<Refused> refused = {
      {"a later version's record",
       "CREATE TABLE solnika_schema (version INTEGER NOT NULL); INSERT INTO solnika_schema VALUES (7);",
       " is a solnika record of version 7; this solnika reads version 6"},
      {"another program's tables", "CREATE TABLE sessions (who TEXT);",
       " holds no record of solnika (other tables are named sessions or expansions there)"},
  };
  int n = 0;
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    const std::string name = db_name() + "_" + std::to_string(++n);
    const std::string target = server.new_database(name);
    ASSERT_TRUE(pgtest::exec(target, r.sql));
    try {
      web::RecordStore store(target);
      ADD_FAILURE() << "opened";
    } catch (const web::RecordError& e) {
      EXPECT_EQ(e.what(), shown + name + r.said);
    }
    EXPECT_THROW(web::RecordReader reader(target), web::RecordError);
  }
}

// However a record came to the latest version (made new, or brought up
// from version 1), in SQLite or PostgreSQL, it has the same columns, in
// the same order, NULL allowed where the same ones allow it.
TEST(PostgresRecord, EveryWayToTheLatestVersionGivesTheSameColumns) {
  NEED_POSTGRES();
  cmdtest::ScratchDir dir;
  const std::string fresh_file = dir.path() + "/fresh.db", old_file = dir.path() + "/old.db";
  sqltest::exec(old_file,
                cmdtest::read_file(std::string(SOLNIKA_SOURCE_DIR) + "/tests/fixtures/record_version1.sql"));
  const std::string fresh_pg = pgtest::server().new_database(db_name() + "_fresh");
  const std::string old_pg = pgtest::server().new_database(db_name() + "_old");
  ASSERT_TRUE(pgtest::exec(old_pg, version1_sql()));
  for (const std::string& target : {fresh_file, old_file, fresh_pg, old_pg}) web::RecordStore store(target);
  auto sqlite_columns = [](const std::string& file) {
    Rows out;
    for (const char* table : {"sessions", "expansions"})
      for (auto& row :
           sqltest::rows(file, std::string("SELECT name, \"notnull\" OR pk FROM pragma_table_info('") +
                                   table + "') ORDER BY cid"))
        out.push_back({table, row[0], row[1]});
    return out;
  };
  auto pg_columns = [](const std::string& target) {
    return pgtest::rows(target,
                        "SELECT table_name, column_name, CASE is_nullable WHEN 'NO' THEN '1' ELSE '0' END"
                        " FROM information_schema.columns WHERE table_name IN ('sessions', 'expansions')"
                        " ORDER BY table_name = 'expansions', ordinal_position");
  };
  const Rows want = sqlite_columns(fresh_file);
  ASSERT_EQ(want.size(), 6u + 21u);
  EXPECT_EQ(want.back(), (std::vector<std::string>{"expansions", "practice_id", "0"}));
  EXPECT_EQ(sqlite_columns(old_file), want);
  EXPECT_EQ(pg_columns(fresh_pg), want);
  EXPECT_EQ(pg_columns(old_pg), want);
}

// No server there, or a string libpq cannot read: refused with the
// database named, never its password.
TEST(PostgresRecord, ADatabaseThatCannotBeReachedIsRefusedWithoutItsPassword) {
  cmdtest::ScratchDir dir;
  struct Case {
    std::string target, said;
  };
  const std::vector<Case> cases = {
      {"host=" + dir.path() + " port=5999 user=teacher password=sekrit dbname=record",
       "cannot reach the database postgresql://teacher@" + dir.path() + ":5999/record: "},
      {"postgresql://teacher:sekrit@/record?host=" + dir.path(),
       "cannot reach the database postgresql://teacher@" + dir.path() + "/record: "},
      {"host=" + dir.path() + " password 'sekrit",
       "cannot read the connection string of --records (not shown here: it may hold a password)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    try {
      web::RecordStore store(c.target);
      ADD_FAILURE() << "opened";
    } catch (const web::RecordError& e) {
      const std::string said = e.what();
      EXPECT_EQ(said.substr(0, c.said.size()), c.said);
      EXPECT_EQ(said.find("sekrit"), std::string::npos) << said;
    }
  }
}

// The server stopped in the middle of a lesson and started again: the
// answers wait, in order, and are written once each.
TEST(PostgresRecord, AServerLostAndBackLosesNoAnswerAndDoublesNone) {
  NEED_POSTGRES();
  pgtest::Server& server = pgtest::server();
  const std::string target = server.new_database(db_name());
  web::RecordStore::Settings settings;
  settings.retry_every = 20ms;
  web::RecordStore store(target, settings);
  web::Pupil p{1, "1-A", "山田"};
  store.joined(p, kNoon);
  store.judged(p, judged(kNoon + 1, "case1", 1, 1, 1, 3, 2, "(x＋1)(x＋2)", kRight));
  ASSERT_TRUE(server.stop());
  testing::internal::CaptureStderr();
  for (int i = 2; i <= 4; ++i)
    store.judged(p, judged(kNoon + i, "case1", 1, i, 1, 3, 2, "(x＋1)(x＋2)", kRight));
  p.name = "山田 花子";
  store.judged(p, judged(kNoon + 5, "case1", 1, 5, 1, 3, 2, "(x－1)(x－2)", kWrongX, "signs-reversed"));
  EXPECT_TRUE(store.behind());
  EXPECT_EQ(store.waiting(), 5u) << "four answers and a name";
  std::this_thread::sleep_for(100ms);  // retries that fail
  ASSERT_TRUE(server.start());
  for (int n = 0; n < 2500 && store.behind(); ++n) std::this_thread::sleep_for(2ms);
  EXPECT_FALSE(store.behind());
  store.left(p, kNoon + 10);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("solnika: cannot write a 展開 to the record " + store.name() + ": ", 0), 0u) << said;
  EXPECT_NE(said.find("solnika: writing to the record " + store.name() +
                      " again: 4 answers that waited are in it\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(pgtest::rows(target, "SELECT question, name, mistake, session FROM expansions ORDER BY id"),
            (Rows{{"1", "山田", "", "1"},
                  {"2", "山田", "", "1"},
                  {"3", "山田", "", "1"},
                  {"4", "山田", "", "1"},
                  {"5", "山田 花子", "signs-reversed", "1"}}));
  EXPECT_EQ(pgtest::rows(target, "SELECT name, ended FROM sessions"),
            (Rows{{"山田 花子", "2026-01-01T12:00:00.010Z"}}));
}

// The connection lost after the server committed a row but before its
// answer came back: the row tried again is not kept twice, an answer's or
// a session's.
TEST(PostgresRecord, ARowWhoseAnswerWasLostOnItsWayBackIsKeptOnce) {
  NEED_POSTGRES();
  pgtest::Server& server = pgtest::server();
  server.new_database(db_name());
  wstest::CutProxy proxy(server.port());
  const std::string target =
      "host=127.0.0.1 port=" + std::to_string(proxy.port()) + " user=solnika dbname=" + db_name();
  web::RecordStore::Settings settings;
  settings.retry_every = 20ms;
  web::RecordStore store(target, settings);
  auto written = [&] {
    for (int n = 0; n < 2500 && store.behind(); ++n) std::this_thread::sleep_for(2ms);
    return !store.behind();
  };
  testing::internal::CaptureStderr();
  web::Pupil p{1, "1-A", "山田"}, q{2, "1-A", "佐藤"};
  store.joined(p, kNoon);
  store.judged(p, judged(kNoon + 1, "case1", 1, 1, 1, 3, 2, "(x＋1)(x＋2)", kRight));
  proxy.lose_next_reply();
  store.judged(p, judged(kNoon + 2, "case1", 1, 2, 1, 3, 2, "(x＋1)(x＋2)", kRight));
  EXPECT_TRUE(store.behind()) << "the answer was lost: it waits";
  ASSERT_TRUE(written());
  proxy.lose_next_reply();
  store.joined(q, kNoon + 3);
  ASSERT_TRUE(written());
  store.judged(q, judged(kNoon + 4, "case1", 1, 1, 1, 3, 2, "(x＋1)(x＋2)", kRight));
  store.judged(p, judged(kNoon + 5, "case1", 1, 3, 1, 3, 2, "(x＋1)(x＋2)", kRight));
  EXPECT_FALSE(store.behind());
  testing::internal::GetCapturedStderr();
  const std::string local = server.connection(db_name());
  EXPECT_EQ(pgtest::rows(local,
                         "SELECT s.name, e.question FROM expansions e JOIN sessions s ON s.id = e.session"
                         " ORDER BY e.id"),
            (Rows{{"山田", "1"}, {"山田", "2"}, {"佐藤", "1"}, {"山田", "3"}}));
  EXPECT_EQ(pgtest::rows(local, "SELECT name FROM sessions ORDER BY id"), (Rows{{"山田"}, {"佐藤"}}));
}

// A drill kept for the next start: its key's hash and its state (bytes of
// every value) come back the same from either database, with the answer
// written with it; one taken up by nobody is let go, its session ended.
TEST(PostgresRecord, ADrillKeptForTheNextStartComesBackFromEitherDatabase) {
  NEED_POSTGRES();
  cmdtest::ScratchDir dir;
  web::KeyHash hash{};
  for (std::size_t i = 0; i < hash.size(); ++i) hash[i] = static_cast<std::uint8_t>(255 - i * 7);
  std::string state;
  for (int i = 0; i < 300; ++i) state += static_cast<char>(i % 256);  // a NUL and every byte
  for (const Database& db : both(dir)) {
    SCOPED_TRACE(db.what);
    {
      web::RecordStore store(db.target);
      web::Pupil p{1, "1-A", "山田"};
      store.joined(p, kNoon);
      store.keyed(p, hash);
      store.saved(p, state, kNoon + 500);
      store.judged(p, judged(kNoon + 600, "case1", 1, 1, 1, 3, 2, "(x＋1)(x＋2)", kRight));
      store.keep_on_stop();
      store.left(p, kNoon + 700);
    }
    EXPECT_EQ(db.rows("SELECT count(*) FROM expansions"), (Rows{{"1"}}));
    std::vector<web::StoredDrill> kept;
    {
      web::RecordStore again(db.target);
      kept = again.stored(kNoon + 60000, 600000);
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(kept[0].hash, hash);
      EXPECT_EQ(kept[0].state, state);
      EXPECT_EQ(kept[0].class_code, "1-A");
      EXPECT_EQ(kept[0].name, "山田");
      EXPECT_EQ(kept[0].saved_ms, kNoon + 500);
      EXPECT_EQ(db.rows("SELECT ended FROM sessions"), (Rows{{"NULL"}})) << "it goes on after the start";
    }
    {
      // Past the resume time: let go, the session ended at its last step.
      web::RecordStore late(db.target);
      EXPECT_TRUE(late.stored(kNoon + 3600000, 600000).empty());
    }
    EXPECT_EQ(db.rows("SELECT count(*) FROM drill_states"), (Rows{{"0"}}));
    EXPECT_EQ(db.rows("SELECT ended FROM sessions"), (Rows{{"2026-01-01T12:00:00.500Z"}}));
  }
}

// The class lists in either database: pupils added, changed, taken off, a
// class's switch; an answer of a listed pupil read back with the list's
// name and 出席番号.
TEST(PostgresRecord, TheClassListsAreKeptTheSameInEitherDatabase) {
  NEED_POSTGRES();
  cmdtest::ScratchDir dir;
  for (const Database& db : both(dir)) {
    SCOPED_TRACE(db.what);
    web::RecordStore store(db.target);
    std::optional<std::int64_t> a = store.add_listed({0, "1-A", 3, "山田", "code-a"});
    std::optional<std::int64_t> b = store.add_listed({0, "1-A", 4, "佐藤", "code-b"});
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(store.change_listed({*a, "1-A", 3, "山田 花子", "code-c"}));
    EXPECT_TRUE(store.set_list_only("1-A", true));
    EXPECT_TRUE(store.set_list_only("1-B", true));
    EXPECT_TRUE(store.set_list_only("1-B", false));
    EXPECT_EQ(store.list_only_classes(), (std::vector<std::string>{"1-A"}));
    web::Pupil p{1, "1-A", "山田 花子"};
    p.listed = *a;
    p.number = 3;
    store.joined(p, kNoon);
    store.judged(p, judged(kNoon + 1, "case1", 1, 1, 1, 3, 2, "(x＋1)(x＋2)", kRight));
    EXPECT_TRUE(store.remove_listed(*b));
    EXPECT_EQ(store.listed_pupils(), (std::vector<web::ListedPupil>{{*a, "1-A", 3, "山田 花子", "code-c"}}));
    web::RecordReader reader(db.target);
    std::vector<web::RecordedExpansion> read;
    reader.expansions(std::nullopt, std::nullopt,
                      [&](const web::RecordedExpansion& e) { read.push_back(e); });
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].listed, *a);
    EXPECT_EQ(read[0].number, 3);
    EXPECT_EQ(read[0].name, "山田 花子");
  }
}

constexpr std::int64_t kDay = 24LL * 3600 * 1000;

// --keep-days: what is older goes when the store opens, and as the days
// go by; the sessions of the answers kept stay, and so do those still open.
TEST(RecordKeeping, KeepDaysRemovesWhatIsOlderInEitherDatabase) {
  NEED_POSTGRES();
  cmdtest::ScratchDir dir;
  for (const Database& db : both(dir)) {
    SCOPED_TRACE(db.what);
    const std::int64_t today = kNoon + 100 * kDay;
    {
      web::RecordStore store(db.target);
      web::Pupil old{1, "1-A", "古い"}, killed{2, "1-A", "途中"}, recent{3, "1-A", "最近"},
          idle{4, "1-A", "空"};
      store.joined(old, today - 40 * kDay);
      store.judged(old, judged(today - 40 * kDay + 1, "case1", 1, 1, 1, 3, 2, "(x＋1)(x＋2)", kRight));
      store.left(old, today - 40 * kDay + 2);
      store.joined(killed, today - 45 * kDay);  // never ended: its server was killed
      store.joined(recent, today - 20 * kDay);
      store.judged(recent, judged(today - 20 * kDay + 1, "case1", 1, 1, 1, 3, 2, "(x＋1)(x＋2)", kRight));
      store.judged(recent, judged(today - 1, "case1", 1, 2, 1, 3, 2, "(x＋1)(x＋2)", kRight));
      store.left(recent, today);
      store.joined(idle, today - 31 * kDay);  // no answer, ended in time
      store.left(idle, today - 29 * kDay);
    }
    FixedClock clock(today);
    web::RecordStore::Settings settings;
    settings.keep_days = 30;
    settings.remove_every = 10ms;
    {
      web::RecordStore store(db.target, settings, &clock);
      EXPECT_EQ(db.rows("SELECT name, question FROM expansions ORDER BY id"),
                (Rows{{"最近", "1"}, {"最近", "2"}}));
      EXPECT_EQ(db.rows("SELECT name FROM sessions ORDER BY id"), (Rows{{"最近"}, {"空"}}));
      // Eleven days on: the first of the recent answers is past thirty days.
      clock.set(today + 11 * kDay);
      for (int n = 0; n < 500 && db.rows("SELECT count(*) FROM expansions") != Rows{{"1"}}; ++n)
        std::this_thread::sleep_for(5ms);
      EXPECT_EQ(db.rows("SELECT name, question FROM expansions"), (Rows{{"最近", "2"}}));
      EXPECT_EQ(db.rows("SELECT name FROM sessions ORDER BY id"), (Rows{{"最近"}}))
          << "空 ended 40 days before";
      EXPECT_FALSE(store.failed());
    }
  }
}

// A pupil's rows removed (as the class list asks): only theirs, and their
// page, still open, writes on.
TEST(RecordKeeping, APupilsRowsAreRemovedByClassAndNameOnly) {
  NEED_POSTGRES();
  cmdtest::ScratchDir dir;
  for (const Database& db : both(dir)) {
    SCOPED_TRACE(db.what);
    web::RecordStore store(db.target);
    web::Pupil a{1, "1-A", "山田"}, b{2, "1-B", "山田"}, c{3, "1-A", "佐藤"};
    for (web::Pupil* p : {&a, &b, &c}) {
      store.joined(*p, kNoon);
      store.judged(*p, judged(kNoon + 1, "case1", 1, 1, 1, 3, 2, "(x＋1)(x＋2)", kRight));
    }
    store.remove_pupil("1-A", "山田");
    EXPECT_EQ(db.rows("SELECT class, name FROM expansions ORDER BY id"),
              (Rows{{"1-B", "山田"}, {"1-A", "佐藤"}}));
    EXPECT_EQ(db.rows("SELECT class, name FROM sessions ORDER BY id"),
              (Rows{{"1-B", "山田"}, {"1-A", "佐藤"}}));
    store.judged(a, judged(kNoon + 2, "case1", 1, 2, 1, 3, 2, "(x＋1)(x＋2)", kRight));
    store.left(a, kNoon + 3);
    EXPECT_FALSE(store.behind());
    EXPECT_FALSE(store.failed());
    EXPECT_EQ(db.rows("SELECT count(*) FROM expansions WHERE class = '1-A' AND name = '山田'"),
              (Rows{{"1"}}));
  }
}

}  // namespace
