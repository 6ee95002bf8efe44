// The class lists and their join codes: codes as a pupil types them, the
// list as the teacher changes it (a number already on it is renamed, a
// renewed code joins nobody), and a list kept in the record lasting from
// one server's run to the next.
#include "teacher/class_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "record/record_store.h"
#include "session/pupil_events.h"
#include "teacher/join_code.h"
#include "tests/support/commands.h"

namespace {

using web::ClassLists;

TEST(JoinCode, IsShortRandomAndReadAsAPupilTypesIt) {
  std::set<std::string> seen;
  std::set<char> used;
  for (int i = 0; i < 2000; ++i) {
    std::string code = web::new_join_code();
    ASSERT_EQ(code.size(), web::kJoinCodeLength);
    for (char c : code) {
      ASSERT_NE(std::string(web::kJoinCodeAlphabet).find(c), std::string::npos) << code;
      used.insert(c);
    }
    seen.insert(code);
  }
  EXPECT_EQ(seen.size(), 2000u);                              // 39 bits: no two alike in a few thousand
  EXPECT_EQ(used.size(), sizeof web::kJoinCodeAlphabet - 1);  // every character comes up
  EXPECT_EQ(web::shown_join_code("abcdefgh"), "abcd-efgh");
  struct Typed {
    const char* typed;
    const char* kept;
  };
  for (const Typed& t : std::initializer_list<Typed>{
           {"abcd-efgh", "abcdefgh"},
           {"ABCD EFGH", "abcdefgh"},
           {"ａｂｃｄ－ｅｆｇｈ", "abcdefgh"},  // full width, as an input method types it
           {" abcd\u3000efgh ", "abcdefgh"},
           {"abcd-efg", ""},    // too short
           {"abcd-efghj", ""},  // too long
           {"abcd-efg0", ""},   // 0 is not among the characters (nor o, 1, l, i)
           {"abcd-efgあ", ""},
           {"", ""}}) {
    EXPECT_EQ(web::typed_join_code(t.typed), t.kept) << t.typed;
  }
  EXPECT_TRUE(web::join_codes_match("abcdefgh", "abcdefgh"));
  EXPECT_FALSE(web::join_codes_match("abcdefgh", "abcdefgj"));
  EXPECT_FALSE(web::join_codes_match("abcdefgh", "abcdefg"));
}

TEST(ClassLists, ThePupilsCodeJoinsThemUntilTheTeacherRenewsIt) {
  ClassLists lists;
  ASSERT_EQ(lists.put("1-A", {{2, "佐藤 花子"}, {1, "山田 太郎"}}), ClassLists::Done::kDone);
  ASSERT_EQ(lists.put("2-B", {{1, "鈴木"}}), ClassLists::Done::kDone);
  std::vector<web::ListedPupil> a = lists.pupils("1-A");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].number, 1);  // by number
  EXPECT_EQ(a[0].name, "山田 太郎");
  EXPECT_NE(a[0].code, a[1].code);
  EXPECT_NE(a[0].id, a[1].id);

  // The code as the card shows it, and as a pupil may type it.
  auto joined = lists.joining("1-A", web::shown_join_code(a[1].code));
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->id, a[1].id);
  std::string upper = a[1].code;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(lists.joining("1-A", upper));
  // Another class's code, or none, joins nobody here.
  EXPECT_FALSE(lists.joining("2-B", a[1].code));
  EXPECT_FALSE(lists.joining("1-A", ""));

  // A number already on the list takes the new name and keeps its code.
  ASSERT_EQ(lists.put("1-A", {{1, "山田 太朗"}, {3, "田中"}}), ClassLists::Done::kDone);
  a = lists.pupils("1-A");
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].name, "山田 太朗");
  EXPECT_EQ(lists.joining("1-A", a[0].code)->name, "山田 太朗");

  // A lost card: the new code joins, the old one no more.
  const std::string old = a[1].code;
  ASSERT_EQ(lists.renew("1-A", a[1].id), ClassLists::Done::kDone);
  EXPECT_FALSE(lists.joining("1-A", old));
  EXPECT_EQ(lists.joining("1-A", lists.pupils("1-A")[1].code)->id, a[1].id);

  // Off the list: the code joins nobody.
  ASSERT_EQ(lists.remove("1-A", a[2].id), ClassLists::Done::kDone);
  EXPECT_FALSE(lists.joining("1-A", a[2].code));
  EXPECT_EQ(lists.pupils("1-A").size(), 2u);

  // Rows the list does not take leave it as it was, whole.
  for (const std::vector<ClassLists::Row>& rows :
       {std::vector<ClassLists::Row>{{4, "木村"}, {0, "番号なし"}},
        {{4, "木村"}, {10000, "大きすぎ"}},
        {{4, ""}},
        {{4, "\u202Eあ"}},
        {{4, "名前がとても長くて二十文字を超えてしまう生徒の名前"}}}) {
    EXPECT_EQ(lists.put("1-A", rows), ClassLists::Done::kRefused);
    EXPECT_EQ(lists.pupils("1-A").size(), 2u);
  }
  EXPECT_EQ(lists.renew("2-B", a[0].id), ClassLists::Done::kRefused);  // not of that class

  EXPECT_FALSE(lists.list_only("1-A"));
  ASSERT_EQ(lists.set_list_only("1-A", true), ClassLists::Done::kDone);
  EXPECT_TRUE(lists.list_only("1-A"));
  EXPECT_FALSE(lists.list_only("2-B"));
}

