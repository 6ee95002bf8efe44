#include "record/sqlite_database.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "record/record_copy.h"
#include "record/record_schema.h"
#include "record/record_time.h"
#include "runtime/messages.h"

namespace web {

using texts::Say;

namespace {

constexpr const char* kAddSession =
    "INSERT INTO sessions (class, name, started, pupil) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kRenameSession = "UPDATE sessions SET class = ?1, name = ?2, pupil = ?4 WHERE id = ?3";
constexpr const char* kEndSession = "UPDATE sessions SET ended = ?1 WHERE id = ?2";
constexpr const char* kAddExpansion =
    "INSERT INTO expansions (session, time, class, name, drill, level, question, pa, pb, pc, answer, correct,"
    " wrong_form, wrong_x2, wrong_x, wrong_constant, mistake, hint, pupil)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)";

// The pupil of the class list a row names, NULL for none.
void bind_listed(sql::Statement& s, int i, std::int64_t listed) {
  if (listed != 0)
    s.bind(i, listed);
  else
    s.bind_null(i);
}

constexpr const char* kSaveState =
    "INSERT INTO drill_states (session, key_hash, saved, state) VALUES (?1, ?2, ?3, ?4)"
    " ON CONFLICT (session) DO UPDATE SET key_hash = excluded.key_hash, saved = excluded.saved,"
    " state = excluded.state";
constexpr const char* kDropState = "DELETE FROM drill_states WHERE session = ?1";
constexpr const char* kStoredStates =
    "SELECT d.key_hash, d.session, s.class, COALESCE(p.name, s.name), d.saved, d.state, s.pupil, p.number"
    " FROM drill_states d JOIN sessions s ON s.id = d.session LEFT JOIN pupils p ON p.id = s.pupil";
constexpr const char* kEndStoredSession = "UPDATE sessions SET ended = ?1 WHERE id = ?2 AND ended IS NULL";

std::string errno_text() { return std::strerror(errno); }

// How long a RESTART checkpoint waits for the writer's lock and then for
// the readers; the writer waits for it meanwhile (see checkpoint()).
constexpr int kRestartWaitMs = 50;

}  // namespace

SqliteDatabase::SqliteDatabase(const std::string& path, const RecordSettings& settings)
    : path_(path), settings_(settings) {
  bool created = false, locked = false;
  auto refuse = [&](const std::string& why) {
    for (sql::Statement* s : statements()) *s = sql::Statement();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    sqlite3_close(checkpoint_db_);
    checkpoint_db_ = nullptr;
    // A file made here is removed again, but only while it is locked:
    // another server starting at the same moment may have taken it.
    if (created && locked)
      for (const char* end : {"", "-wal", "-shm"}) ::unlink((path_ + end).c_str());
    // Only now: closing any descriptor of the file drops the process's
    // POSIX locks on it, SQLite's among them.
    if (lock_fd_ >= 0) ::close(lock_fd_);
    lock_fd_ = -1;
    throw RecordError(why);
  };
  // Made here, owner only, so that SQLite never creates it with the umask's mode.
  lock_fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
  if (lock_fd_ >= 0) {
    created = true;
  } else if (errno == EEXIST) {
    lock_fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (lock_fd_ < 0) refuse(rt::say(Say::kCannotOpen, {path_, errno_text()}));
  } else {
    refuse(rt::say(Say::kCannotCreate, {path_, errno_text()}));
  }
  struct stat st {};
  if (::fstat(lock_fd_, &st) != 0 || !S_ISREG(st.st_mode)) refuse(rt::say(Say::kNotARegularFile, {path_}));
  // flock, not fcntl: SQLite's own locks are fcntl's, and the two do not meet.
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) refuse(rt::say(Say::kRecordInUse, {path_}));
    refuse(rt::say(Say::kCannotLock, {path_, errno_text()}));
  }
  locked = true;
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK)
    refuse(rt::say(Say::kCannotOpen, {path_, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)}));
  sqlite3_busy_timeout(db_, static_cast<int>(settings.busy_timeout.count()));
  records::Inspection holds = records::inspect(db_);
  const bool older = holds.holds == records::Holds::kOlderVersion;
  if (holds.holds != records::Holds::kNothing && holds.holds != records::Holds::kRecord && !older)
    refuse(records::refusal(path_, holds));
  // The file as it was, before the migration below changes it.
  if (older) {
    std::string why = records::keep_copy(db_, path_, holds.version);
    if (!why.empty()) refuse(why);
  }
  {
    sql::Statement wal(db_, "PRAGMA journal_mode = WAL");
    if (wal.step() != SQLITE_ROW || wal.text(0) != "wal")
      refuse(rt::say(Say::kCannotKeepWal, {path_, sqlite3_errmsg(db_)}));
  }
  // The writer never checkpoints: the checkpointer thread does, told of
  // each commit by the hook (set after the pragma, which would drop it).
  if (sql::run(db_, "PRAGMA synchronous = NORMAL") != SQLITE_OK ||
      sql::run(db_, "PRAGMA wal_autocheckpoint = 0") != SQLITE_OK)
    refuse(rt::say(Say::kCannotSetUp, {path_, sqlite3_errmsg(db_)}));
  sqlite3_wal_hook(db_, &SqliteDatabase::committed, this);
  // A write at once: another program's write lock refuses the file now
  // rather than the first answer later.
  rc = sql::run(db_, "BEGIN IMMEDIATE");
  if (rc == SQLITE_OK && holds.holds == records::Holds::kNothing)
    rc = sql::run(db_, records::sqlite_create_tables().c_str());
  if (rc == SQLITE_OK && older) rc = sql::run(db_, records::sqlite_migration_from(holds.version).c_str());
  if (rc == SQLITE_OK) rc = sql::run(db_, "COMMIT");
  if (rc != SQLITE_OK) {
    sql::run(db_, "ROLLBACK");
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
      refuse(rt::say(Say::kRecordLocked, {path_}));
    refuse(rt::say(Say::kCannotWriteTo, {path_, sqlite3_errmsg(db_)}));
  }
  add_session_ = sql::Statement(db_, kAddSession);
  rename_session_ = sql::Statement(db_, kRenameSession);
  end_session_ = sql::Statement(db_, kEndSession);
  add_expansion_ = sql::Statement(db_, kAddExpansion);
  save_state_ = sql::Statement(db_, kSaveState);
  drop_state_ = sql::Statement(db_, kDropState);
  begin_ = sql::Statement(db_, "BEGIN");
  commit_ = sql::Statement(db_, "COMMIT");
  rollback_ = sql::Statement(db_, "ROLLBACK");
  // Tables of the right names and version but not the right columns.
  bool prepared = true;
  for (sql::Statement* s : statements()) prepared = prepared && s->ok();
  if (!prepared) refuse(records::refusal(path_, records::Inspection{records::Holds::kOtherTables, 0, ""}));
  rc = sqlite3_open_v2(path_.c_str(), &checkpoint_db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK)
    refuse(rt::say(Say::kCannotOpenTwice,
                   {path_, checkpoint_db_ ? sqlite3_errmsg(checkpoint_db_) : sqlite3_errstr(rc)}));
  sqlite3_busy_timeout(checkpoint_db_, kRestartWaitMs);
  // A connection opens the WAL at its first read; until then a checkpoint
  // on it does nothing.
  {
    sql::Statement read(checkpoint_db_, "SELECT count(*) FROM sqlite_schema");
    if (read.step() != SQLITE_ROW)
      refuse(rt::say(Say::kCannotReadTwice, {path_, sqlite3_errmsg(checkpoint_db_)}));
  }
  try {
    thread_ = std::thread([this] { checkpointer(); });
  } catch (const std::system_error& e) {
    refuse(rt::say(Say::kCannotStartCheckpointer, {e.what()}));
  }
}

