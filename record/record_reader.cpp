/*
 * Hands the sessions and expansions kept in a record to a callback, row by row, without collecting
 * them. RecordReader chooses its source from the form of the target and forwards each call to it.
 * The SQLite source checks the file when it opens it and keeps the version of its tables, from
 * which the two query builders choose their SQL. Columns are read by position, so a SELECT list
 * and the loop that reads it must change together. A failure throws RecordError, even after some
 * rows have been handed over.
 */
#include "record/record_reader.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "record/postgres_connection.h"
#include "record/record_database.h"
#include "record/record_schema.h"
#include "record/record_sql.h"
#include "runtime/messages.h"

namespace web {

using texts::Say;

namespace {

// The class lists came with version 5.
constexpr int kListsVersion = 5;

}  // namespace

std::string expansions_query(int version) {
  // Version 1 kept no mistake, version 2 no hint: their rows read NULL
  // there; versions before 5 kept no class lists. A pupil of a list is
  // named as the list names them now. The text is made of constants only;
  // the values are parameters (CAST: PostgreSQL is told they are text).
  const bool lists = version >= kListsVersion;
  // Columns 0 to 18 keep their places in every version: a version 2 record gives e.mistake at 15
  // and NULL at 16, 17 and 18. The LEFT JOIN keeps rows without a listed pupil, and COALESCE then
  // falls back to the name kept in the row. A parameter left NULL switches its condition off. The
  // time range takes in ?1 and leaves out ?2, so adjoining days share no row; the id settles the
  // order of equal times.
  return std::string("SELECT e.time, e.class, ") + (lists ? "COALESCE(p.name, e.name)" : "e.name") +
         ", e.drill, e.level, e.question, e.pa, e.pb, e.pc, e.answer, e.correct, e.wrong_form,"
         " e.wrong_x2, e.wrong_x, e.wrong_constant, " +
         (version >= 2 ? "e.mistake" : "NULL") + ", " + (version >= 3 ? "e.hint" : "NULL") + ", " +
         (lists ? "e.pupil, p.number" : "NULL, NULL") + " FROM expansions e" +
         (lists ? " LEFT JOIN pupils p ON p.id = e.pupil" : "") +
         " WHERE (CAST(?1 AS TEXT) IS NULL OR e.time >= ?1) AND (CAST(?2 AS TEXT) IS NULL OR e.time < ?2)"
         " AND (CAST(?3 AS TEXT) IS NULL OR e.class = ?3)"
         " ORDER BY e.time, e.id";
}

std::string sessions_query(int version) {
  // Both texts give six columns in the same order, so sessions() reads either one alike.
  return version >= kListsVersion
             ? "SELECT s.class, COALESCE(p.name, s.name), s.started, s.ended, s.pupil, p.number"
               " FROM sessions s LEFT JOIN pupils p ON p.id = s.pupil ORDER BY s.started, s.id"
             : "SELECT class, name, started, ended, NULL, NULL FROM sessions ORDER BY started, id";
}

namespace {

class SqliteSource : public RecordReader::Source {
 public:
  explicit SqliteSource(const std::string& path);
  ~SqliteSource() override;
  // The destructor closes db_, so a copy would close the same connection twice.
  SqliteSource(const SqliteSource&) = delete;
  SqliteSource& operator=(const SqliteSource&) = delete;
  void expansions(const std::optional<Day>& day, const std::optional<std::string>& class_code,
                  const std::function<void(const RecordedExpansion&)>& each) const override;
  void sessions(const std::function<void(const RecordedSession&)>& each) const override;
  void query(const std::string& sql, const std::vector<std::string>& params,
             const std::function<void(const RecordReader::Row&)>& each) const override;
  int version() const override { return version_; }
  const std::string& name() const override { return path_; }

 private:
  std::string path_;
  // Null until the file is opened; sqlite3_close accepts null, so refuse may run before that.
  sqlite3* db_ = nullptr;
  int version_ = 0;  // of the file's tables: an earlier one is read as it is
};

SqliteSource::SqliteSource(const std::string& path) : path_(path) {
  // A constructor that throws gets no destructor call, so the connection is closed here. The
  // message is built before the call, while db_ can still supply its error text.
  auto refuse = [&](const std::string& why) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw RecordError(why);
  };
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) refuse(rt::say(Say::kCannotOpen, {path_, std::strerror(errno)}));
  if (S_ISDIR(st.st_mode)) refuse(rt::say(Say::kCannotOpen, {path_, std::strerror(EISDIR)}));
  // stat follows links, so a link to a regular file passes, while a pipe or a device is turned
  // away before SQLite opens it.
  if (!S_ISREG(st.st_mode)) refuse(rt::say(Say::kNotARegularFile, {path_}));
  // Without SQLITE_OPEN_CREATE a missing file is not made. NOMUTEX leaves out SQLite's own locking
  // of the connection, so two threads must not use one reader at the same time.
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  // A failed open usually still leaves a handle, which holds the message and has to be closed; it
  // is null when SQLite could not allocate one.
  if (rc != SQLITE_OK)
    refuse(rt::say(Say::kCannotOpen, {path_, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)}));
  // Waits up to a second for another program's lock; set before inspect, which makes the first
  // read.
  sqlite3_busy_timeout(db_, 1000);
  records::Inspection holds = records::inspect(db_);
  if (holds.holds != records::Holds::kRecord && holds.holds != records::Holds::kOlderVersion)
    refuse(records::refusal(path_, holds));
  // inspect fills in its version for an older record but leaves it 0 for a current one, hence the
  // constant.
  version_ = holds.holds == records::Holds::kRecord ? records::kSchemaVersion : holds.version;
}