TEST(ClassLists, KeptInTheRecordTheyLastFromOneRunToTheNext) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  std::vector<web::ListedPupil> before;
  {
    web::RecordStore record(file);
    ClassLists lists(&record);
    ASSERT_EQ(lists.put("1-A", {{1, "山田"}, {2, "佐藤"}, {3, "田中"}}), ClassLists::Done::kDone);
    ASSERT_EQ(lists.renew("1-A", lists.pupils("1-A")[1].id), ClassLists::Done::kDone);
    ASSERT_EQ(lists.remove("1-A", lists.pupils("1-A")[2].id), ClassLists::Done::kDone);
    ASSERT_EQ(lists.put("1-A", {{1, "山田 太郎"}}), ClassLists::Done::kDone);
    ASSERT_EQ(lists.set_list_only("1-A", true), ClassLists::Done::kDone);
    before = lists.pupils("1-A");
  }
  web::RecordStore record(file);
  ClassLists lists(&record);
  EXPECT_EQ(lists.pupils("1-A"), before);
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(before[0].name, "山田 太郎");
  EXPECT_TRUE(lists.list_only("1-A"));
  EXPECT_EQ(lists.joining("1-A", before[1].code)->id, before[1].id);
  // New pupils get ids of their own after those kept.
  ASSERT_EQ(lists.put("1-A", {{4, "木村"}}), ClassLists::Done::kDone);
  EXPECT_GT(lists.pupils("1-A").back().id, before[1].id);
}

// What a view of the class keys a pupil on: the list's pupil on every
// device, whatever name the page gave; a pupil by name by class and name as
// shown.
TEST(PupilIdentity, IsTheListsPupilWhenThereIsOneElseTheClassAndName) {
  web::Pupil school{1, "1-A", "山田 太郎", 7, 3}, home{2, "1-A", "やまだ", 7, 3},
      other{3, "1-A", "山田 太郎", 8, 4};
  EXPECT_EQ(web::pupil_identity(school), web::pupil_identity(home));
  EXPECT_NE(web::pupil_identity(school), web::pupil_identity(other));
  web::Pupil named{4, "1-A", "山田 太郎"}, again{5, "1-A", "山田 太郎\uFE0F"},
      elsewhere{6, "1-B", "山田 太郎"};
  EXPECT_EQ(web::pupil_identity(named), web::pupil_identity(again));
  EXPECT_NE(web::pupil_identity(named), web::pupil_identity(elsewhere));
  EXPECT_NE(web::pupil_identity(named), web::pupil_identity(school));
}

}  // namespace
