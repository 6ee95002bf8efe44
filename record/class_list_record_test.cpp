// The record follows the pupil of a class list: a record of version 2 is
// brought up to the class lists' version losing nothing, and a pupil who
// joins with their code from two devices is one pupil in the CSV and in
// --report, named and numbered as the list has them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>
#include <string>

#include "backends/headless.h"
#include "record/record_csv.h"
#include "record/record_history.h"
#include "record/record_reader.h"
#include "record/record_report.h"
#include "record/record_store.h"
#include "runtime/clock_random.h"
#include "tests/support/commands.h"
#include "tests/support/sqlite_rows.h"

namespace {

using sqltest::Rows;
using sqltest::rows;

constexpr std::int64_t kMonday = 1767571200000;  // 2026-01-05 00:00 UTC

web::Judged answer(std::int64_t at, bool right) {
  web::Judged j;
  j.unix_ms = at;
  j.drill = "case1";
  j.level = 1;
  j.question = 1;
  j.pa = 1;
  j.pb = 5;
  j.pc = 6;
  j.answer = "(x＋2)(x＋3)";
  j.verdict = {drill::Mark::Right, right ? drill::Mark::Right : drill::Mark::Wrong, drill::Mark::Right,
               right};
  j.wrong = {false, !right, false};
  j.mistake = right ? "" : "other";
  return j;
}

TEST(ClassListRecord, AVersion2RecordIsMigratedAfterACopyAndNamesNoPupilOfAList) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  sqltest::exec(file,
                cmdtest::read_file(std::string(SOLNIKA_SOURCE_DIR) + "/tests/fixtures/record_version2.sql"));
  const std::string kSessions = "SELECT id, class, name, started, ended FROM sessions ORDER BY id";
  const std::string kExpansions =
      "SELECT id, session, time, name, correct, mistake FROM expansions ORDER BY id";
  const Rows sessions = rows(file, kSessions), expansions = rows(file, kExpansions);
  ASSERT_EQ(sessions.size(), 2u);
  ASSERT_EQ(expansions.size(), 2u);
  {
    web::RecordStore store(file);
    auto id = store.add_listed({0, "1-A", 7, "山田 太郎", "abcdefgh"});
    ASSERT_TRUE(id);
    web::Pupil p{1, "1-A", "山田 太郎", *id, 7};
    store.joined(p, kMonday + 86400000 * 2);
    store.judged(p, answer(kMonday + 86400000 * 2 + 1000, true));
  }
  // The copy: the file as version 2 left it.
  EXPECT_EQ(rows(file + ".v2", "PRAGMA user_version"), (Rows{{"2"}}));
  EXPECT_EQ(rows(file + ".v2", kSessions), sessions);
  EXPECT_EQ(rows(file + ".v2", kExpansions), expansions);
  // The file: the old rows as they were, naming no pupil of a list.
  EXPECT_EQ(rows(file, "PRAGMA user_version"), (Rows{{"6"}}));
  Rows now = rows(file, kSessions);
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(Rows(now.begin(), now.begin() + 2), sessions);
  now = rows(file, kExpansions);
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(Rows(now.begin(), now.begin() + 2), expansions);
  EXPECT_EQ(rows(file, "SELECT pupil FROM sessions ORDER BY id"), (Rows{{"NULL"}, {"NULL"}, {"1"}}));
  EXPECT_EQ(rows(file, "SELECT pupil FROM expansions ORDER BY id"), (Rows{{"NULL"}, {"NULL"}, {"1"}}));
  EXPECT_EQ(rows(file, "SELECT id, class, number, name, code, removed FROM pupils"),
            (Rows{{"1", "1-A", "7", "山田 太郎", "abcdefgh", "0"}}));
  // The copy is still read as it is.
  web::RecordReader old(file + ".v2");
  int answers = 0;
  old.expansions(std::nullopt, std::nullopt, [&](const web::RecordedExpansion& e) {
    EXPECT_EQ(e.listed, 0);
    ++answers;
  });
  EXPECT_EQ(answers, 2);
}

class InJapan : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
  }
  void TearDown() override {
    ::unsetenv("TZ");
    ::tzset();
  }
};
using ClassListReport = InJapan;

