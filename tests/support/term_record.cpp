/*
 * Creates the record's tables and fills them in one transaction, day by day from the oldest and
 * pupil by pupil within a day. For each pupil's day it first draws the times and drills of all
 * answers, then writes the session row, whose start and end come from them, and then one expansion
 * row per answer pointing at that session. All choices come from one seeded generator, so adding,
 * dropping or moving a draw changes the rows after it.
 */
#include "tests/support/term_record.h"

#include <sqlite3.h>

#include <ctime>
#include <random>
#include <stdexcept>
#include <vector>

#include "forms/catalogue.h"
#include "record/record_schema.h"
#include "record/record_time.h"

namespace termrecord {

namespace {

void check(int rc, sqlite3* db) {
  // Both a finished insert (SQLITE_DONE) and a plain SQLITE_OK are successes, so one check serves
  // exec, prepare and step.
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

// 09:00 local time on the day `back` days before the day of `ms`.
std::int64_t nine_oclock(std::int64_t ms, int back) {
  std::time_t s = static_cast<std::time_t>(ms / 1000);
  std::tm t{};
  localtime_r(&s, &t);
  // May go to zero or below; mktime carries it into the month before.
  t.tm_mday -= back;
  t.tm_hour = 9;
  t.tm_min = t.tm_sec = 0;
  // Lets mktime work out whether summer time holds on that day, which may differ from the day of
  // `ms`.
  t.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&t)) * 1000;
}

}  // namespace

std::int64_t write(const std::string& path, const Term& term) {
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db);
  check(sqlite3_exec(db, web::records::sqlite_create_tables().c_str(), nullptr, nullptr, nullptr), db);
  // Without a transaction around them, each insert would be committed on its own, far slower for
  // this many rows.
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  sqlite3_stmt *session = nullptr, *expansion = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO sessions (class, name, started, ended) VALUES (?1, ?2, ?3, ?4)",
                           -1, &session, nullptr),
        db);
  check(sqlite3_prepare_v2(
            db,
            "INSERT INTO expansions (session, time, class, name, drill, level, question, pa, pb,"
            " pc, answer, correct, wrong_form, wrong_x2, wrong_x, wrong_constant, mistake)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, 5, 6, '(x＋2)(x＋3)', ?8, 0, 0, 0, ?9, ?10)",
            -1, &expansion, nullptr),
        db);
  std::mt19937 random(term.seed);
  // A plain remainder, as the standard distributions may give other numbers with another library.
  // `n` must be above zero.
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<const forms::DrillEntry*> drills;
  for (const forms::DrillEntry& d : forms::program_drills()) drills.push_back(&d);
  std::int64_t written = 0;
  auto text = [](sqlite3_stmt* s, int i, const std::string& v) {
    // SQLITE_TRANSIENT has SQLite copy the text: several callers pass a temporary that is gone
    // before the step.
    sqlite3_bind_text(s, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  };
  for (int back = term.days - 1; back >= 0; --back) {
    const std::int64_t nine = nine_oclock(term.last_day_ms, back);
    // Runs from 1/days on the first day to 1.0 on the last.
    const double progress = 1.0 - static_cast<double>(back) / term.days;
    for (int p = 0; p < term.pupils; ++p) {
      const std::string name = "生徒" + std::to_string(p + 1);
      // Some pupils skip some days.
      if (below(10) == 0) continue;
      std::int64_t at = nine + below(600) * 1000;
      // With 93 a day this is 46 plus 0 to 93. From 2 a day up it is at least 1, which front() and
      // back() below need.
      const int count = term.answers_per_day / 2 + below(term.answers_per_day + 1);
      std::vector<std::pair<std::int64_t, int>> answers;  // time, drill
      int drill = below(static_cast<int>(drills.size()));
      for (int i = 0; i < count; ++i) {
        if (below(15) == 0) drill = below(static_cast<int>(drills.size()));
        answers.push_back({at, drill});
        // Mostly a problem's time, now and then a pause.
        at += (below(8) == 0 ? 200 + below(400) : 5 + below(60)) * 1000;
      }
      // A statement that has been stepped takes new bindings only after a reset.
      sqlite3_reset(session);
      text(session, 1, term.class_code);
      text(session, 2, name);
      text(session, 3, web::utc_text(answers.front().first - 5000));
      text(session, 4, web::utc_text(answers.back().first + 5000));
      check(sqlite3_step(session), db);
      // Read before the expansions go in, since each of those inserts changes the last row id.
      const std::int64_t row = sqlite3_last_insert_rowid(db);
      int question = 0;
      for (const auto& [when, d] : answers) {
        const forms::DrillEntry& entry = *drills[static_cast<std::size_t>(d)];
        const int levels = entry.form() == std::string_view("case3") ? 2 : 3;
        // Halfway through the term with 3 levels, 1.5 plus 0 or 1 gives level 2 or 3. The
        // remainder wraps high values round, so on the last day 3 or 4 gives level 1 or 2.
        const int level = 1 + std::min(levels - 1, static_cast<int>(progress * levels + below(2)) % levels);
        // A percentage: halfway, at level 2, the pupil with p = 3 has 40 + 25 - 10 + 3 = 58.
        const bool right = below(100) < 40 + static_cast<int>(50 * progress) - 10 * (level - 1) + p % 10;
        std::string mistake;
        if (!right) {
          drill::PatternTable table = forms::mistakes_of(entry.form());
          // Draws from the first 2 to 4 patterns, depending on the pupil, so that each has
          // recurring mistakes; the min keeps a shorter table in range.
          mistake = table.empty() ? "other"
                                  : std::string(table[static_cast<std::size_t>(below(std::min<int>(
                                                          static_cast<int>(table.size()), 2 + p % 3)))]
                                                    .id);
        }
        sqlite3_reset(expansion);
        sqlite3_bind_int64(expansion, 1, row);
        text(expansion, 2, web::utc_text(when));
        text(expansion, 3, term.class_code);
        text(expansion, 4, name);
        text(expansion, 5, entry.form());
        sqlite3_bind_int(expansion, 6, level);
        sqlite3_bind_int(expansion, 7, ++question);
        sqlite3_bind_int(expansion, 8, right ? 1 : 0);
        // Fills wrong_constant, the one part marked wrong here; the other wrong_ columns are a
        // fixed 0.
        sqlite3_bind_int(expansion, 9, right ? 0 : 1);
        text(expansion, 10, mistake);
        check(sqlite3_step(expansion), db);
        ++written;
      }
    }
  }
  // Statements go before the connection, as sqlite3_close refuses while one is left.
  sqlite3_finalize(session);
  sqlite3_finalize(expansion);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
  return written;
}

}  // namespace termrecord
