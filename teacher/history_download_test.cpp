// What a request for the class's history gets: the key first, then the
// record, then the days asked for.
#include "teacher/history_download.h"

#include <gtest/gtest.h>

namespace {

// Each case is one request; the fake writer notes the days it was given, which shows whether the
// request got as far as the writer.
TEST(HistoryDownload, TheKeyTheRecordAndTheDaysDecide) {
  const web::TeacherKey key = web::new_teacher_key();
  const std::string bearer = "Bearer " + key.hex();
  int asked = 0;
  // Class code "broken" plays a record that cannot be read; any other code gives an empty JSON
  // object.
  const web::HistoryWriter write = [&](const std::string& code, int days) -> std::optional<std::string> {
    asked = days;
    return code == "broken" ? std::nullopt : std::optional<std::string>("{}");
  };
  using R = web::HistoryRefusal;
  struct Case {
    const char* what;
    std::string authorization, query, class_code;
    bool with_record;
    R refusal;
    int days;  // asked of the writer, when it is
  } cases[] = {
      {"no key", "", "", "3-1", true, R::NoKey, 0},
      {"a wrong key", "Bearer " + web::new_teacher_key().hex(), "", "3-1", true, R::NoKey, 0},
      {"the key in another scheme", "Basic " + key.hex(), "", "3-1", true, R::NoKey, 0},
      {"no record", bearer, "", "3-1", false, R::NoRecord, 0},
      {"a term by default", bearer, "", "3-1", true, R::None, web::kHistoryDays},
      {"the scheme in any case", "bEARER  " + key.hex(), "days=7", "3-1", true, R::None, 7},
      {"one day", bearer, "days=1", "", true, R::None, 1},
      {"a year and a day", bearer, "days=366", "3-1", true, R::None, 366},
      {"no day", bearer, "days=0", "3-1", true, R::BadDays, 0},
      {"too many", bearer, "days=367", "3-1", true, R::BadDays, 0},
      {"not a number", bearer, "days=7x", "3-1", true, R::BadDays, 0},
      {"negative", bearer, "days=-7", "3-1", true, R::BadDays, 0},
      {"another parameter", bearer, "scope=all", "3-1", true, R::BadDays, 0},
      {"a record that cannot be read", bearer, "days=7", "broken", true, R::Unreadable, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, or the days noted by an earlier one would show in a case refused
    // before the writer.
    asked = 0;
    // nullptr becomes an empty HistoryWriter, which history_download takes as no record.
    web::HistoryDownload got =
        web::history_download(c.authorization, c.query, c.class_code, key, c.with_record ? write : nullptr);
    EXPECT_EQ(got.refusal, c.refusal);
    // Stays 0 when the refusal comes before the writer; the unreadable record expects 7, since
    // there the writer ran and gave nothing.
    EXPECT_EQ(asked, c.days);
    EXPECT_EQ(got.json, c.refusal == R::None ? "{}" : "");
  }
}

}  // namespace
