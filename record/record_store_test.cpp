// The record of --records on real SQLite files in a scratch folder: the
// rows are the events given, the files are the owner's only, a file that is
// no record of ours or is in use is refused with its reason, a failed write
// is said once, and the CSV and --report read back what was kept.
#include "record/record_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backends/headless.h"
#include "record/record_csv.h"
#include "record/record_reader.h"
#include "record/record_report.h"
#include "tests/support/commands.h"
#include "tests/support/japan_time.h"
#include "tests/support/record_events.h"
#include "tests/support/sqlite_rows.h"

namespace {

using sqltest::Rows;
using namespace std::chrono_literals;

using sqltest::exec;
using sqltest::rows;

using namespace recordtest;

TEST(RecordStore, KeepsTheEventsGivenRowForRow) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  web::Pupil a{1, "1-A", ""}, b{2, "", "佐藤"};
  {
    web::RecordStore store(file);
    store.joined(a, kNoon);
    store.joined(b, kNoon + 5);
    store.judged(a, judged(kNoon + 1000, "case1", 1, 1, 1, 5, 6, "(x＋2)(x＋3)", kRight));
    a.name = "山田";  // given after the start
    store.judged(a, judged(kNoon + 2000, "case2", 2, 3, 4, 12, 9, "(2x＋3)²", kWrongX, "signs-reversed"));
    store.judged(b, judged(kNoon + 3000, "nii", 1, 2, 1, 6, 9, "(x＋3)(x＋3)", kWrongForm, "wrong-form"));
    store.judged(
        b, judged(kNoon + 4000, "case3", 2, 1, 4, 0, -9, "(１２３４５x＋3)(2x－3)", kOverflow, "other"));
    store.left(a, kNoon + 9000);
    EXPECT_FALSE(store.failed());
    // Every row is in the file while the store is open (another program
    // reads it now), not only once it is closed.
    EXPECT_EQ(rows(file, "SELECT count(*) FROM expansions"), (Rows{{"4"}}));
  }
  EXPECT_EQ(rows(file, "SELECT id, class, name, started, ended FROM sessions ORDER BY id"),
            (Rows{{"1", "", "佐藤", "2026-01-01T12:00:00.005Z", "NULL"},
                  {"2", "1-A", "山田", "2026-01-01T12:00:00.000Z", "2026-01-01T12:00:09.000Z"}}));
  EXPECT_EQ(rows(file,
                 "SELECT session, time, class, name, drill, level, question, pa, pb, pc, answer, correct, "
                 "wrong_form,"
                 " wrong_x2, wrong_x, wrong_constant, mistake FROM expansions ORDER BY id"),
            (Rows{{"2", "2026-01-01T12:00:01.000Z", "1-A", "", "case1", "1", "1", "1", "5", "6",
                   "(x＋2)(x＋3)", "1", "0", "0", "0", "0", ""},
                  {"2", "2026-01-01T12:00:02.000Z", "1-A", "山田", "case2", "2", "3", "4", "12", "9",
                   "(2x＋3)²", "0", "0", "0", "1", "0", "signs-reversed"},
                  {"1", "2026-01-01T12:00:03.000Z", "", "佐藤", "nii", "1", "2", "1", "6", "9",
                   "(x＋3)(x＋3)", "0", "1", "0", "0", "0", "wrong-form"},
                  {"1", "2026-01-01T12:00:04.000Z", "", "佐藤", "case3", "2", "1", "4", "0", "-9",
                   "(１２３４５x＋3)(2x－3)", "0", "0", "1", "1", "0", "other"}}));
  EXPECT_EQ(rows(file, "PRAGMA user_version"), (Rows{{"6"}}));
  EXPECT_EQ(rows(file, "PRAGMA journal_mode"), (Rows{{"wal"}}));

  // Opened again (a server started anew), it writes on after what is there.
  {
    web::RecordStore again(file);
    web::Pupil c{1, "1-A", "山田"};  // the new run counts its sessions from 1 again
    again.joined(c, kNoon + 60000);
    again.judged(c, judged(kNoon + 61000, "case1", 1, 1, 1, 3, 2, "(x＋1)(x＋2)", kRight));
  }
  EXPECT_EQ(rows(file,
                 "SELECT e.session, s.started FROM expansions e JOIN sessions s ON s.id = e.session"
                 " WHERE e.time > '2026-01-01T12:00:30'"),
            (Rows{{"3", "2026-01-01T12:01:00.000Z"}}));
}

// A session is kept once something of it is: a resume key, a name, an
// answer. A connection that only took up another session's drill (a page
// coming back) leaves no row behind.
TEST(RecordStore, ASessionThatKeptNothingLeavesNoRow) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  {
    web::RecordStore store(file);
    web::Pupil passing{1, "1-A", ""}, keyed{2, "1-A", ""}, named{3, "1-A", ""};
    for (const web::Pupil& p : {passing, keyed, named}) store.joined(p, kNoon);
    store.keyed(keyed, web::KeyHash{});
    named.name = "佐藤";
    store.renamed(named, kNoon + 500);
    for (const web::Pupil& p : {passing, keyed, named}) store.left(p, kNoon + 1000);
  }
  EXPECT_EQ(rows(file, "SELECT id, name, started, ended FROM sessions ORDER BY id"),
            (Rows{{"1", "", "2026-01-01T12:00:00.000Z", "2026-01-01T12:00:01.000Z"},
                  {"2", "佐藤", "2026-01-01T12:00:00.000Z", "2026-01-01T12:00:01.000Z"}}));
}

