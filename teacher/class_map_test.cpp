// The class map's rows: counted by pupil and pattern, two tabs under one
// name one row, a renamed session taking its answers with it, only what
// changed after a version, a cell's latest answers.
#include "teacher/class_map.h"

#include <gtest/gtest.h>

namespace {

web::Judged wrong(std::string mistake, std::int64_t ms = 1000, std::string answer = "(x＋1)(x＋2)") {
  web::Judged j;
  j.unix_ms = ms;
  j.drill = "case1";
  j.pa = 1;
  j.pb = 5;
  j.pc = 6;
  j.answer = std::move(answer);
  j.verdict.right = false;
  j.mistake = std::move(mistake);
  return j;
}
web::Judged right() {
  web::Judged j = wrong("");
  j.verdict.right = true;
  return j;
}

// Rows as (key, sessions, counts, wrong), for comparing.
using Counts = std::vector<std::pair<std::string, int>>;
struct Seen {
  std::string key;
  std::vector<std::uint64_t> sessions;
  Counts counts;
  int wrong;
  bool operator==(const Seen&) const = default;
};
std::vector<Seen> seen(const std::vector<web::MapRow>& rows) {
  std::vector<Seen> out;
  for (const web::MapRow& r : rows) out.push_back({r.pupil, r.sessions, r.counts, r.wrong});
  return out;
}

TEST(ClassMap, CountsByPupilAndPatternOneRowPerNameAndRenamesTakeTheirAnswers) {
  web::ClassMap map;
  const web::Pupil a{1, "3-1", "さくら"}, a_again{2, "3-1", "さくら"}, nameless{3, "3-1", ""};
  map.joined(a);
  map.joined(a_again);
  map.joined(nameless);
  map.judged(a, wrong("one-sign"));
  map.judged(a_again, wrong("one-sign"));
  map.judged(a_again, wrong("signs-reversed"));
  map.judged(a, right());
  map.judged(nameless, wrong(""));  // a wrong answer no table named
  // In the texts' order of the patterns, whatever order they came in.
  EXPECT_EQ(seen(map.rows_since(0)),
            (std::vector<Seen>{{"n:さくら", {1, 2}, {{"signs-reversed", 1}, {"one-sign", 2}}, 3},
                               {"s:3", {3}, {{"other", 1}}, 1}}));
  // Only what changed after a version.
  const std::uint64_t v = map.version();
  EXPECT_TRUE(map.rows_since(v).empty());
  map.judged(nameless, wrong("blank"));
  EXPECT_EQ(seen(map.rows_since(v)), (std::vector<Seen>{{"s:3", {3}, {{"blank", 1}, {"other", 1}}, 2}}));
  // Renamed: its answers go to the row of the name, the old row is empty.
  const std::uint64_t before = map.version();
  map.renamed(web::Pupil{3, "3-1", "ひろし"});
  EXPECT_EQ(seen(map.rows_since(before)),
            (std::vector<Seen>{{"n:ひろし", {3}, {{"blank", 1}, {"other", 1}}, 2}, {"s:3", {}, {}, 0}}));
  // And a pupil renamed to the name of another's tab joins its row.
  map.renamed(web::Pupil{3, "3-1", "さくら"});
  EXPECT_EQ(
      seen(map.rows_since(0))[0],
      (Seen{"n:さくら", {1, 2, 3}, {{"signs-reversed", 1}, {"one-sign", 2}, {"blank", 1}, {"other", 1}}, 5}));
}

// A pupil of the class list is one row on every device, whatever another
// tab calls itself: one who only types the same name has a row of their own.
TEST(ClassMap, APupilOfTheListIsOneRowOnEveryDeviceApartFromTheSameNameTyped) {
  web::ClassMap map;
  web::Pupil school{1, "3-1", ""}, home{2, "3-1", ""};
  const web::Pupil typed{3, "3-1", "山田 花子"};
  map.joined(school);
  map.joined(home);
  map.joined(typed);
  for (web::Pupil* p : {&school, &home}) {  // each joins with the card's code
    p->listed = 7;
    p->number = 12;
    p->name = "山田 花子";
    map.renamed(*p);
  }
  map.judged(school, wrong("one-sign"));
  map.judged(home, wrong("one-sign"));
  map.judged(typed, wrong("signs-reversed"));
  EXPECT_EQ(seen(map.rows_since(0)), (std::vector<Seen>{{"n:山田 花子", {3}, {{"signs-reversed", 1}}, 1},
                                                        {"p:7", {1, 2}, {{"one-sign", 2}}, 2},
                                                        {"s:1", {}, {}, 0},
                                                        {"s:2", {}, {}, 0}}));
  EXPECT_EQ(map.rows_since(0)[1].name, "山田 花子");
}

// A lesson starts: every row again, without counts; a pupil who has gone
// has no row left to show.
TEST(ClassMap, ALessonStartsOverWithThePupilsStillThere) {
  web::ClassMap map;
  const web::Pupil here{1, "", "さくら"}, gone{2, "", "ひろし"};
  map.joined(here);
  map.joined(gone);
  map.judged(here, wrong("one-sign"));
  map.judged(gone, wrong("blank"));
  map.left(gone);
  const std::uint64_t before = map.version();
  map.start_over();
  EXPECT_EQ(seen(map.rows_since(before)),
            (std::vector<Seen>{{"n:さくら", {1}, {}, 0}, {"n:ひろし", {}, {}, 0}}));
  EXPECT_TRUE(map.answers("n:さくら", "one-sign").empty());
  map.judged(here, wrong("blank"));
  EXPECT_EQ(seen(map.rows_since(0)).front(), (Seen{"n:さくら", {1}, {{"blank", 1}}, 1}));
}

TEST(ClassMap, ACellListsItsLatestAnswersOfEveryTabOldestFirst) {
  web::ClassMap map;
  const web::Pupil a{1, "", "さくら"}, b{2, "", "さくら"};
  for (int i = 0; i < 30; ++i)
    map.judged(i % 2 ? a : b, wrong("one-sign", 1000 + i, "(x－" + std::to_string(i) + ")(x＋1)"));
  map.judged(a, wrong("blank", 5000));
  std::vector<web::MapAnswer> got = map.answers("n:さくら", "one-sign");
  ASSERT_EQ(got.size(), web::ClassMap::kAnswersKept);
  EXPECT_EQ(got.front().answer, "(x－10)(x＋1)");
  EXPECT_EQ(got.back().answer, "(x－29)(x＋1)");
  for (std::size_t i = 1; i < got.size(); ++i) EXPECT_LT(got[i - 1].unix_ms, got[i].unix_ms);
  EXPECT_EQ(map.rows_since(0).front().counts, (Counts{{"one-sign", 30}, {"blank", 1}}));
  // By drill and level too, for a map limited to the class's task.
  web::Judged other_level = wrong("one-sign");
  other_level.level = 2;
  map.judged(a, other_level);
  using By = web::MapRow::ByDrill;
  EXPECT_EQ(
      map.rows_since(0).front().by_drill,
      (std::vector<By>{{"case1", 1, "blank", 1}, {"case1", 1, "one-sign", 30}, {"case1", 2, "one-sign", 1}}));
  EXPECT_TRUE(map.answers("n:さくら", "signs-reversed").empty());
  EXPECT_TRUE(map.answers("n:nobody", "one-sign").empty());
  // The message names the problem as the record's CSV does.
  EXPECT_NE(web::map_answers_message("n:さくら", "one-sign", got).find("\"problem\":\"x²＋5x＋6\""),
            std::string::npos);
}

}  // namespace
