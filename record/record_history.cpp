#include "record/record_history.h"

#include "record/record_sql.h"
#include "record/record_store.h"
#include "runtime/messages.h"

namespace web {

using texts::Say;

std::string pupil_key(const std::string& /*class_code*/, const std::string& name) { return name; }

history::History read_history(const RecordReader& record, const std::string& class_code, history::Span span) {
  // Times are UTC text whose order is time order: the range is two
  // comparisons the time index answers. Version 1 kept no mistake.
  const std::string text = std::string("SELECT time, name, drill, level, correct, ") +
                           (record.version() >= 2 ? "mistake" : "NULL") +
                           " FROM expansions WHERE class = ?1 AND time >= ?2 AND time < ?3 ORDER BY time, id";
  sqlite3* db = record.connection();
  sql::Statement s(db, text.c_str());
  if (!s.ok()) throw RecordError(rt::say(Say::kCannotRead, {record.path(), sqlite3_errmsg(db)}));
  s.bind(1, class_code).bind(2, utc_text(span.from)).bind(3, utc_text(span.to));
  history::Builder built;
  history::Answer a;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    a.unix_ms = unix_ms_of(s.text(0)).value_or(0);
    a.pupil = pupil_key(class_code, s.text(1));
    a.drill = s.text(2);
    a.level = static_cast<int>(s.integer(3));
    a.correct = s.integer(4) != 0;
    a.mistake = s.text(5);
    built.add(a);
  }
  if (rc != SQLITE_DONE) throw RecordError(rt::say(Say::kCannotRead, {record.path(), sqlite3_errmsg(db)}));
  return built.take();
}

}  // namespace web