TEST(RecordStore, TheFileAndItsWalAndShmAreTheOwnersOnly) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  mode_t before = ::umask(022);  // a usual umask, which would leave them readable by all
  {
    web::RecordStore store(file);
    web::Pupil p{1, "", ""};
    store.joined(p, kNoon);
    for (const char* end : {"", "-wal", "-shm"}) {
      struct stat st {};
      ASSERT_EQ(::stat((file + end).c_str(), &st), 0) << end;
      EXPECT_EQ(st.st_mode & 0777, 0600u) << end;
    }
  }
  ::umask(before);
}

struct Refusal {
  std::string what;
  std::function<std::string(const std::string& dir)> make;  // the path to open
  std::string message;                                      // with the path as FILE
  bool reader_refuses = true;                               // --report reads a file the server holds
};

std::string replaced(std::string text, const std::string& file) {
  for (std::size_t at; (at = text.find("FILE")) != std::string::npos;) text.replace(at, 4, file);
  return text;
}

TEST(RecordStore, RefusesAFileThatIsNoRecordOfOursOrIsInUse) {
  std::unique_ptr<web::RecordStore> holder;
  sqlite3* writer = nullptr;
  const std::vector<Refusal> cases = {
      {"a text file",
       [](const std::string& d) {
         std::ofstream(d + "/notes.txt") << "名前,点\n山田,10\n";
         return d + "/notes.txt";
       },
       "FILE is not a solnika record (not an SQLite database)"},
      {"SQLite of other tables",
       [](const std::string& d) {
         exec(d + "/other.db", "CREATE TABLE pupils (name TEXT); INSERT INTO pupils VALUES ('x');");
         return d + "/other.db";
       },
       "FILE is not a solnika record (an SQLite database of other tables)"},
      {"our tables, another version",
       [](const std::string& d) {
         { web::RecordStore made(d + "/later.db"); }
         exec(d + "/later.db", "PRAGMA user_version = 7");
         return d + "/later.db";
       },
       "FILE is a solnika record of version 7; this solnika reads version 6"},
      {"a directory", [](const std::string& d) { return d; }, "cannot open FILE: Is a directory"},
      {"in a folder that is not there", [](const std::string& d) { return d + "/none/record.db"; },
       "cannot create FILE: No such file or directory"},
      {"in a file, as if a folder",
       [](const std::string& d) {
         std::ofstream(d + "/plain") << "x";
         return d + "/plain/record.db";
       },
       "cannot create FILE: Not a directory"},
      {"held by another server",
       [&](const std::string& d) {
         holder = std::make_unique<web::RecordStore>(d + "/held.db");
         return d + "/held.db";
       },
       "FILE is in use by another solnika --serve", false},
      {"written by another program",
       [&](const std::string& d) {
         { web::RecordStore made(d + "/busy.db"); }
         EXPECT_EQ(sqlite3_open((d + "/busy.db").c_str(), &writer), SQLITE_OK);
         EXPECT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
         return d + "/busy.db";
       },
       "FILE is locked by another program", false},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    cmdtest::ScratchDir dir;
    const std::string file = c.make(dir.path());
    const bool existed = std::filesystem::exists(file);
    std::string before = existed && std::filesystem::is_regular_file(file) ? cmdtest::read_file(file) : "";
    try {
      web::RecordStore store(file, web::RecordStore::Settings{std::chrono::milliseconds(50)});
      ADD_FAILURE() << "opened";
    } catch (const web::RecordError& e) {
      EXPECT_EQ(e.what(), replaced(c.message, file));
    }
    // Left as it was: not made, not changed.
    EXPECT_EQ(std::filesystem::exists(file), existed);
    if (!before.empty()) {
      EXPECT_EQ(cmdtest::read_file(file), before);
    }
    // --report reads without the server's lock; what is no record it refuses alike.
    if (c.reader_refuses && c.message.rfind("cannot create", 0) != 0) {
      EXPECT_THROW(web::RecordReader reader(file), web::RecordError);
    } else if (c.reader_refuses) {
      try {
        web::RecordReader reader(file);
        ADD_FAILURE() << "read";
      } catch (const web::RecordError& e) {
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
      }
    } else {
      EXPECT_NO_THROW(web::RecordReader reader(file));
    }
    holder.reset();
    if (writer) sqlite3_close(writer);
    writer = nullptr;
  }
}

