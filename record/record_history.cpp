#include "record/record_history.h"

#include "record/record_sql.h"
#include "record/record_store.h"
#include "runtime/messages.h"
#include "texts/texts.h"

namespace web {

using texts::Say;

std::string pupil_key(const std::string& /*class_code*/, const std::string& name, std::int64_t listed,
                      int number) {
  // As the teacher's page numbers a pupil of the list.
  return listed ? std::to_string(number) + texts::kPageNumberAfter + " " + name : name;
}

history::History read_history(const RecordReader& record, const std::string& class_code, history::Span span) {
  // Times are UTC text whose order is time order: the range is two
  // comparisons the time index answers. Version 1 kept no mistake; versions
  // before 4 no class lists, whose pupils are named as the list names them now;
  // before 6 no answers from home.
  const bool lists = record.version() >= 4;
  const std::string text =
      std::string("SELECT e.time, ") + (lists ? "COALESCE(p.name, e.name)" : "e.name") +
      ", e.drill, e.level, e.correct, " + (record.version() >= 2 ? "e.mistake" : "NULL") + ", " +
      (lists ? "e.pupil, p.number, " : "NULL, NULL, ") +
      (record.version() >= 6 ? "e.practice_id IS NOT NULL" : "0") +
      (lists ? " FROM expansions e LEFT JOIN pupils p ON p.id = e.pupil" : " FROM expansions e") +
      " WHERE e.class = ?1 AND e.time >= ?2 AND e.time < ?3 ORDER BY e.time, e.id";
  sqlite3* db = record.connection();
  sql::Statement s(db, text.c_str());
  if (!s.ok()) throw RecordError(rt::say(Say::kCannotRead, {record.path(), sqlite3_errmsg(db)}));
  s.bind(1, class_code).bind(2, utc_text(span.from)).bind(3, utc_text(span.to));
  history::Builder built;
  history::Answer a;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    a.unix_ms = unix_ms_of(s.text(0)).value_or(0);
    a.pupil =
        pupil_key(class_code, s.text(1), s.is_null(6) ? 0 : s.integer(6), static_cast<int>(s.integer(7)));
    a.drill = s.text(2);
    a.level = static_cast<int>(s.integer(3));
    a.correct = s.integer(4) != 0;
    a.mistake = s.text(5);
    a.at_home = s.integer(8) != 0;
    built.add(a);
  }
  if (rc != SQLITE_DONE) throw RecordError(rt::say(Say::kCannotRead, {record.path(), sqlite3_errmsg(db)}));
  return built.take();
}

}  // namespace web
