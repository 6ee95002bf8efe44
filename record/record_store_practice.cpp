// Answers a pupil gave on the practice page, away from the server, brought
// home later: written at once under the store's mutex, all of one upload
// in one transaction, each under the id the page gave it, so that an
// upload sent again adds nothing it already added.
#include "record/record_store.h"
#include "record/record_time.h"
#include "runtime/journal.h"
#include "runtime/messages.h"

namespace web {

using texts::Say;

namespace {

// A row of practice has no session; the unique index on practice_id makes
// a second copy of an answer nothing.
constexpr char kAddPractice[] =
    "INSERT INTO expansions (session, time, class, name, drill, level, question, pa, pb, pc, answer, correct,"
    " wrong_form, wrong_x2, wrong_x, wrong_constant, mistake, hint, pupil, practice_id)"
    " VALUES (NULL, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, '', ?17, ?18)"
    " ON CONFLICT (practice_id) DO NOTHING";

}  // namespace

std::optional<int> RecordStore::keep_practice(const ListedPupil& who,
                                              const std::vector<PracticeAnswer>& answers) {
  std::lock_guard<std::mutex> lock(mutex_);
  sql::Statement add(db_, kAddPractice);
  int rc = add.ok() ? SQLITE_OK : add.prepare_status();
  int added = 0;
  if (rc == SQLITE_OK) rc = sql::run(db_, "BEGIN");
  bool begun = rc == SQLITE_OK;
  for (const PracticeAnswer& p : answers) {
    if (rc != SQLITE_OK) break;
    const Judged& j = p.judged;
    add.bind(1, utc_text(j.unix_ms)).bind(2, who.class_code).bind(3, who.name).bind(4, j.drill);
    add.bind(5, std::int64_t{j.level}).bind(6, std::int64_t{j.question});
    add.bind(7, std::int64_t{j.pa}).bind(8, std::int64_t{j.pb}).bind(9, std::int64_t{j.pc});
    add.bind(10, j.answer).bind(11, std::int64_t{j.verdict.right});
    add.bind(12, std::int64_t{!j.verdict.right && j.verdict.every_mark_right()});
    add.bind(13, std::int64_t{j.wrong[0]})
        .bind(14, std::int64_t{j.wrong[1]})
        .bind(15, std::int64_t{j.wrong[2]});
    add.bind(16, j.mistake).bind(17, who.id).bind(18, p.id);
    int step = add.step();
    add.reset();
    if (step != SQLITE_DONE) {
      rc = step;
      break;
    }
    added += sqlite3_changes(db_);
  }
  if (rc == SQLITE_OK) rc = sql::run(db_, "COMMIT");
  if (rc == SQLITE_OK) return added;
  if (begun) sql::run(db_, "ROLLBACK");
  rt::write_line(
      stderr, rt::Priority::kError,
      rt::say(Say::kRecordCannotWrite, {rt::say(Say::kRecordPractice), path_, sqlite3_errstr(rc)}));
  return std::nullopt;
}

}  // namespace web