// Another program holding the file locked: the answers wait, in order, and
// are written once it lets go; standard error says when writing stopped
// and when it went on.
TEST(RecordStore, AFailedWriteIsSaidOnceAndTheDrillsGoOnAndWhatWaitedIsWrittenAfter) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  web::RecordStore::Settings settings{std::chrono::milliseconds(20)};
  settings.retry_every = std::chrono::milliseconds(10);
  web::RecordStore store(file, settings);
  web::Pupil p{1, "", "山田"};
  store.joined(p, kNoon);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  testing::internal::CaptureStderr();
  for (int i = 1; i <= 3; ++i)
    store.judged(p, judged(kNoon + i, "case1", 1, i, 1, 3, 2, "(x＋1)(x＋2)", kRight));
  // A wrong answer waits with its mistake.
  store.judged(p, judged(kNoon + 3, "case1", 1, 3, 1, 3, 2, "(x－1)(x－2)", kWrongX, "signs-reversed"));
  p.name = "山田 花子";  // written after what waits before it
  store.judged(p, judged(kNoon + 4, "case1", 1, 4, 1, 3, 2, "(x＋1)(x＋2)", kRight));
  EXPECT_TRUE(store.failed());
  EXPECT_TRUE(store.behind());
  EXPECT_EQ(store.waiting(), 6u) << "five answers and a name";
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "solnika: cannot write a 展開 to the record " + file +
                      ": database is locked; the drills go on, and what they give waits to be written\n");
  EXPECT_EQ(rows(file, "SELECT count(*) FROM expansions"), (Rows{{"0"}}));
  testing::internal::CaptureStderr();
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  for (int n = 0; n < 5000 && store.behind(); ++n) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_FALSE(store.behind());
  store.judged(p, judged(kNoon + 10, "case1", 1, 5, 1, 3, 2, "(x＋1)(x＋2)", kRight));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "solnika: writing to the record " + file + " again: 5 answers that waited are in it\n");
  EXPECT_EQ(rows(file, "SELECT question, name, mistake FROM expansions ORDER BY id"),
            (Rows{{"1", "山田", ""},
                  {"2", "山田", ""},
                  {"3", "山田", ""},
                  {"3", "山田", "signs-reversed"},
                  {"4", "山田 花子", ""},
                  {"5", "山田 花子", ""}}));
  EXPECT_EQ(rows(file, "SELECT name FROM sessions"), (Rows{{"山田 花子"}}));
}

// What waits is bounded: past max_waiting the answers are not kept, and
// standard error says so, once, and how many when writing goes on.
TEST(RecordStore, WhatWaitsIsBoundedAndWhatIsNotKeptIsCounted) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  web::RecordStore::Settings settings{std::chrono::milliseconds(20)};
  settings.retry_every = std::chrono::milliseconds(10);
  settings.max_waiting = 3;
  web::RecordStore store(file, settings);
  web::Pupil p{1, "", "山田"};
  store.joined(p, kNoon);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  testing::internal::CaptureStderr();
  for (int i = 1; i <= 5; ++i)
    store.judged(p, judged(kNoon + i, "case1", 1, i, 1, 3, 2, "(x＋1)(x＋2)", kRight));
  EXPECT_EQ(store.waiting(), 3u);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  for (int n = 0; n < 5000 && store.behind(); ++n) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  store.judged(p, judged(kNoon + 10, "case1", 1, 6, 1, 3, 2, "(x＋1)(x＋2)", kRight));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "solnika: cannot write a 展開 to the record " + file +
                ": database is locked; the drills go on, and what they give waits to be written\n"
                "solnika: 3 writes wait for the record " +
                file +
                "; what comes after them is not kept\n"
                "solnika: writing to the record " +
                file + " again: 3 answers that waited are in it; 2 were not kept\n");
  EXPECT_EQ(rows(file, "SELECT question FROM expansions ORDER BY id"), (Rows{{"1"}, {"2"}, {"3"}, {"6"}}));
}

// --threads: sessions on several threads write at once; none is lost.
TEST(RecordStore, SessionsOnEightThreadsAtOnce) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  web::RecordStore store(file);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      web::Pupil p{static_cast<std::uint64_t>(t + 1), "", "生徒" + std::to_string(t)};
      store.joined(p, kNoon);
      for (int q = 1; q <= 50; ++q)
        store.judged(p, judged(kNoon + q, "case1", 1, q, 1, 3, 2, "(x＋1)(x＋2)", kRight));
      store.left(p, kNoon + 100);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(store.failed());
  EXPECT_EQ(rows(file,
                 "SELECT s.name, count(*), max(e.question) FROM expansions e JOIN sessions s"
                 " ON s.id = e.session GROUP BY s.id ORDER BY s.name"),
            (Rows{{"生徒0", "50", "50"},
                  {"生徒1", "50", "50"},
                  {"生徒2", "50", "50"},
                  {"生徒3", "50", "50"},
                  {"生徒4", "50", "50"},
                  {"生徒5", "50", "50"},
                  {"生徒6", "50", "50"},
                  {"生徒7", "50", "50"}}));
}

// The WAL's frames not yet copied back into the database file: its last
// committed frame less what checkpoints have copied, as the -shm file (the
// WAL's index, shared by every connection) says. Its layout is SQLite's
// file format: mxFrame at byte 16 of the header, nBackfill at byte 96, in
// the machine's byte order.
int frames_not_copied(const std::string& file) {
  std::ifstream shm(file + "-shm", std::ios::binary);
  char head[100] = {};
  if (!shm.read(head, sizeof head)) return -1;
  std::uint32_t last = 0, copied = 0;
  std::memcpy(&last, head + 16, 4);
  std::memcpy(&copied, head + 96, 4);
  return static_cast<int>(last - copied);
}

