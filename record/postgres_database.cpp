/*
 * Carries out the record's operations as SQL over one libpq connection. The constructor connects
 * and runs migrate(), so an object exists only once the tables are at this program's version.
 * After that each operation goes through command(), in_transaction() or a direct exec(), and
 * returns "" or the reason it failed. Each result is also handed to after(), which keeps unsure_
 * up to date; add_session and add_expansion read that flag before they insert. Numbers and times
 * travel as text parameters, raw bytes as hex, and an id of 0 for a session or listed pupil as
 * NULL.
 */
#include "record/postgres_database.h"

#include "record/record_schema.h"
#include "record/record_time.h"
#include "runtime/messages.h"

namespace web {

using texts::Say;

namespace {

// The advisory lock the start takes while it reads and brings up the
// tables: one server at a time.
constexpr const char* kLockKey = "1399811182";  // records::kApplicationId

std::string number(std::int64_t n) { return std::to_string(n); }

// The pupil of the class list a row names, NULL for none.
pg::Param listed_param(std::int64_t listed) { return listed ? pg::Param(number(listed)) : std::nullopt; }

// Bytes as the hex text decode(…, 'hex') takes, and back from encode's.
std::string hex_of(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  // The byte is taken as unsigned so that its shift stays within 0 to 15: 0xAF gives kDigits[10]
  // and kDigits[15], "af". A signed char could give a negative index.
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}
std::string bytes_of_hex(const std::string& hex) {
  // Relies on ASCII, where digits sort before letters; OR with 0x20 turns 'A' into 'a', so both
  // cases read as 10. The input must be hex digits, as nothing here checks it.
  auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  std::string out;
  // Two digits make a byte: "4f" is 4 * 16 + 15 = 79. The bound i + 1 leaves out a last digit
  // without a partner.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1]));
  return out;
}

}  // namespace

std::string postgres_name(const std::string& target) {
  std::optional<std::string> shown = pg::shown_name(target);
  return shown ? *shown : rt::say(Say::kRecordConnectionString);
}

PostgresDatabase::PostgresDatabase(const std::string& target) : name_(postgres_name(target)), conn_(target) {
  // The members are initialized first, so the connection has been tried by now. This test comes
  // before the one that puts conn_.error() in its message, because libpq's words on a string it
  // cannot parse may quote it.
  if (!pg::shown_name(target)) throw RecordError(rt::say(Say::kRecordConnectionStringUnreadable));
  if (!conn_.ok()) throw RecordError(rt::say(Say::kRecordUnreachable, {name_, conn_.error()}));
  std::string why = migrate();
  if (!why.empty()) throw RecordError(why);
}

std::string PostgresDatabase::migrate() {
  auto failed = [&](const pg::Result& r) {
    // The reason is taken before the ROLLBACK: when the result has no message of its own, why()
    // falls back on the connection's, which the next command replaces.
    std::string why = rt::say(Say::kCannotSetUp, {name_, conn_.why(r)});
    conn_.exec("ROLLBACK");
    return why;
  };
  pg::Result r = conn_.exec("BEGIN");
  if (!r.ok()) return failed(r);
  // Held to the commit.
  if (!(r = conn_.exec("SELECT pg_advisory_xact_lock($1::bigint)", {kLockKey})).ok()) return failed(r);
  // to_regclass gives NULL for a table that does not exist, where selecting from it would raise an
  // error and abort the transaction. A boolean comes back as the text "t" or "f".
  r = conn_.exec(
      "SELECT to_regclass('solnika_schema') IS NOT NULL, to_regclass('sessions') IS NOT NULL"
      " OR to_regclass('expansions') IS NOT NULL");
  if (!r.ok() || r.rows() != 1) return failed(r);
  const bool versioned = r.text(0, 0) == "t", tables = r.text(0, 1) == "t";
  int version = 0;
  // Tables of these names without a version table were not made by migrate(), so they are left
  // untouched. The ROLLBACK ends the transaction and with it the advisory lock.
  if (!versioned && tables) {
    conn_.exec("ROLLBACK");
    return rt::say(Say::kRecordPostgresOtherTables, {name_});
  }
  // A new database starts at version 0 and then takes the same path as an old one, so the tables
  // are built in one place only.
  if (!versioned) {
    if (!(r = conn_.exec("CREATE TABLE solnika_schema (version INTEGER NOT NULL)")).ok()) return failed(r);
    if (!(r = conn_.exec("INSERT INTO solnika_schema (version) VALUES (0)")).ok()) return failed(r);
  } else {
    if (!(r = conn_.exec("SELECT version FROM solnika_schema")).ok()) return failed(r);
    if (r.rows() != 1) {
      conn_.exec("ROLLBACK");
      return rt::say(Say::kRecordPostgresOtherTables, {name_});
    }
    version = std::stoi(r.text(0, 0));
  }
  // If kSchemaVersion were 5, a stored 6 would be refused here, a 5 would go straight to the
  // COMMIT, and a 3 would get the steps after it.
  if (version > records::kSchemaVersion || version < 0) {
    conn_.exec("ROLLBACK");
    return rt::say(Say::kRecordOtherVersion,
                   {name_, std::to_string(version), std::to_string(records::kSchemaVersion)});
  }
  if (version < records::kSchemaVersion) {
    // Run without parameters, so that exec() uses PQexec, which takes several statements in one
    // string; PQexecParams takes just one. The version is updated in the same transaction, so
    // steps and number are kept or undone together.
    const std::string steps = records::sql_of(version, records::Dialect::kPostgres);
    if (!(r = conn_.exec(steps.c_str())).ok()) return failed(r);
    if (!(r = conn_.exec("UPDATE solnika_schema SET version = $1::integer",
                         {std::to_string(records::kSchemaVersion)}))
             .ok())
      return failed(r);
  }
  if (!(r = conn_.exec("COMMIT")).ok()) return failed(r);
  return "";
}

// Both must have failed. A statement the server itself refused leaves the connection up and
// nothing kept, so there is no doubt about it. A later statement that succeeds clears the flag.
void PostgresDatabase::after(const pg::Result& r) { unsure_ = !r.ok() && !conn_.ok(); }

std::string PostgresDatabase::command(const char* sql, std::initializer_list<pg::Param> params) {
  pg::Result r = conn_.exec(sql, params);
  after(r);
  return r.ok() ? "" : conn_.why(r);
}

std::string PostgresDatabase::in_transaction(std::initializer_list<const char*> sqls,
                                             std::initializer_list<pg::Param> params) {
  pg::Result r = conn_.exec("BEGIN");
  // The first failure ends the loop and also skips the COMMIT, so r still holds the result that
  // explains it.
  for (const char* sql : sqls) {
    if (!r.ok()) break;
    r = conn_.exec(sql, params);
  }
  if (r.ok()) r = conn_.exec("COMMIT");
  after(r);
  if (r.ok()) return "";
  // Read before the ROLLBACK, which would replace the connection's message.
  std::string why = conn_.why(r);
  conn_.exec("ROLLBACK");
  return why;
}

std::string PostgresDatabase::add_session(const std::string& class_code, const std::string& name,
                                          std::int64_t listed, std::int64_t unix_ms, std::int64_t& row) {
  // The retry carries the same class, name and start time, so a row that matches all three is
  // taken as the one already inserted, and its id is handed back. When the lookup fails too,
  // unsure_ is set again from that result, and the next try looks once more.
  if (unsure_) {
    pg::Result kept = conn_.exec(
        "SELECT id FROM sessions WHERE class = $1 AND name = $2 AND started = $3 ORDER BY id DESC LIMIT 1",
        {class_code, name, utc_text(unix_ms)});
    after(kept);
    if (!kept.ok()) return conn_.why(kept);
    if (kept.rows() == 1) {
      row = std::stoll(kept.text(0, 0));
      return "";
    }
  }
  pg::Result r = conn_.exec(
      "INSERT INTO sessions (class, name, started, pupil) VALUES ($1, $2, $3, $4::bigint) RETURNING id",
      {class_code, name, utc_text(unix_ms), listed_param(listed)});
  after(r);
  if (!r.ok() || r.rows() != 1) return conn_.why(r);
  row = std::stoll(r.text(0, 0));
  return "";
}

std::string PostgresDatabase::rename_session(std::int64_t row, const std::string& class_code,
                                             const std::string& name, std::int64_t listed) {
  return command("UPDATE sessions SET class = $1, name = $2, pupil = $4::bigint WHERE id = $3",
                 {class_code, name, number(row), listed_param(listed)});
}

std::string PostgresDatabase::end_session(std::int64_t row, std::int64_t unix_ms) {
  return command("UPDATE sessions SET ended = $1 WHERE id = $2", {utc_text(unix_ms), number(row)});
}

std::string PostgresDatabase::add_expansion(std::int64_t session, const std::string& class_code,
                                            const std::string& name, std::int64_t listed,
                                            const Judged& what) {
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  // An answer without a session is kept with NULL. The lookup below therefore compares with IS NOT
  // DISTINCT FROM, since "session = NULL" is never true and would miss such a row.
  const pg::Param row = session != 0 ? pg::Param(number(session)) : std::nullopt;
  if (unsure_) {
    pg::Result kept = conn_.exec(
        "SELECT 1 FROM expansions WHERE session IS NOT DISTINCT FROM $1::bigint AND time = $2 AND class = $3"
        " AND name = $4 AND drill = $5 AND level = $6 AND question = $7 AND answer = $8 LIMIT 1",
        {row, utc_text(what.unix_ms), class_code, name, what.drill, number(what.level), number(what.question),
         what.answer});
    after(kept);
    if (!kept.ok()) return conn_.why(kept);
    if (kept.rows() == 1) return "";
  }
  // wrong_form is "1" when the answer is not right although every mark is: the coefficients are
  // correct and the fault lies elsewhere.
  return command(
      "INSERT INTO expansions (session, time, class, name, drill, level, question, pa, pb, pc, answer, "
      "correct,"
      " wrong_form, wrong_x2, wrong_x, wrong_constant, mistake, hint, pupil)"
      " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, "
      "$19::bigint)",
      {row, utc_text(what.unix_ms), class_code, name, what.drill, number(what.level), number(what.question),
       number(what.pa), number(what.pb), number(what.pc), what.answer, flag(what.verdict.right),
       flag(!what.verdict.right && what.verdict.every_mark_right()), flag(what.wrong[0]), flag(what.wrong[1]),
       flag(what.wrong[2]), what.mistake, what.hint, listed_param(listed)});
}

// As SQLite's: a second copy of an answer is nothing, by the unique index.
std::string PostgresDatabase::add_practice(const ListedPupil& who, const PracticeAnswer& a, bool& added) {
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  const Judged& j = a.judged;
  // On a practice_id already there, DO NOTHING also makes RETURNING give no row, so the call
  // succeeds with 0 rows and added becomes false. This needs no lookup through unsure_, as the
  // index itself stops the second copy.
  pg::Result r = conn_.exec(
      "INSERT INTO expansions (session, time, class, name, drill, level, question, pa, pb, pc, answer, "
      "correct,"
      " wrong_form, wrong_x2, wrong_x, wrong_constant, mistake, hint, pupil, practice_id)"
      " VALUES (NULL, $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, '', "
      "$17::bigint, $18)"
      " ON CONFLICT (practice_id) DO NOTHING RETURNING id",
      {utc_text(j.unix_ms), who.class_code, who.name, j.drill, number(j.level), number(j.question),
       number(j.pa), number(j.pb), number(j.pc), j.answer, flag(j.verdict.right),
       flag(!j.verdict.right && j.verdict.every_mark_right()), flag(j.wrong[0]), flag(j.wrong[1]),
       flag(j.wrong[2]), j.mistake, number(who.id), a.id});
  after(r);
  if (!r.ok()) return conn_.why(r);
  added = r.rows() == 1;
  return "";
}

std::string PostgresDatabase::remove_pupil(const std::string& class_code, const std::string& name) {
  // The states go before the sessions, because their DELETE finds them through the sessions' class
  // and name; the other way round they would match nothing.
  return in_transaction({"DELETE FROM expansions WHERE class = $1 AND name = $2",
                         "DELETE FROM drill_states WHERE session IN"
                         " (SELECT id FROM sessions WHERE class = $1 AND name = $2)",
                         "DELETE FROM sessions WHERE class = $1 AND name = $2"},
                        {class_code, name});
}

std::string PostgresDatabase::remove_before(std::int64_t unix_ms) {
  // A session that was never ended gets a week more, judged by its start: it may still be running
  // at the time given.
  constexpr std::int64_t kWeek = 7LL * 24 * 3600 * 1000;
  // Every statement gets both parameters, and PostgreSQL refuses a bind with more than the
  // statement uses, so the IS NOT NULL tests, true for these texts, only mention the spare ones.
  // Expansions go first, so that sessions left without one can go next, and then the states of
  // vanished sessions. The subquery leaves out NULL sessions because a single NULL makes NOT IN
  // never true, and no session would be removed.
  return in_transaction({"DELETE FROM expansions WHERE time < $1 AND $2::text IS NOT NULL",
                         "DELETE FROM sessions WHERE (ended < $1 OR ended IS NULL AND started < $2)"
                         " AND id NOT IN (SELECT session FROM expansions WHERE session IS NOT NULL)",
                         "DELETE FROM drill_states WHERE session NOT IN (SELECT id FROM sessions)"
                         " AND $1::text IS NOT NULL AND $2::text IS NOT NULL"},
                        {utc_text(unix_ms), utc_text(unix_ms - kWeek)});
}

std::string PostgresDatabase::save_state(std::int64_t session, const std::string& key_hash,
                                         std::int64_t unix_ms, const std::string& state) {
  // Hex, because exec() passes parameters as C strings, which end at the first zero byte. A
  // session has one state at most: a second save replaces the first.
  return command(
      "INSERT INTO drill_states (session, key_hash, saved, state) VALUES ($1, decode($2, 'hex'), $3,"
      " decode($4, 'hex')) ON CONFLICT (session) DO UPDATE SET key_hash = excluded.key_hash,"
      " saved = excluded.saved, state = excluded.state",
      {number(session), hex_of(key_hash), utc_text(unix_ms), hex_of(state)});
}

std::string PostgresDatabase::drop_state(std::int64_t session) {
  return command("DELETE FROM drill_states WHERE session = $1", {number(session)});
}

std::string PostgresDatabase::stored_states(std::vector<StoredState>& out) {
  // The list's name wins over the session's, so a pupil renamed on the list comes back under the
  // new name. LEFT JOIN keeps sessions with no listed pupil.
  pg::Result r = conn_.exec(
      "SELECT encode(d.key_hash, 'hex'), d.session, s.class, COALESCE(p.name, s.name), d.saved,"
      " encode(d.state, 'hex'), s.pupil, p.number FROM drill_states d JOIN sessions s ON s.id = d.session"
      " LEFT JOIN pupils p ON p.id = s.pupil");
  after(r);
  if (!r.ok()) return conn_.why(r);
  // Rows are appended to what out already holds. NULL is tested first because libpq gives it as an
  // empty string, on which stoll and stoi throw.
  for (int i = 0; i < r.rows(); ++i)
    out.push_back({bytes_of_hex(r.text(i, 0)), std::stoll(r.text(i, 1)), r.text(i, 2), r.text(i, 3),
                   r.text(i, 4), bytes_of_hex(r.text(i, 5)), r.is_null(i, 6) ? 0 : std::stoll(r.text(i, 6)),
                   r.is_null(i, 7) ? 0 : std::stoi(r.text(i, 7))});
  return "";
}

std::string PostgresDatabase::end_if_running(std::int64_t session, std::int64_t unix_ms) {
  // A session already ended keeps its first end time; matching no row still counts as success.
  return command("UPDATE sessions SET ended = $1 WHERE id = $2 AND ended IS NULL",
                 {utc_text(unix_ms), number(session)});
}

std::string PostgresDatabase::listed_pupils(std::vector<ListedPupil>& out) {
  pg::Result r = conn_.exec(
      "SELECT id, class, number, name, code FROM pupils WHERE removed = 0 ORDER BY class, number, id");
  after(r);
  if (!r.ok()) return conn_.why(r);
  for (int i = 0; i < r.rows(); ++i)
    out.push_back(ListedPupil{std::stoll(r.text(i, 0)), r.text(i, 1), std::stoi(r.text(i, 2)), r.text(i, 3),
                              r.text(i, 4)});
  return "";
}

std::string PostgresDatabase::list_only_classes(std::vector<std::string>& out) {
  pg::Result r = conn_.exec("SELECT class FROM classes WHERE list_only = 1 ORDER BY class");
  after(r);
  if (!r.ok()) return conn_.why(r);
  for (int i = 0; i < r.rows(); ++i) out.push_back(r.text(i, 0));
  return "";
}

std::string PostgresDatabase::add_listed(const ListedPupil& p, std::int64_t& id) {
  pg::Result r =
      conn_.exec("INSERT INTO pupils (class, number, name, code) VALUES ($1, $2, $3, $4) RETURNING id",
                 {p.class_code, number(p.number), p.name, p.code});
  after(r);
  if (!r.ok() || r.rows() != 1) return conn_.why(r);
  id = std::stoll(r.text(0, 0));
  return "";
}

std::string PostgresDatabase::change_listed(const ListedPupil& p) {
  // The class is not written: p.class_code is ignored here.
  return command("UPDATE pupils SET number = $1, name = $2, code = $3 WHERE id = $4",
                 {number(p.number), p.name, p.code, number(p.id)});
}

std::string PostgresDatabase::remove_listed(std::int64_t id) {
  // The row stays, only marked: listed_pupils leaves it out, while stored_states can still join to
  // it for name and number.
  return command("UPDATE pupils SET removed = 1 WHERE id = $1", {number(id)});
}

std::string PostgresDatabase::set_list_only(const std::string& class_code, bool list_only) {
  // A class has no row until its setting is first given, hence the insert that turns into an
  // update.
  return command(
      "INSERT INTO classes (class, list_only) VALUES ($1, $2) ON CONFLICT (class) DO UPDATE SET"
      " list_only = excluded.list_only",
      {class_code, list_only ? "1" : "0"});
}

}  // namespace web
