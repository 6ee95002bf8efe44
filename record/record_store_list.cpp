// The class lists' part of the record: the tables `pupils` and `classes`
// (record_schema.cpp). Rare writes, each the teacher's: run at once under
// the store's mutex, beside the answers, never waiting behind them.
#include <cstdio>

#include "record/record_store.h"
#include "runtime/journal.h"
#include "runtime/messages.h"

namespace web {

using texts::Say;

bool RecordStore::list_write(sql::Statement& s) {
  int rc = s.ok() ? s.step() : s.prepare_status();
  if (rc == SQLITE_DONE) return true;
  rt::write_line(
      stderr, rt::Priority::kError,
      rt::say(Say::kRecordCannotWrite, {rt::say(Say::kRecordClassList), path_, sqlite3_errstr(rc)}));
  return false;
}

std::vector<ListedPupil> RecordStore::listed_pupils() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ListedPupil> out;
  sql::Statement s(
      db_, "SELECT id, class, number, name, code FROM pupils WHERE removed = 0 ORDER BY class, number, id");
  while (s.ok() && s.step() == SQLITE_ROW)
    out.push_back(ListedPupil{s.integer(0), s.text(1), static_cast<int>(s.integer(2)), s.text(3), s.text(4)});
  return out;
}

std::vector<std::string> RecordStore::list_only_classes() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  sql::Statement s(db_, "SELECT class FROM classes WHERE list_only = 1 ORDER BY class");
  while (s.ok() && s.step() == SQLITE_ROW) out.push_back(s.text(0));
  return out;
}

std::optional<std::int64_t> RecordStore::add_listed(const ListedPupil& p) {
  std::lock_guard<std::mutex> lock(mutex_);
  sql::Statement s(db_, "INSERT INTO pupils (class, number, name, code) VALUES (?1, ?2, ?3, ?4)");
  s.bind(1, p.class_code).bind(2, std::int64_t{p.number}).bind(3, p.name).bind(4, p.code);
  if (!list_write(s)) return std::nullopt;
  return sqlite3_last_insert_rowid(db_);
}

bool RecordStore::change_listed(const ListedPupil& p) {
  std::lock_guard<std::mutex> lock(mutex_);
  sql::Statement s(db_, "UPDATE pupils SET number = ?1, name = ?2, code = ?3 WHERE id = ?4");
  s.bind(1, std::int64_t{p.number}).bind(2, p.name).bind(3, p.code).bind(4, p.id);
  return list_write(s);
}

bool RecordStore::remove_listed(std::int64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  sql::Statement s(db_, "UPDATE pupils SET removed = 1 WHERE id = ?1");
  s.bind(1, id);
  return list_write(s);
}

bool RecordStore::set_list_only(const std::string& class_code, bool list_only) {
  std::lock_guard<std::mutex> lock(mutex_);
  sql::Statement s(db_,
                   "INSERT INTO classes (class, list_only) VALUES (?1, ?2)"
                   " ON CONFLICT (class) DO UPDATE SET list_only = excluded.list_only");
  s.bind(1, class_code).bind(2, std::int64_t{list_only});
  return list_write(s);
}

}  // namespace web