void answer(web::RecordStore& store, const web::Pupil& p, int times) {
  for (int q = 1; q <= times; ++q)
    store.judged(p, judged(kNoon + q, "case1", 1, q, 1, 3, 2, "(x＋1)(x＋2)", kRight));
}

// The writer never checkpoints; the store's own thread copies the WAL back
// into the file, when enough frames have come and, for the last few, on its
// timer. SQLite's automatic checkpoint (by the writer, every 1000 frames)
// would leave up to 1000 frames behind, and the few answers all of theirs.
TEST(RecordStore, TheCheckpointerCopiesTheWalIntoTheFile) {
  struct Case {
    const char* what;
    int frames;
    std::chrono::milliseconds every;
    int answers;
    int at_most_left;  // frames not copied once the checkpointer is done: under two wakes' worth
  } cases[] = {
      {"a few answers, on the timer", 1000, 50ms, 100, 0},
      {"many answers, by the frames", 100, std::chrono::hours(1), 3000, 2 * 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cmdtest::ScratchDir dir;
    const std::string file = dir.path() + "/record.db";
    web::RecordStore::Settings settings;
    settings.checkpoint_frames = c.frames;
    settings.checkpoint_every = c.every;
    web::RecordStore store(file, settings);
    web::Pupil p{1, "", "山田"};
    store.joined(p, kNoon);
    answer(store, p, c.answers);
    int left = -1;
    for (int i = 0; i < 1000 && (left = frames_not_copied(file)) > c.at_most_left; ++i)
      std::this_thread::sleep_for(10ms);
    EXPECT_GE(left, 0);
    EXPECT_LE(left, c.at_most_left);
    EXPECT_FALSE(store.failed());
  }
}

// Answers that keep coming: a passive checkpoint is overtaken by new frames
// each time, and without a restart the WAL would grow for as long as they
// come. A reader holding its snapshot meanwhile makes the restart wait;
// the writer must not fail for it.
TEST(RecordStore, TheWalStartsAgainWhileAnswersKeepComing) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  web::RecordStore::Settings settings;
  settings.checkpoint_frames = 100;
  settings.checkpoint_every = 10ms;
  settings.restart_frames = 400;
  web::RecordStore store(file, settings);
  web::Pupil p{1, "", "山田"};
  store.joined(p, kNoon);
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM expansions", nullptr, nullptr, nullptr),
            SQLITE_OK);
  answer(store, p, 1000);
  EXPECT_FALSE(store.failed());
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  // Then as pupils answer: a little time between answers, none between
  // the checkpoints' syncs.
  for (int q = 1; q <= 10000; ++q) {
    store.judged(p, judged(kNoon + q, "case1", 1, q, 1, 3, 2, "(x＋1)(x＋2)", kRight));
    std::this_thread::sleep_for(50us);
  }
  EXPECT_FALSE(store.failed());
  // A frame is a page of 4096 bytes and its header; each answer writes two
  // or three. 11 000 answers without a restart: 90 MB or more.
  EXPECT_LT(std::filesystem::file_size(file + "-wal"), 12u * 400 * 4120);
  int left = -1;
  for (int i = 0; i < 1000 && (left = frames_not_copied(file)) != 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(left, 0);
}

// Closed while its checkpointer is busy, the store leaves every row in the
// file, no WAL behind, and a file that opens again.
TEST(RecordStore, ClosesCleanlyWhileTheCheckpointerRuns) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  web::RecordStore::Settings settings;
  settings.checkpoint_frames = 10;
  settings.checkpoint_every = 1ms;
  for (int round = 1; round <= 10; ++round) {
    {
      web::RecordStore store(file, settings);
      std::vector<std::thread> threads;
      for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
          web::Pupil p{static_cast<std::uint64_t>(t + 1), "", "生徒"};
          answer(store, p, 100);
        });
      for (std::thread& t : threads) t.join();
      EXPECT_FALSE(store.failed());
    }
    EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
    EXPECT_EQ(rows(file, "SELECT count(*) FROM expansions"), (Rows{{std::to_string(round * 400)}}));
  }
}

using testzone::InJapan;

// 2026-01-01 23:59:59.999 in Japan, and the next moment, 2026-01-02.
constexpr std::int64_t kLastOfNewYearsDay = 1767279599999;
constexpr std::int64_t kFirstOfTheSecond = 1767279600000;

// Three pupils over two local days, names that a spreadsheet would misread.
void fill(const std::string& file) {
  web::RecordStore store(file);
  web::Pupil a{1, "1-A", "=HYPERLINK(\"http://x\")"}, b{2, "1-A", "山田, \"太郎\""}, c{3, "2-B", "+81"},
      d{4, "2-B", "@me\r\n-1"}, e{5, "", "\tタブ"};
  for (web::Pupil* p : {&a, &b, &c, &d, &e}) store.joined(*p, kLastOfNewYearsDay - 60000);
  store.judged(a, judged(kLastOfNewYearsDay, "case1", 1, 1, 1, 5, 6, "(x＋2)(x＋3)", kRight));
  store.judged(b, judged(kFirstOfTheSecond, "case2", 2, 3, 4, -12, 9, "(2x－3)²", kRight));
  store.judged(
      c, judged(kFirstOfTheSecond + 1000, "nii", 1, 2, 1, 6, 9, "(x＋3)(x＋3)", kWrongForm, "wrong-form"));
  store.judged(
      d, judged(kFirstOfTheSecond + 2000, "case3", 2, 1, -1, 0, 9, "－(x＋3)(x－3)", kOverflow, "other"));
  web::Judged hinted =
      judged(kFirstOfTheSecond + 3000, "case1", 3, 7, 2, -2, -12, "2(x＋2)(x－3)", kWrongX, "one-sign");
  hinted.hint = "まず２でくくってから、定数項の符号に注目。";
  store.judged(e, hinted);
  store.left(a, kFirstOfTheSecond + 5000);
}

