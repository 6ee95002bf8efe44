// A class's history from a small record: days and weeks in the local time
// zone, the highest levels, the mistake patterns, the minutes of practice,
// other classes and the span's edges left out; a record of version 1 too.
#include "record/record_history.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "record/history.h"
#include "record/record_schema.h"
#include "teacher/history_json.h"
#include "tests/support/commands.h"
#include "tests/support/japan_time.h"
#include "tests/support/sqlite_rows.h"

namespace {

using web::history::Series;
using web::history::Tally;

// Days and weeks are Japan's.
using RecordHistory = testzone::InJapan;

struct Row {
  const char* time;  // UTC
  const char* class_code;
  const char* name;
  const char* drill;
  int level;
  bool correct;
  const char* mistake;  // nullptr: NULL, as a version 1 record reads
};

void insert(const std::string& file, const std::vector<Row>& rows) {
  std::string text = "BEGIN;";
  for (const Row& r : rows) {
    text += std::string(
                "INSERT INTO expansions (time, class, name, drill, level, question, pa, pb, pc, answer,"
                " correct, wrong_form, wrong_x2, wrong_x, wrong_constant, mistake) VALUES ('") +
            r.time + "', '" + r.class_code + "', '" + r.name + "', '" + r.drill + "', " +
            std::to_string(r.level) + ", 1, 1, 5, 6, '', " + (r.correct ? "1" : "0") + ", 0, 0, 0, 0, " +
            (r.mistake ? "'" + std::string(r.mistake) + "'" : std::string("NULL")) + ");";
  }
  sqltest::exec(file, text + "COMMIT;");
}

// Monday 7 December 2026 to Monday the 14th, 12:00 in Japan (UTC+9).
constexpr std::int64_t kMonday14Noon = 1797217200000;  // 2026-12-14T03:00:00Z

const std::vector<Row> kRows = {
    // Before the span: Sunday the 6th, 23:59:59 in Japan.
    {"2026-12-06T14:59:59.000Z", "3-1", "山田", "case1", 1, true, ""},
    {"2026-12-07T00:00:00.000Z", "3-1", "山田", "case1", 1, true, ""},
    {"2026-12-07T00:00:10.000Z", "3-2", "山田", "case1", 1, true, ""},  // another class
    {"2026-12-07T00:00:30.000Z", "3-1", "", "case1", 2, false, nullptr},
    {"2026-12-07T00:00:40.000Z", "3-1", "", "case1", 2, true, ""},
    {"2026-12-07T00:01:30.000Z", "3-1", "山田", "case1", 3, true, ""},
    {"2026-12-07T00:20:00.000Z", "3-1", "山田", "case2", 2, false, "signs-reversed"},
    // 00:30 on Tuesday the 8th in Japan, still Monday the 7th in UTC.
    {"2026-12-07T15:30:00.000Z", "3-1", "山田", "case2", 1, false, "one-sign"},
    // The last second of Sunday the 13th, and the first of Monday the 14th.
    {"2026-12-13T14:59:59.000Z", "3-1", "山田", "case1", 2, false, "signs-reversed"},
    {"2026-12-13T15:00:00.000Z", "3-1", "山田", "case1", 2, true, ""},
    // After the span: Tuesday the 15th.
    {"2026-12-14T15:00:00.000Z", "3-1", "山田", "case1", 3, true, ""},
};

std::string record_of(const cmdtest::ScratchDir& dir, const std::vector<Row>& rows) {
  const std::string file = dir.path() + "/record.db";
  sqltest::exec(file, web::records::sqlite_create_tables());
  insert(file, rows);
  return file;
}

TEST_F(RecordHistory, CountsDaysWeeksLevelsPatternsAndMinutes) {
  cmdtest::ScratchDir dir;
  web::RecordReader reader(record_of(dir, kRows));
  web::history::Span span = web::history::last_days(kMonday14Noon, 8);
  web::history::History h = web::read_history(reader, "3-1", span);

  const Series& all = h.whole_class;
  const Series& yamada = h.pupils.at("山田");
  const Series& nameless = h.pupils.at("");
  EXPECT_EQ(h.pupils.size(), 2u);
  constexpr std::int64_t s = 1000;
  struct Case {
    const char* what;
    const Tally& got;
    int answers, right;
    std::int64_t practice_ms;
  };
  const Case cases[] = {
      // The first of a day 60 s; then each gap, at most 180 s.
      {"class, Monday 7th", all.days.at("2026-12-07"), 5, 3, (60 + 10 + 60 + 90 + 180) * s},
      {"class, Tuesday 8th (Monday in UTC)", all.days.at("2026-12-08"), 1, 0, 60 * s},
      {"class, Sunday 13th", all.days.at("2026-12-13"), 1, 0, 60 * s},
      {"class, Monday 14th", all.days.at("2026-12-14"), 1, 1, 60 * s},
      {"class, the week of the 7th", all.weeks.at("2026-12-07"), 7, 3, 520 * s},
      {"class, the week of the 14th", all.weeks.at("2026-12-14"), 1, 1, 60 * s},
      {"class, all", all.all, 8, 4, 580 * s},
      {"山田, Monday 7th", yamada.days.at("2026-12-07"), 3, 2, (60 + 90 + 180) * s},
      {"山田, the week of the 7th", yamada.weeks.at("2026-12-07"), 5, 2, 450 * s},
      {"no name, all", nameless.all, 2, 1, 70 * s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got.answers, c.answers);
    EXPECT_EQ(c.got.right, c.right);
    EXPECT_EQ(c.got.practice_ms, c.practice_ms);
  }
  EXPECT_EQ(all.days.size(), 4u);
  EXPECT_EQ(all.weeks.size(), 2u);

  // The highest level answered right, by drill: case2 was never right.
  EXPECT_EQ(yamada.weeks.at("2026-12-07").drills.at("case1").top_level, 3);
  EXPECT_EQ(yamada.weeks.at("2026-12-07").drills.at("case2").top_level, 0);
  EXPECT_EQ(yamada.weeks.at("2026-12-07").drills.at("case2").answers, 2);
  EXPECT_EQ(yamada.weeks.at("2026-12-14").drills.at("case1").top_level, 2);
  EXPECT_EQ(nameless.all.drills.at("case1").top_level, 2);

  // The patterns week by week; a wrong answer kept without one is only wrong.
  using Counts = std::map<std::string, int>;
  EXPECT_EQ(all.weeks.at("2026-12-07").mistakes, (Counts{{"signs-reversed", 2}, {"one-sign", 1}}));
  EXPECT_EQ(all.weeks.at("2026-12-14").mistakes, Counts{});
  EXPECT_EQ(nameless.all.mistakes, Counts{});
}

TEST_F(RecordHistory, TheJsonListsEveryDayAndWeekOfTheSpan) {
  cmdtest::ScratchDir dir;
  web::RecordReader reader(record_of(dir, kRows));
  web::history::Span span = web::history::last_days(kMonday14Noon, 8);
  nlohmann::json j = web::history_json(web::read_history(reader, "3-1", span), "3-1", span);
  EXPECT_EQ(j["days"], (nlohmann::json{"2026-12-07", "2026-12-08", "2026-12-09", "2026-12-10", "2026-12-11",
                                       "2026-12-12", "2026-12-13", "2026-12-14"}));
  EXPECT_EQ(j["weeks"], (nlohmann::json{"2026-12-07", "2026-12-14"}));
  EXPECT_EQ(j["whole_class"]["weeks"]["2026-12-07"]["mistakes"]["signs-reversed"], 2);
  ASSERT_EQ(j["pupils"].size(), 2u);
  EXPECT_EQ(j["pupils"][1]["name"], "山田");
  EXPECT_EQ(j["pupils"][1]["days"]["2026-12-07"]["drills"]["case1"]["top_level"], 3);
  // One day: today alone.
  EXPECT_EQ(web::history_json({}, "", web::history::last_days(kMonday14Noon, 1))["days"],
            (nlohmann::json{"2026-12-14"}));
}

TEST_F(RecordHistory, AVersion1RecordReadsWithoutPatterns) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  sqltest::exec(file,
                cmdtest::read_file(std::string(SOLNIKA_SOURCE_DIR) + "/tests/fixtures/record_version1.sql"));
  web::RecordReader reader(file);
  // 2026-01-01 12:00 in Japan.
  web::history::History h = web::read_history(reader, "1-A", web::history::last_days(1767236400000, 1));
  EXPECT_EQ(h.whole_class.all.answers, 2);
  EXPECT_EQ(h.whole_class.all.right + 1, h.whole_class.all.answers);
  EXPECT_TRUE(h.whole_class.all.mistakes.empty());
}

}  // namespace