SqliteDatabase::~SqliteDatabase() {
  {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  sqlite3_close(checkpoint_db_);
  // The writer's close is the file's last: SQLite checkpoints what is left
  // and removes the WAL.
  for (sql::Statement* s : statements()) *s = sql::Statement();
  sqlite3_close(db_);
  ::close(lock_fd_);
}

int SqliteDatabase::committed(void* self, sqlite3*, const char*, int frames) {
  auto* store = static_cast<SqliteDatabase*>(self);
  bool due;
  {
    std::lock_guard<std::mutex> lock(store->wake_mutex_);
    if (frames < store->wal_frames_) store->seen_frames_ = 0;  // the WAL started again
    store->wal_frames_ = frames;
    // The first since the last checkpoint starts the checkpointer's timer.
    due = !store->written_ || frames - store->seen_frames_ >= store->settings_.checkpoint_frames;
    store->written_ = true;
  }
  if (due) store->wake_.notify_one();
  return SQLITE_OK;
}

void SqliteDatabase::checkpointer() {
  std::unique_lock<std::mutex> lock(wake_mutex_);
  auto due = [this] { return stopping_ || wal_frames_ - seen_frames_ >= settings_.checkpoint_frames; };
  while (true) {
    // No timer while nothing is written: an idle server does not wake.
    wake_.wait(lock, [this] { return stopping_ || written_; });
    wake_.wait_for(lock, settings_.checkpoint_every, due);
    if (stopping_) break;
    written_ = false;
    lock.unlock();
    checkpoint();
    lock.lock();
  }
  lock.unlock();
  // What came before the stop, while the writer is still open.
  checkpoint();
}

// PASSIVE copies back what the WAL holds without holding up the writer.
// But the WAL starts again from its beginning only when a commit finds every
// frame in it copied back; with an answer every millisecond or so, a
// checkpoint that takes a sync's time is nearly always overtaken by new
// frames, and the WAL grows for as long as the pupils answer (measured in
// the load run: past 20 000 frames, 80 MB, within ten seconds). So once it
// has restart_frames, one RESTART checkpoint follows the passive one: it
// holds the writer back while it copies the few frames written meanwhile and
// syncs, and the next commit starts the WAL again; its file keeps its size
// (no truncation to grow back). That is one wait of the sessions' in some
// five thousand answers, against one in five hundred with SQLite's automatic
// checkpoint. Its busy timeout is short: a reader in the middle of a long
// read (the CSV, --report) makes it give up after kRestartWaitMs, well
// inside the writer's own busy timeout, and a later one tries again.
void SqliteDatabase::checkpoint() {
  int log = 0, copied = 0;
  int rc = sqlite3_wal_checkpoint_v2(checkpoint_db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
  if (rc == SQLITE_OK && log >= settings_.restart_frames)
    sqlite3_wal_checkpoint_v2(checkpoint_db_, nullptr, SQLITE_CHECKPOINT_RESTART, &log, &copied);
  // A failed checkpoint loses nothing: the frames stay in the WAL for the next.
  std::lock_guard<std::mutex> lock(wake_mutex_);
  // Not more than the last commit said: the WAL may have started again since.
  seen_frames_ = log < wal_frames_ ? log : wal_frames_;
}

std::string SqliteDatabase::step(sql::Statement& s) {
  // Autocommit: the row is in the WAL when step returns, or not at all.
  int rc = s.step();
  s.reset();
  return rc == SQLITE_DONE ? "" : sqlite3_errstr(rc);
}

std::string SqliteDatabase::add_session(const std::string& class_code, const std::string& name,
                                        std::int64_t listed, std::int64_t unix_ms, std::int64_t& row) {
  add_session_.bind(1, class_code).bind(2, name).bind(3, utc_text(unix_ms));
  bind_listed(add_session_, 4, listed);
  std::string why = step(add_session_);
  if (why.empty()) row = sqlite3_last_insert_rowid(db_);
  return why;
}

std::string SqliteDatabase::rename_session(std::int64_t row, const std::string& class_code,
                                           const std::string& name, std::int64_t listed) {
  rename_session_.bind(1, class_code).bind(2, name).bind(3, row);
  bind_listed(rename_session_, 4, listed);
  return step(rename_session_);
}

std::string SqliteDatabase::end_session(std::int64_t row, std::int64_t unix_ms) {
  end_session_.bind(1, utc_text(unix_ms)).bind(2, row);
  return step(end_session_);
}

std::string SqliteDatabase::add_expansion(std::int64_t session, const std::string& class_code,
                                          const std::string& name, std::int64_t listed, const Judged& what) {
  sql::Statement& s = add_expansion_;
  if (session != 0)
    s.bind(1, session);
  else
    s.bind_null(1);
  s.bind(2, utc_text(what.unix_ms)).bind(3, class_code).bind(4, name).bind(5, what.drill);
  s.bind(6, std::int64_t{what.level}).bind(7, std::int64_t{what.question});
  s.bind(8, std::int64_t{what.pa}).bind(9, std::int64_t{what.pb}).bind(10, std::int64_t{what.pc});
  s.bind(11, what.answer).bind(12, std::int64_t{what.verdict.right});
  s.bind(13, std::int64_t{!what.verdict.right && what.verdict.every_mark_right()});
  s.bind(14, std::int64_t{what.wrong[0]})
      .bind(15, std::int64_t{what.wrong[1]})
      .bind(16, std::int64_t{what.wrong[2]})
      .bind(17, what.mistake)
      .bind(18, what.hint);
  bind_listed(s, 19, listed);
  return step(s);
}

std::string SqliteDatabase::in_transaction(std::initializer_list<const char*> texts, const std::string& a,
                                           const std::string& b) {
  int rc = sql::run(db_, "BEGIN IMMEDIATE");
  for (const char* text : texts) {
    if (rc != SQLITE_OK) break;
    sql::Statement s(db_, text);
    if (!s.ok()) {
      rc = s.prepare_status();
      break;
    }
    s.bind(1, a).bind(2, b);
    rc = s.step();
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (rc == SQLITE_OK) rc = sql::run(db_, "COMMIT");
  if (rc == SQLITE_OK) return "";
  std::string why = sqlite3_errstr(rc);
  sql::run(db_, "ROLLBACK");
  return why;
}

std::string SqliteDatabase::remove_pupil(const std::string& class_code, const std::string& name) {
  return in_transaction({"DELETE FROM expansions WHERE class = ?1 AND name = ?2",
                         "DELETE FROM drill_states WHERE session IN"
                         " (SELECT id FROM sessions WHERE class = ?1 AND name = ?2)",
                         "DELETE FROM sessions WHERE class = ?1 AND name = ?2"},
                        class_code, name);
}

std::string SqliteDatabase::remove_before(std::int64_t unix_ms) {
  constexpr std::int64_t kWeek = 7LL * 24 * 3600 * 1000;
  return in_transaction({"DELETE FROM expansions WHERE time < ?1",
                         "DELETE FROM sessions WHERE (ended < ?1 OR ended IS NULL AND started < ?2)"
                         " AND id NOT IN (SELECT session FROM expansions WHERE session IS NOT NULL)",
                         "DELETE FROM drill_states WHERE session NOT IN (SELECT id FROM sessions)"},
                        utc_text(unix_ms), utc_text(unix_ms - kWeek));
}

std::string SqliteDatabase::save_state(std::int64_t session, const std::string& key_hash,
                                       std::int64_t unix_ms, const std::string& state) {
  save_state_.bind(1, session).bind_blob(2, key_hash);
  save_state_.bind(3, utc_text(unix_ms)).bind_blob(4, state);
  return step(save_state_);
}

std::string SqliteDatabase::drop_state(std::int64_t session) {
  drop_state_.bind(1, session);
  return step(drop_state_);
}

std::string SqliteDatabase::stored_states(std::vector<StoredState>& out) {
  sql::Statement read(db_, kStoredStates);
  if (!read.ok()) return sqlite3_errmsg(db_);
  int rc;
  while ((rc = read.step()) == SQLITE_ROW)
    out.push_back({read.blob(0), read.integer(1), read.text(2), read.text(3), read.text(4), read.blob(5),
                   read.is_null(6) ? 0 : read.integer(6), static_cast<int>(read.integer(7))});
  return rc == SQLITE_DONE ? "" : sqlite3_errstr(rc);
}

std::string SqliteDatabase::end_if_running(std::int64_t session, std::int64_t unix_ms) {
  sql::Statement end(db_, kEndStoredSession);
  end.bind(1, utc_text(unix_ms)).bind(2, session);
  return step(end);
}

std::string SqliteDatabase::listed_pupils(std::vector<ListedPupil>& out) {
  sql::Statement s(
      db_, "SELECT id, class, number, name, code FROM pupils WHERE removed = 0 ORDER BY class, number, id");
  if (!s.ok()) return sqlite3_errmsg(db_);
  int rc;
  while ((rc = s.step()) == SQLITE_ROW)
    out.push_back(ListedPupil{s.integer(0), s.text(1), static_cast<int>(s.integer(2)), s.text(3), s.text(4)});
  return rc == SQLITE_DONE ? "" : sqlite3_errstr(rc);
}

std::string SqliteDatabase::list_only_classes(std::vector<std::string>& out) {
  sql::Statement s(db_, "SELECT class FROM classes WHERE list_only = 1 ORDER BY class");
  if (!s.ok()) return sqlite3_errmsg(db_);
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) out.push_back(s.text(0));
  return rc == SQLITE_DONE ? "" : sqlite3_errstr(rc);
}

std::string SqliteDatabase::add_listed(const ListedPupil& p, std::int64_t& id) {
  sql::Statement s(db_, "INSERT INTO pupils (class, number, name, code) VALUES (?1, ?2, ?3, ?4)");
  s.bind(1, p.class_code).bind(2, std::int64_t{p.number}).bind(3, p.name).bind(4, p.code);
  std::string why = step(s);
  if (why.empty()) id = sqlite3_last_insert_rowid(db_);
  return why;
}

// A row of practice has no session; the unique index on practice_id makes
// a second copy of an answer nothing.
std::string SqliteDatabase::add_practice(const ListedPupil& who, const PracticeAnswer& a, bool& added) {
  sql::Statement s(
      db_,
      "INSERT INTO expansions (session, time, class, name, drill, level, question, pa, pb, pc, answer, "
      "correct,"
      " wrong_form, wrong_x2, wrong_x, wrong_constant, mistake, hint, pupil, practice_id)"
      " VALUES (NULL, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, '', ?17, ?18)"
      " ON CONFLICT (practice_id) DO NOTHING");
  const Judged& j = a.judged;
  s.bind(1, utc_text(j.unix_ms)).bind(2, who.class_code).bind(3, who.name).bind(4, j.drill);
  s.bind(5, std::int64_t{j.level}).bind(6, std::int64_t{j.question});
  s.bind(7, std::int64_t{j.pa}).bind(8, std::int64_t{j.pb}).bind(9, std::int64_t{j.pc});
  s.bind(10, j.answer).bind(11, std::int64_t{j.verdict.right});
  s.bind(12, std::int64_t{!j.verdict.right && j.verdict.every_mark_right()});
  s.bind(13, std::int64_t{j.wrong[0]}).bind(14, std::int64_t{j.wrong[1]}).bind(15, std::int64_t{j.wrong[2]});
  s.bind(16, j.mistake).bind(17, who.id).bind(18, a.id);
  std::string why = step(s);
  added = why.empty() && sqlite3_changes(db_) > 0;
  return why;
}

std::string SqliteDatabase::change_listed(const ListedPupil& p) {
  sql::Statement s(db_, "UPDATE pupils SET number = ?1, name = ?2, code = ?3 WHERE id = ?4");
  s.bind(1, std::int64_t{p.number}).bind(2, p.name).bind(3, p.code).bind(4, p.id);
  return step(s);
}

std::string SqliteDatabase::remove_listed(std::int64_t id) {
  sql::Statement s(db_, "UPDATE pupils SET removed = 1 WHERE id = ?1");
  s.bind(1, id);
  return step(s);
}

std::string SqliteDatabase::set_list_only(const std::string& class_code, bool list_only) {
  sql::Statement s(db_,
                   "INSERT INTO classes (class, list_only) VALUES (?1, ?2)"
                   " ON CONFLICT (class) DO UPDATE SET list_only = excluded.list_only");
  s.bind(1, class_code).bind(2, std::int64_t{list_only});
  return step(s);
}

void SqliteDatabase::retrying(bool on) {
  // A file another program holds locked is tried without waiting for it.
  sqlite3_busy_timeout(db_, on ? 0 : static_cast<int>(settings_.busy_timeout.count()));
}

}  // namespace web