// A record of version 1 is migrated when the store opens it, after a copy
// is made; a file already bearing the copy's name is never written over.
TEST(RecordStore, MigratesAnOlderRecordAfterACopyThatOverwritesNothing) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  exec(file, cmdtest::read_file(std::string(SOLNIKA_SOURCE_DIR) + "/tests/fixtures/record_version1.sql"));
  std::ofstream(file + ".v1") << "the teacher's own notes";
  const Rows before = rows(file, "SELECT * FROM expansions ORDER BY id");
  {
    web::RecordStore store(file);
    web::Pupil p{1, "1-A", "山田"};
    store.joined(p, kNoon);
    store.judged(p, judged(kNoon + 1000, "case1", 1, 3, 1, 5, 6, "(x－2)(x－3)", kWrongX, "signs-reversed"));
  }
  EXPECT_EQ(cmdtest::read_file(file + ".v1"), "the teacher's own notes");
  EXPECT_EQ(rows(file + ".v1-2", "PRAGMA user_version"), (Rows{{"1"}}));
  EXPECT_EQ(rows(file + ".v1-2", "SELECT * FROM expansions ORDER BY id"), before);
  EXPECT_EQ(rows(file, "PRAGMA user_version"), (Rows{{"6"}}));
  Rows after = rows(file, "SELECT * FROM expansions ORDER BY id");
  ASSERT_EQ(after.size(), before.size() + 1);
  for (std::size_t i = 0; i < before.size(); ++i) {
    Rows::value_type old = before[i];
    old.push_back("NULL");  // the mistake, which version 1 did not keep
    old.push_back("NULL");  // the hint, which neither version 1 nor 2 kept
    old.push_back("NULL");  // the pupil of a class list, which no version before 4 kept
    old.push_back("NULL");  // the practice page's id, which no version before 6 kept
    EXPECT_EQ(after[i], old);
  }
  ASSERT_GE(after.back().size(), 4u);
  EXPECT_EQ(after.back()[after.back().size() - 4], "signs-reversed");
  EXPECT_EQ(after.back()[after.back().size() - 3], "") << "the new answer's hint: none was shown";
  EXPECT_EQ(after.back()[after.back().size() - 2], "NULL") << "a pupil by name, of no class list";
  EXPECT_EQ(after.back().back(), "NULL") << "an answer of a lesson";
}

// A record of version 2, 3 or 4 takes every step from its own on (the
// table of the drills that can be resumed, the class lists), after a copy;
// its rows stay as they were.
TEST(RecordStore, MigratesVersions2To4ToKeepTheDrillsAndTheClassListsToo) {
  const std::string version2 =
      cmdtest::read_file(std::string(SOLNIKA_SOURCE_DIR) + "/tests/fixtures/record_version2.sql");
  // Version 3 added the hint, as its program did.
  const std::string version3 =
      version2 + "ALTER TABLE expansions ADD COLUMN hint TEXT; PRAGMA user_version = 3;";
  // Version 4 added the drills' states, as its program did.
  const std::string version4 =
      version3 +
      "CREATE TABLE drill_states ( session INTEGER PRIMARY KEY REFERENCES sessions(id),"
      " key_hash BLOB NOT NULL, saved TEXT NOT NULL, state BLOB NOT NULL);"
      " PRAGMA user_version = 4;";
  for (const auto& [version, tables] :
       {std::pair{2, version2}, std::pair{3, version3}, std::pair{4, version4}}) {
    SCOPED_TRACE(version);
    cmdtest::ScratchDir dir;
    const std::string file = dir.path() + "/record.db";
    exec(file, tables);
    const std::string kExpansions =
        "SELECT id, session, time, class, name, drill, question, answer, correct, mistake FROM expansions "
        "ORDER BY id";
    const std::string kSessions = "SELECT id, class, name, started, ended FROM sessions ORDER BY id";
    const Rows sessions = rows(file, kSessions), expansions = rows(file, kExpansions);
    web::KeyHash hash{};
    hash.fill(7);
    {
      web::RecordStore store(file);
      web::Pupil p{1, "1-A", "山田"};
      store.joined(p, kNoon);
      store.keyed(p, hash);
      store.saved(p, "state", kNoon + 500);
      store.judged(p, judged(kNoon + 1000, "case1", 1, 1, 1, 5, 6, "(x＋2)(x＋3)", kRight));
    }
    const std::string copy = file + ".v" + std::to_string(version);
    EXPECT_EQ(rows(copy, "PRAGMA user_version"), (Rows{{std::to_string(version)}}));
    EXPECT_EQ(rows(copy, kExpansions), expansions);
    EXPECT_EQ(rows(file, "PRAGMA user_version"), (Rows{{"6"}}));
    Rows now = rows(file, kSessions);
    ASSERT_EQ(now.size(), sessions.size() + 1);
    EXPECT_EQ(Rows(now.begin(), now.begin() + 2), sessions);
    now = rows(file, kExpansions);
    ASSERT_EQ(now.size(), expansions.size() + 1);
    EXPECT_EQ(Rows(now.begin(), now.begin() + 2), expansions);
    EXPECT_EQ(rows(file, "SELECT hint FROM expansions ORDER BY id"), (Rows{{"NULL"}, {"NULL"}, {""}}));
    EXPECT_EQ(rows(file, "SELECT session, saved, state FROM drill_states"),
              (Rows{{"3", "2026-01-01T12:00:00.500Z", "state"}}));
    EXPECT_EQ(rows(file, "SELECT pupil FROM expansions ORDER BY id"), (Rows{{"NULL"}, {"NULL"}, {"NULL"}}));
    EXPECT_EQ(rows(file, "SELECT count(*) FROM pupils"), (Rows{{"0"}}));
  }
}

