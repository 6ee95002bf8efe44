// The reader of a record kept in PostgreSQL: a connection of its own, the
// rows coming one at a time (a term's answers are not held in memory twice).
#include <cctype>
#include <string>
#include <vector>

#include "record/postgres_connection.h"
#include "record/postgres_database.h"
#include "record/record_database.h"
#include "record/record_reader.h"
#include "record/record_schema.h"
#include "runtime/messages.h"

namespace web {

using texts::Say;

namespace {

// Opens a PostgreSQL record, checks its schema version and turns its rows into the reader's own
// structures. The constructor comes first: it settles version_, from which expansions() and
// sessions() get their SQL. Both run it through rows(), which hands each result to a callback that
// fills one structure; query() has the same loop for a caller's SQL and wraps each result in a
// PostgresRow. SQL numbered with ?1 passes through dollar_parameters() first. All reads share one
// connection, and a failure reaches the caller as RecordError.
std::string dollar_parameters(const std::string& sql);

class PostgresSource : public RecordReader::Source {
 public:
  explicit PostgresSource(const std::string& target);
  void expansions(const std::optional<Day>& day, const std::optional<std::string>& class_code,
                  const std::function<void(const RecordedExpansion&)>& each) const override;
  void sessions(const std::function<void(const RecordedSession&)>& each) const override;
  void query(const std::string& sql, const std::vector<std::string>& params,
             const std::function<void(const RecordReader::Row&)>& each) const override;
  int version() const override { return version_; }
  const std::string& name() const override { return name_; }

 private:
  // Every row of `sql`; throws RecordError when reading fails.
  void rows(const char* sql, std::initializer_list<pg::Param> params,
            const std::function<void(const pg::Result&)>& each) const;