SqliteSource::~SqliteSource() { sqlite3_close(db_); }

void SqliteSource::expansions(const std::optional<Day>& day, const std::optional<std::string>& class_code,
                              const std::function<void(const RecordedExpansion&)>& each) const {
  const std::string text = expansions_query(version_);
  sql::Statement s(db_, text.c_str());
  if (!s.ok()) throw RecordError(rt::say(Say::kCannotRead, {path_, sqlite3_errmsg(db_)}));
  // An unbound parameter is NULL, which the query takes as no limit; the times are bound as text
  // because the column is compared as text.
  if (day) s.bind(1, utc_text(day->from)).bind(2, utc_text(day->to));
  if (class_code) s.bind(3, *class_code);
  int rc;
  // The callback runs while the statement is open; if it throws, the destructor of `s` still
  // finalizes the statement.
  while ((rc = s.step()) == SQLITE_ROW) {
    RecordedExpansion e;
    // A time that cannot be parsed becomes 0, and the row is still handed over.
    e.unix_ms = unix_ms_of(s.text(0)).value_or(0);
    e.class_code = s.text(1);
    e.name = s.text(2);
    e.drill = s.text(3);
    e.level = static_cast<int>(s.integer(4));
    e.question = static_cast<int>(s.integer(5));
    e.pa = static_cast<int>(s.integer(6));
    e.pb = static_cast<int>(s.integer(7));
    e.pc = static_cast<int>(s.integer(8));
    e.answer = s.text(9);
    e.correct = s.integer(10) != 0;
    e.wrong_form = s.integer(11) != 0;
    e.wrong = {s.integer(12) != 0, s.integer(13) != 0, s.integer(14) != 0};
    // NULL reads as "", so a row from before mistakes were kept looks the same as one with none.
    e.mistake = s.text(15);
    e.hint = s.text(16);
    e.listed = s.is_null(17) ? 0 : s.integer(17);
    // SQLite reads NULL as the integer 0, which gives 0 for a row without a listed pupil.
    e.number = static_cast<int>(s.integer(18));
    each(e);
  }
  // The loop ends on any result but a row; only SQLITE_DONE means that all rows were read.
  if (rc != SQLITE_DONE) throw RecordError(rt::say(Say::kCannotRead, {path_, sqlite3_errmsg(db_)}));
}

void SqliteSource::sessions(const std::function<void(const RecordedSession&)>& each) const {
  sql::Statement s(db_, sessions_query(version_).c_str());
  if (!s.ok()) throw RecordError(rt::say(Say::kCannotRead, {path_, sqlite3_errmsg(db_)}));
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    RecordedSession r;
    r.class_code = s.text(0);
    r.name = s.text(1);
    r.started = unix_ms_of(s.text(2)).value_or(0);
    // Stays empty for a session with no end kept, and also for an end that cannot be parsed.
    if (!s.is_null(3)) r.ended = unix_ms_of(s.text(3));
    r.listed = s.is_null(4) ? 0 : s.integer(4);
    r.number = static_cast<int>(s.integer(5));
    each(r);
  }
  if (rc != SQLITE_DONE) throw RecordError(rt::say(Say::kCannotRead, {path_, sqlite3_errmsg(db_)}));
}

// A view of the row its statement stands on. query() passes the same object for each row, so a
// callback must copy what it needs before it returns.
class SqliteRow : public RecordReader::Row {
 public:
  explicit SqliteRow(const sql::Statement& s) : s_(s) {}
  std::string text(int column) const override { return s_.text(column); }
  std::int64_t integer(int column) const override { return s_.integer(column); }

 private:
  const sql::Statement& s_;
};

void SqliteSource::query(const std::string& text, const std::vector<std::string>& params,
                         const std::function<void(const RecordReader::Row&)>& each) const {
  sql::Statement s(db_, text.c_str());
  if (!s.ok()) throw RecordError(rt::say(Say::kCannotRead, {path_, sqlite3_errmsg(db_)}));
  // SQLite counts parameters from 1: params[0] goes to ?1.
  for (std::size_t i = 0; i < params.size(); ++i) s.bind(static_cast<int>(i + 1), params[i]);
  int rc;
  SqliteRow row(s);
  while ((rc = s.step()) == SQLITE_ROW) each(row);
  if (rc != SQLITE_DONE) throw RecordError(rt::say(Say::kCannotRead, {path_, sqlite3_errmsg(db_)}));
}

}  // namespace

RecordReader::RecordReader(const std::string& target) {
  if (pg::is_postgres(target))
    source_ = postgres_source(target);
  else
    source_ = std::make_unique<SqliteSource>(target);
}

RecordReader::~RecordReader() = default;

void RecordReader::expansions(const std::optional<Day>& day, const std::optional<std::string>& class_code,
                              const std::function<void(const RecordedExpansion&)>& each) const {
  source_->expansions(day, class_code, each);
}

void RecordReader::sessions(const std::function<void(const RecordedSession&)>& each) const {
  source_->sessions(each);
}

void RecordReader::query(const std::string& sql, const std::vector<std::string>& params,
                         const std::function<void(const Row&)>& each) const {
  source_->query(sql, params, each);
}

int RecordReader::version() const { return source_->version(); }

const std::string& RecordReader::path() const { return source_->name(); }

}  // namespace web