// The drills' states: the latest of each waits in memory and is written
// with the drill's next answer, in one transaction, or at the states' turn;
// a server after this one finds them under their hashes, takes them up in
// their sessions, and lets them go when they end or their time is over.
TEST(RecordStore, KeepsEachDrillsLatestStateWithItsAnswerForTheNextStart) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  web::RecordStore::Settings never;  // no turn of the states' own in this part
  never.state_every = std::chrono::hours(1);
  web::KeyHash ha{}, hb{};
  ha.fill(0xa1);
  hb.fill(0xb2);
  const std::string kStates =
      "SELECT hex(d.key_hash), d.session, s.class, s.name, d.saved, d.state FROM drill_states d"
      " JOIN sessions s ON s.id = d.session ORDER BY d.session";
  auto hex = [](const web::KeyHash& h) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : h) out += {digits[b >> 4], digits[b & 15]};
    return out;
  };
  {
    web::RecordStore store(file, never);
    web::Pupil a{1, "1-A", "山田"}, b{2, "1-A", "佐藤"}, c{3, "", ""};
    for (const web::Pupil& p : {a, b, c}) store.joined(p, kNoon);
    store.keyed(a, ha);
    store.keyed(b, hb);
    store.saved(a, "a typed", kNoon + 100);
    store.saved(b, "b typed", kNoon + 200);
    store.saved(c, "c has no key", kNoon + 300);  // not kept: its page holds no key
    EXPECT_EQ(rows(file, kStates), Rows{}) << "a key is no write of its own";
    store.saved(a, "a checked", kNoon + 400);
    store.judged(a, judged(kNoon + 400, "case1", 1, 1, 1, 5, 6, "(x＋2)(x＋3)", kRight));
    EXPECT_EQ(rows(file, kStates),
              (Rows{{hex(ha), "1", "1-A", "山田", "2026-01-01T12:00:00.400Z", "a checked"}}))
        << "the answer and the state after it together";
    store.saved(b, "b typed on", kNoon + 500);
    // The stop: every drill stays for the next start, its session not ended.
    store.keep_on_stop();
    for (const web::Pupil& p : {a, b, c}) store.left(p, kNoon + 600);
  }
  EXPECT_EQ(rows(file, kStates),
            (Rows{{hex(ha), "1", "1-A", "山田", "2026-01-01T12:00:00.400Z", "a checked"},
                  {hex(hb), "2", "1-A", "佐藤", "2026-01-01T12:00:00.500Z", "b typed on"}}))
      << "the last states are written at the close";
  EXPECT_EQ(rows(file, "SELECT id, ended FROM sessions ORDER BY id"), (Rows{{"1", "NULL"}, {"2", "NULL"}}))
      << "c kept nothing: no key, no name, no answer";

  // The next start, within the resume time of the last step kept.
  {
    web::RecordStore store(file);
    std::vector<web::StoredDrill> kept = store.stored(kNoon + 60000, 600000);
    ASSERT_EQ(kept.size(), 2u);
    std::sort(kept.begin(), kept.end(), [](const auto& x, const auto& y) { return x.id < y.id; });
    EXPECT_EQ(kept[0].hash, ha);
    EXPECT_EQ(kept[0].state, "a checked");
    EXPECT_EQ(kept[1].name, "佐藤");
    EXPECT_EQ(kept[1].deadline_ms, kNoon + 500 + 600000) << "from the last step the server before kept";
    // a comes back: its answers go on in its session; b is not taken up.
    web::Pupil again{1, "1-A", "山田"};
    store.restored(again, kept[0]);
    store.joined(again, kNoon + 61000);
    store.judged(again, judged(kNoon + 62000, "case1", 1, 2, 1, 3, 2, "(x＋1)(x＋2)", kRight));
    store.let_go(kept[1]);
    store.left(again, kNoon + 63000);  // 終了
  }
  EXPECT_EQ(rows(file, "SELECT id, ended FROM sessions ORDER BY id"),
            (Rows{{"1", "2026-01-01T12:01:03.000Z"}, {"2", "2026-01-01T12:00:00.500Z"}}));
  EXPECT_EQ(rows(file, "SELECT session, question FROM expansions ORDER BY id"),
            (Rows{{"1", "1"}, {"1", "2"}}));
  EXPECT_EQ(rows(file, kStates), Rows{});

  // Too late: the resume time after the last step is over for every drill.
  {
    web::RecordStore store(file, never);
    web::Pupil p{1, "", "鈴木"};
    store.joined(p, kNoon);
    store.keyed(p, ha);
    store.saved(p, "typed", kNoon + 1000);
  }
  {
    web::RecordStore store(file);
    EXPECT_TRUE(store.stored(kNoon + 1000 + 600000, 600000).empty());
  }
  EXPECT_EQ(rows(file, kStates), Rows{});
  EXPECT_EQ(rows(file, "SELECT ended FROM sessions WHERE id = 3"), (Rows{{"2026-01-01T12:00:01.000Z"}}));
}