  std::string name_;
  // Mutable because the const reading methods send and fetch on it.
  mutable pg::Connection conn_;
  // Once constructed, from 1 to records::kSchemaVersion.
  int version_ = 0;
};

PostgresSource::PostgresSource(const std::string& target) : name_(postgres_name(target)), conn_(target) {
  // Tested before ok(), so that an unreadable string gets its own message, without a name or the
  // connection's error.
  if (!pg::shown_name(target)) throw RecordError(rt::say(Say::kRecordConnectionStringUnreadable));
  if (!conn_.ok()) throw RecordError(rt::say(Say::kRecordUnreachable, {name_, conn_.error()}));
  // to_regclass gives NULL for a missing table where a plain SELECT would fail, so a database
  // without the table is told as empty, not as unreadable.
  pg::Result r = conn_.exec("SELECT to_regclass('solnika_schema') IS NOT NULL");
  if (!r.ok() || r.rows() != 1) throw RecordError(rt::say(Say::kCannotRead, {name_, conn_.why(r)}));
  if (r.text(0, 0) != "t") throw RecordError(rt::say(Say::kRecordEmpty, {name_}));
  r = conn_.exec("SELECT version FROM solnika_schema");
  if (!r.ok()) throw RecordError(rt::say(Say::kCannotRead, {name_, conn_.why(r)}));
  if (r.rows() != 1) throw RecordError(rt::say(Say::kRecordPostgresOtherTables, {name_}));
  version_ = std::stoi(r.text(0, 0));
  if (version_ == 0) throw RecordError(rt::say(Say::kRecordEmpty, {name_}));
  // An older record is read as it stands, by the queries for its version. With kSchemaVersion 6,
  // versions 1 to 6 pass and 7 is refused.
  if (version_ < 0 || version_ > records::kSchemaVersion)
    throw RecordError(rt::say(Say::kRecordOtherVersion,
                              {name_, std::to_string(version_), std::to_string(records::kSchemaVersion)}));
}

void PostgresSource::rows(const char* sql, std::initializer_list<pg::Param> params,
                          const std::function<void(const pg::Result&)>& each) const {
  if (!conn_.send(sql, params)) throw RecordError(rt::say(Say::kCannotRead, {name_, conn_.error()}));
  while (true) {
    pg::Result r = conn_.next_row();
    // Tested before the row count, as a read can fail midway: each may already have had some rows
    // when this throws.
    if (!r.ok()) throw RecordError(rt::say(Say::kCannotRead, {name_, conn_.why(r)}));
    if (r.rows() == 0) return;
    each(r);
  }
}

void PostgresSource::expansions(const std::optional<Day>& day, const std::optional<std::string>& class_code,
                                const std::function<void(const RecordedExpansion&)>& each) const {
  const std::string sql = dollar_parameters(expansions_query(version_));
  // All three are sent on every call, in this order; one whose filter is absent stays as
  // default-made.
  pg::Param from, to, code;
  if (day) {
    from = utc_text(day->from);
    to = utc_text(day->to);
  }
  if (class_code) code = *class_code;
  auto integer = [](const pg::Result& r, int c) { return std::stoi(r.text(0, c)); };
  rows(sql.c_str(), {from, to, code}, [&](const pg::Result& r) {
    RecordedExpansion e;
    // A time that cannot be parsed becomes 0, and the row is still passed on.
    e.unix_ms = unix_ms_of(r.text(0, 0)).value_or(0);
    e.class_code = r.text(0, 1);
    e.name = r.text(0, 2);
    e.drill = r.text(0, 3);
    e.level = integer(r, 4);
    e.question = integer(r, 5);
    e.pa = integer(r, 6);
    e.pb = integer(r, 7);
    e.pc = integer(r, 8);
    e.answer = r.text(0, 9);
    e.correct = integer(r, 10) != 0;
    e.wrong_form = integer(r, 11) != 0;
    e.wrong = {integer(r, 12) != 0, integer(r, 13) != 0, integer(r, 14) != 0};
    e.mistake = r.text(0, 15);
    e.hint = r.text(0, 16);
    // NULL becomes 0, for an answer tied to no listed pupil; std::stoll would throw on text
    // without a number.
    e.listed = r.is_null(0, 17) ? 0 : std::stoll(r.text(0, 17));
    e.number = r.is_null(0, 18) ? 0 : integer(r, 18);
    each(e);
  });
}

void PostgresSource::sessions(const std::function<void(const RecordedSession&)>& each) const {
  // The temporary string lives until rows() returns, so its c_str() holds for the whole read.
  rows(dollar_parameters(sessions_query(version_)).c_str(), {}, [&](const pg::Result& r) {
    RecordedSession s;
    s.class_code = r.text(0, 0);
    s.name = r.text(0, 1);
    s.started = unix_ms_of(r.text(0, 2)).value_or(0);
    // A NULL leaves ended unset.
    if (!r.is_null(0, 3)) s.ended = unix_ms_of(r.text(0, 3));
    s.listed = r.is_null(0, 4) ? 0 : std::stoll(r.text(0, 4));
    s.number = r.is_null(0, 5) ? 0 : std::stoi(r.text(0, 5));
    each(s);
  });
}

// Borrows the result, so it is valid only during the callback; keep copies of the values, not the
// row.
class PostgresRow : public RecordReader::Row {
 public:
  explicit PostgresRow(const pg::Result& r) : r_(r) {}
  std::string text(int column) const override { return r_.text(0, column); }
  std::int64_t integer(int column) const override {
    const std::string t = r_.text(0, column);
    return t.empty() ? 0 : std::stoll(t);
  }

 private:
  const pg::Result& r_;
};

// ?1, ?2... as PostgreSQL numbers its parameters: $1, $2... The text is the
// program's own constant SQL, with no question mark of any other kind.
std::string dollar_parameters(const std::string& sql) {
  std::string out = sql;
  // One character replaces another, so positions hold: "a = ?1 AND b = ?2" becomes "a = $1 AND b =
  // $2".
  for (std::size_t at = out.find('?'); at != std::string::npos; at = out.find('?', at + 1))
    if (at + 1 < out.size() && std::isdigit(static_cast<unsigned char>(out[at + 1]))) out[at] = '$';
  return out;
}

void PostgresSource::query(const std::string& sql, const std::vector<std::string>& params,
                           const std::function<void(const RecordReader::Row&)>& each) const {
  const std::string text = dollar_parameters(sql);
  std::vector<const char*> values;
  // Pointers into params, which must stay unchanged until the send.
  for (const std::string& p : params) values.push_back(p.c_str());
  if (!conn_.send(text.c_str(), values)) throw RecordError(rt::say(Say::kCannotRead, {name_, conn_.error()}));
  while (true) {
    pg::Result r = conn_.next_row();
    if (!r.ok()) throw RecordError(rt::say(Say::kCannotRead, {name_, conn_.why(r)}));
    if (r.rows() == 0) return;
    each(PostgresRow(r));
  }
}

}  // namespace

// Connects and checks the version before returning, so it throws RecordError for a record that
// cannot be read.
std::unique_ptr<RecordReader::Source> postgres_source(const std::string& target) {
  return std::make_unique<PostgresSource>(target);
}

}  // namespace web