TEST_F(ClassListReport, APupilOnTwoDevicesIsOnePupilNumberedAndNamedByTheList) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  {
    web::RecordStore store(file);
    auto hanako = store.add_listed({0, "1-A", 12, "佐藤 花子", "abcdefgh"});
    auto taro = store.add_listed({0, "1-A", 3, "山田 太郎", "bcdefghj"});
    ASSERT_TRUE(hanako && taro);
    // On the classroom's tablet: a name typed first, then the card.
    web::Pupil tablet{1, "1-A", "はなこ"};
    store.joined(tablet, kMonday);
    tablet.name = "佐藤 花子";
    tablet.listed = *hanako;
    tablet.number = 12;
    store.renamed(tablet, kMonday + 500);
    store.judged(tablet, answer(kMonday + 1000, true));
    store.left(tablet, kMonday + 2000);
    // At home, the card's QR code on another device.
    web::Pupil home{2, "1-A", "佐藤 花子", *hanako, 12};
    store.joined(home, kMonday + 3600000);
    store.judged(home, answer(kMonday + 3601000, false));
    // Taro by his card; a pupil not on the list by a name.
    web::Pupil t{3, "1-A", "山田 太郎", *taro, 3}, guest{4, "1-A", "見学"};
    store.joined(t, kMonday);
    store.judged(t, answer(kMonday + 1500, true));
    store.joined(guest, kMonday);
    store.judged(guest, answer(kMonday + 1600, true));
    // The teacher mends a name on the list: the record names the pupil by it.
    ASSERT_TRUE(store.change_listed({*hanako, "1-A", 12, "佐藤 華子", "abcdefgh"}));
  }
  EXPECT_EQ(rows(file, "SELECT id, pupil FROM sessions ORDER BY id"),
            (Rows{{"1", "1"}, {"2", "1"}, {"3", "2"}, {"4", "NULL"}}));
  EXPECT_EQ(rows(file, "SELECT session, pupil FROM expansions ORDER BY id"),
            (Rows{{"1", "1"}, {"2", "1"}, {"3", "2"}, {"4", "NULL"}}));

  web::RecordReader reader(file);
  rt::FixedClock clock;
  std::ostringstream csv;
  web::write_csv(csv, reader, web::CsvScope::kAll, std::nullopt, clock);
  const std::string tail = ",\"(x＋a)(x＋b)型\",1,1,\"x²＋5x＋6\",\"(x＋2)(x＋3)\",";
  EXPECT_EQ(
      csv.str(),
      "\xEF\xBB\xBF\"時刻\",\"クラス\",\"出席番号\",\"名前\",\"ドリル\",\"レベル\",\"問題番号\",\"問題\","
      "\"答え\",\"判定\",\"違った係数\",\"間違いの型\",\"ヒント\"\r\n"
      "\"2026-01-05 09:00:01\",\"1-A\",12,\"佐藤 華子\"" +
          tail +
          "\"正解\",\"\",\"\",\"\"\r\n"
          "\"2026-01-05 09:00:01\",\"1-A\",3,\"山田 太郎\"" +
          tail +
          "\"正解\",\"\",\"\",\"\"\r\n"
          "\"2026-01-05 09:00:01\",\"1-A\",,\"見学\"" +
          tail +
          "\"正解\",\"\",\"\",\"\"\r\n"
          "\"2026-01-05 10:00:01\",\"1-A\",12,\"佐藤 華子\"" +
          tail + "\"不正解\",\"xの係数\",\"その他\",\"\"\r\n");
  // One line per pupil: the listed by number, both of Hanako's devices in
  // hers, then the pupils by name.
  EXPECT_EQ(web::report_text(reader, "record.db"),
            "記録 record.db\n"
            "クラス  出席番号  名前       回数  解答  正解  不正解  最後\n"
            "1-A            3  山田 太郎     1     1     1       0  2026-01-05 09:00:01\n"
            "    (x＋a)(x＋b)型 レベル1  正解 1／1\n"
            "1-A           12  佐藤 華子     2     2     1       1  2026-01-05 10:00:01\n"
            "    (x＋a)(x＋b)型 レベル1  正解 1／2\n"
            "    間違いの型  その他 1\n"
            "1-A               見学          1     1     1       0  2026-01-05 09:00:01\n"
            "    (x＋a)(x＋b)型 レベル1  正解 1／1\n");
  // The class's history: the same three pupils.
  web::history::History h = web::read_history(reader, "1-A", {kMonday - 86400000, kMonday + 86400000});
  std::map<std::string, int> answers;
  for (const auto& [key, series] : h.pupils) answers[key] = series.all.answers;
  EXPECT_EQ(answers, (std::map<std::string, int>{{"12番 佐藤 華子", 2}, {"3番 山田 太郎", 1}, {"見学", 1}}));
}

}  // namespace