// Without an answer the states are written at their own turn, a moment later.
TEST(RecordStore, WritesTheStatesOfTypingAMomentLater) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  web::RecordStore::Settings soon;
  soon.state_every = 20ms;
  web::RecordStore store(file, soon);
  web::Pupil p{1, "", ""};
  store.joined(p, kNoon);
  store.keyed(p, web::KeyHash{});
  store.saved(p, "typed", kNoon + 1);
  Rows got;
  for (int i = 0; i < 200 && got.empty(); ++i) {
    std::this_thread::sleep_for(10ms);
    got = rows(file, "SELECT state FROM drill_states");
  }
  EXPECT_EQ(got, (Rows{{"typed"}}));
}

using RecordCsv = InJapan;

TEST_F(RecordCsv, IsTheRecordAsASpreadsheetReadsIt) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  fill(file);
  web::RecordReader reader(file);
  const std::string bom = "\xEF\xBB\xBF";
  const std::string header =
      "\"時刻\",\"クラス\",\"出席番号\",\"名前\",\"ドリル\",\"レベル\",\"問題番号\",\"問題\",\"答え\","
      "\"判定\","
      "\"違った係数\",\"間違いの型\",\"ヒント\"\r\n";
  const std::string row_a =
      "\"2026-01-01 "
      "23:59:59\",\"1-A\",,\"'=HYPERLINK(\"\"http://x\"\")\",\"(x＋a)(x＋b)型\",1,1,\"x²＋5x＋6\","
      "\"(x＋2)(x＋3)\",\"正解\",\"\",\"\",\"\"\r\n";
  const std::string row_b =
      "\"2026-01-02 00:00:00\",\"1-A\",,\"山田, "
      "\"\"太郎\"\"\",\"(x＋a)²型\",2,3,\"4x²－12x＋9\",\"(2x－3)²\",\"正解\","
      "\"\",\"\",\"\"\r\n";
  const std::string row_c =
      "\"2026-01-02 "
      "00:00:01\",\"2-B\",,\"'+81\",\"混合問題\",1,2,\"x²＋6x＋9\",\"(x＋3)(x＋3)\",\"型が違います\","
      "\"\",\"型が違います\",\"\"\r\n";
  const std::string row_d =
      "\"2026-01-02 "
      "00:00:02\",\"2-B\",,\"'@me\r\n-1\",\"(x＋a)(x－a)型\",2,1,\"'－x²＋9\",\"'－(x＋3)(x－3)\","
      "\"不正解\",\"x²の係数、xの係数\",\"その他\",\"\"\r\n";
  const std::string row_e =
      "\"2026-01-02 "
      "00:00:03\",\"\",,\"'\tタブ\",\"(x＋a)(x＋b)型\",3,7,\"2x²－2x－12\",\"2(x＋2)(x－3)\",\"不正解\","
      "\"xの係数\",\"符号が片方違う\",\"まず２でくくってから、定数項の符号に注目。\"\r\n";
  rt::FixedClock clock;
  struct Case {
    web::CsvScope scope;
    std::int64_t now;
    std::optional<std::string> class_code;
    std::string rows;
  };
  const std::vector<Case> cases = {
      {web::CsvScope::kAll, kFirstOfTheSecond, std::nullopt, row_a + row_b + row_c + row_d + row_e},
      {web::CsvScope::kToday, kFirstOfTheSecond + 12 * 3600000, std::nullopt, row_b + row_c + row_d + row_e},
      {web::CsvScope::kToday, kLastOfNewYearsDay - 3600000, std::nullopt, row_a},
      {web::CsvScope::kToday, kFirstOfTheSecond + 86400000, std::nullopt, ""},
      {web::CsvScope::kAll, kNoon, std::string("1-A"), row_a + row_b},
      {web::CsvScope::kToday, kFirstOfTheSecond, std::string("2-B"), row_c + row_d},
      {web::CsvScope::kAll, kNoon, std::string(""), row_e},
      {web::CsvScope::kAll, kNoon, std::string("3-C"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.scope == web::CsvScope::kAll ? "all" : "today") << " at " << c.now
                                    << " class " << c.class_code.value_or("(every)"));
    clock.ms = c.now;
    std::ostringstream out;
    web::write_csv(out, reader, c.scope, c.class_code, clock);
    EXPECT_EQ(out.str(), bom + header + c.rows);
  }
}

TEST_F(RecordCsv, CanBeWrittenWhileTheServerWrites) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  web::RecordStore store(file);
  web::Pupil p{1, "1-A", "山田"};
  store.joined(p, kNoon);
  rt::FixedClock clock;
  for (int n = 1; n <= 3; ++n) {
    store.judged(p, judged(kNoon + n, "case1", 1, n, 1, 5, 6, "(x＋2)(x＋3)", kRight));
    std::ostringstream out;
    web::write_csv(out, store, web::CsvScope::kAll, std::nullopt, clock);
    std::string csv = out.str();
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = csv.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, static_cast<std::size_t>(n + 1));
  }
}

TEST(RecordCsvCells, GuardsEveryCellASpreadsheetWouldTakeForAFormula) {
  struct Cell {
    std::string text, written;
  };
  // Every text cell is quoted, so a spreadsheet that splits at ";" or a tab
  // finds no formula inside one either.
  for (const Cell& c : std::vector<Cell>{{"山田", "\"山田\""},
                                         {"", "\"\""},
                                         {"=1+1", "\"'=1+1\""},
                                         {"+1", "\"'+1\""},
                                         {"-1", "\"'-1\""},
                                         {"@SUM(A1)", "\"'@SUM(A1)\""},
                                         {"\t=1", "\"'\t=1\""},
                                         {"\r=1", "\"'\r=1\""},
                                         {"a=1", "\"a=1\""},
                                         {"x;=1+1", "\"x;=1+1\""},
                                         {"x\t=1+1", "\"x\t=1+1\""},
                                         {"＝1+1", "\"'＝1+1\""},
                                         {"＋1", "\"'＋1\""},
                                         {"－１", "\"'－１\""},
                                         {"＠SUM(A1)", "\"'＠SUM(A1)\""},
                                         {"a＝1", "\"a＝1\""},
                                         {"a,b", "\"a,b\""},
                                         {"say \"hi\"", "\"say \"\"hi\"\"\""},
                                         {"two\nlines", "\"two\nlines\""}})
    EXPECT_EQ(web::csv_cell(c.text), c.written) << c.text;
}

using RecordReport = InJapan;

TEST_F(RecordReport, SumsUpEachPupil) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  {
    web::RecordStore store(file);
    web::Pupil a{1, "1-A", "山田"}, b{2, "1-A", ""}, a2{3, "1-A", "山田"};
    store.joined(a, kNoon);
    store.joined(b, kNoon);
    store.judged(a, judged(kNoon + 1000, "case2", 1, 1, 1, 6, 9, "(x＋3)²", kRight));
    store.judged(a, judged(kNoon + 2000, "case1", 1, 1, 1, 5, 6, "(x＋2)(x＋3)", kRight));
    store.judged(a, judged(kNoon + 3000, "case1", 1, 2, 1, 5, 6, "(x＋1)(x＋3)", kWrongX, "other"));
    // Each pupil's mistakes, the most frequent first.
    for (int i : {1, 2})
      store.judged(
          a, judged(kNoon + 3000 + i, "case1", 1, 2, 1, 5, 6, "(x－2)(x－3)", kWrongX, "signs-reversed"));
    store.judged(b, judged(kNoon + 4000, "nii", 2, 1, 1, 6, 9, "(x＋3)(x＋3)", kWrongForm, "wrong-form"));
    store.left(a, kNoon + 5000);
    store.joined(a2, kNoon + 3600000);
    store.judged(a2, judged(kNoon + 3601000, "case1", 2, 1, 2, 7, 3, "(2x＋1)(x＋3)", kRight));
    store.left(a2, kNoon + 3700000);
    // A name that would be a terminal's escape sequence is shown as text.
    web::Pupil c{4, "2-B", "\x1b[2Jx"};
    store.joined(c, kNoon + 10);
    // A name given after the start, still on the page, no 展開 yet.
    web::Pupil d{5, "1-A", ""};
    store.joined(d, kNoon + 20);
    d.name = "佐藤";
    store.renamed(d, kNoon + 30);
  }
  web::RecordReader reader(file);
  EXPECT_EQ(web::report_text(reader, "record.db"),
            "記録 record.db\n"
            "クラス  出席番号  名前          回数  解答  正解  不正解  最後\n"
            "1-A               （名前なし）     1     1     0       1  2026-01-01 21:00:04\n"
            "    混合問題 レベル2  正解 0／1\n"
            "    間違いの型  型が違います 1\n"
            "1-A               佐藤             1     0     0       0  2026-01-01 21:00:00\n"
            "1-A               山田             2     6     3       3  2026-01-01 22:01:40\n"
            "    (x＋a)(x＋b)型 レベル1  正解 1／4\n"
            "    (x＋a)(x＋b)型 レベル2  正解 1／1\n"
            "    (x＋a)²型 レベル1  正解 1／1\n"
            "    間違いの型  符号が両方逆 2、その他 1\n"
            "2-B               ?[2Jx            1     0     0       0  2026-01-01 21:00:00\n");
  cmdtest::ScratchDir empty;
  { web::RecordStore store(empty.path() + "/r.db"); }
  web::RecordReader none(empty.path() + "/r.db");
  EXPECT_EQ(web::report_text(none, "r.db"), "記録 r.db\nまだ何も記録されていません。\n");
}

}  // namespace
