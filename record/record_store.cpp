#include "record/record_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "record/record_copy.h"
#include "record/record_schema.h"
#include "record/record_time.h"
#include "runtime/journal.h"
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

std::string_view bytes_of(const web::KeyHash& h) {
  return {reinterpret_cast<const char*>(h.data()), h.size()};
}

std::string errno_text() { return std::strerror(errno); }

// How long a RESTART checkpoint waits for the writer's lock and then for
// the readers; the writer waits for it meanwhile (see checkpoint()).
constexpr int kRestartWaitMs = 50;

// A write as standard error names it, by its kind.
Say what_is(int kind) {
  static const Say kWhat[] = {Say::kRecordSession, Say::kRecordName, Say::kRecordSessionEnd,
                              Say::kRecordExpansion, Say::kRecordDrillState};
  return kWhat[kind];
}

}  // namespace

RecordStore::RecordStore(const std::string& path, Settings settings) : path_(path), settings_(settings) {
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
  sqlite3_wal_hook(db_, &RecordStore::committed, this);
  // A write at once: another program's write lock refuses the file now
  // rather than the first answer later.
  rc = sql::run(db_, "BEGIN IMMEDIATE");
  if (rc == SQLITE_OK && holds.holds == records::Holds::kNothing) rc = sql::run(db_, records::kCreateTables);
  if (rc == SQLITE_OK && older) rc = sql::run(db_, records::migration_from(holds.version));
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

RecordStore::~RecordStore() {
  {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  if (!waiting_.empty() || lost_ > 0) {
    std::size_t answers = lost_;
    for (const Write& w : waiting_) answers += w.kind == Write::kJudged;
    rt::write_line(stderr, rt::Priority::kError,
                   rt::say(Say::kRecordAnswersNotWritten, {std::to_string(answers), path_}));
  }
  sqlite3_close(checkpoint_db_);
  // The writer's close is the file's last: SQLite checkpoints what is left
  // and removes the WAL.
  for (sql::Statement* s : statements()) *s = sql::Statement();
  sqlite3_close(db_);
  ::close(lock_fd_);
}

int RecordStore::committed(void* self, sqlite3*, const char*, int frames) {
  auto* store = static_cast<RecordStore*>(self);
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

void RecordStore::checkpointer() {
  std::unique_lock<std::mutex> lock(wake_mutex_);
  auto due = [this] { return stopping_ || wal_frames_ - seen_frames_ >= settings_.checkpoint_frames; };
  auto stop = [this] { return stopping_; };
  auto last_checkpoint = std::chrono::steady_clock::now();
  while (true) {
    // No timer while nothing is written or waits: an idle server does not wake.
    wake_.wait(lock, [this] { return stopping_ || written_ || retrying_ || states_due_; });
    // The drills' states go first: half a second of typing at most is
    // what a killed server loses.
    if (!stopping_ && states_due_)
      wake_.wait_for(lock, settings_.state_every, stop);
    else if (!stopping_ && written_)
      wake_.wait_for(lock, settings_.checkpoint_every, due);
    else if (!stopping_)
      wake_.wait_for(lock, settings_.retry_every, stop);
    if (stopping_) break;
    bool retry = retrying_, states = states_due_;
    // While states come every turn, the WAL is still copied back as often
    // as without them.
    const auto now = std::chrono::steady_clock::now();
    bool write_back = written_ && (!states || due() || now - last_checkpoint >= settings_.checkpoint_every);
    if (write_back) {
      written_ = false;
      last_checkpoint = now;
    }
    states_due_ = false;
    lock.unlock();
    if (retry) retry_waiting();
    if (states) flush_states();
    if (write_back) checkpoint();
    lock.lock();
  }
  lock.unlock();
  // What came before the stop, while the writer is still open.
  retry_waiting();
  flush_states();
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
void RecordStore::checkpoint() {
  int log = 0, copied = 0;
  int rc = sqlite3_wal_checkpoint_v2(checkpoint_db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
  if (rc == SQLITE_OK && log >= settings_.restart_frames)
    sqlite3_wal_checkpoint_v2(checkpoint_db_, nullptr, SQLITE_CHECKPOINT_RESTART, &log, &copied);
  // A failed checkpoint loses nothing: the frames stay in the WAL for the next.
  std::lock_guard<std::mutex> lock(wake_mutex_);
  // Not more than the last commit said: the WAL may have started again since.
  seen_frames_ = log < wal_frames_ ? log : wal_frames_;
}

bool RecordStore::failed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

std::size_t RecordStore::waiting() const { return waiting_count_.load(std::memory_order_relaxed); }

int RecordStore::write(const Write& w) {
  sql::Statement* s = nullptr;
  switch (w.kind) {
    case Write::kJoined:
      s = &add_session_;
      s->bind(1, w.class_code).bind(2, w.name).bind(3, utc_text(w.unix_ms));
      bind_listed(*s, 4, w.listed);
      break;
    case Write::kRenamed:
      if (w.session->row == 0) return SQLITE_DONE;  // its session's row was never written
      s = &rename_session_;
      s->bind(1, w.class_code).bind(2, w.name).bind(3, w.session->row);
      bind_listed(*s, 4, w.listed);
      break;
    case Write::kLeft:
      if (w.session->row == 0) return SQLITE_DONE;
      s = &end_session_;
      s->bind(1, utc_text(w.unix_ms)).bind(2, w.session->row);
      break;
    case Write::kForget:
      if (w.session->row == 0) return SQLITE_DONE;  // nothing was kept of it
      s = &drop_state_;
      s->bind(1, w.session->row);
      break;
    case Write::kJudged: {
      s = &add_expansion_;
      const Judged& what = w.judged;
      if (w.session && w.session->row != 0)
        s->bind(1, w.session->row);
      else
        s->bind_null(1);
      s->bind(2, utc_text(what.unix_ms)).bind(3, w.class_code).bind(4, w.name).bind(5, what.drill);
      s->bind(6, std::int64_t{what.level}).bind(7, std::int64_t{what.question});
      s->bind(8, std::int64_t{what.pa}).bind(9, std::int64_t{what.pb}).bind(10, std::int64_t{what.pc});
      s->bind(11, what.answer).bind(12, std::int64_t{what.verdict.right});
      s->bind(13, std::int64_t{!what.verdict.right && what.verdict.every_mark_right()});
      s->bind(14, std::int64_t{what.wrong[0]})
          .bind(15, std::int64_t{what.wrong[1]})
          .bind(16, std::int64_t{what.wrong[2]})
          .bind(17, what.mistake)
          .bind(18, what.hint);
      bind_listed(*s, 19, w.listed);
      break;
    }
  }
  // Autocommit: the row is in the WAL when step returns, or not at all.
  int rc = s->step();
  s->reset();
  if (rc == SQLITE_DONE && w.kind == Write::kJoined) w.session->row = sqlite3_last_insert_rowid(db_);
  return rc;
}

void RecordStore::put(Write w) {
  if (waiting_.empty()) {
    int rc = write(w);
    if (rc == SQLITE_DONE) return;
    failed_ = true;
    rt::write_line(stderr, rt::Priority::kError,
                   rt::say(Say::kRecordCannotWrite, {rt::say(what_is(w.kind)), path_, sqlite3_errstr(rc)}));
    {
      std::lock_guard<std::mutex> lock(wake_mutex_);
      retrying_ = true;
    }
    wake_.notify_one();
  } else if (waiting_.size() >= settings_.max_waiting) {
    lost_ += w.kind == Write::kJudged;
    if (!dropping_) {
      dropping_ = true;
      rt::write_line(stderr, rt::Priority::kError,
                     rt::say(Say::kRecordWritesWait, {std::to_string(waiting_.size()), path_}));
    }
    return;
  }
  waiting_.push_back(std::move(w));
  waiting_count_.store(waiting_.size(), std::memory_order_relaxed);
}

bool RecordStore::write_waiting(std::size_t most) {
  for (std::size_t n = 0; n < most && !waiting_.empty(); ++n) {
    if (write(waiting_.front()) != SQLITE_DONE) break;
    waited_answers_ += waiting_.front().kind == Write::kJudged;
    waiting_.pop_front();
    waiting_count_.store(waiting_.size(), std::memory_order_relaxed);
  }
  return waiting_.empty();
}

// On the checkpointer's thread: in short turns under the mutex, so that the
// sessions' answers (which queue up behind meanwhile) are not held up long.
// A file another program holds locked is tried without waiting for it.
void RecordStore::retry_waiting() {
  constexpr std::size_t kTurn = 256;
  std::unique_lock<std::mutex> lock(mutex_);
  if (waiting_.empty()) return;
  sqlite3_busy_timeout(db_, 0);
  while (true) {
    std::size_t before = waiting_.size();
    if (write_waiting(kTurn)) {
      resumed();
      break;
    }
    if (before - waiting_.size() < kTurn) break;  // the file failed again: later
    lock.unlock();                                // the sessions' turn
    lock.lock();
  }
  sqlite3_busy_timeout(db_, static_cast<int>(settings_.busy_timeout.count()));
}

void RecordStore::resumed() {
  {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    retrying_ = false;
  }
  if (lost_ > 0)
    rt::write_line(stderr, rt::Priority::kWarning,
                   rt::say(Say::kRecordWritingAgainSomeLost,
                           {path_, std::to_string(waited_answers_), std::to_string(lost_)}));
  else
    rt::write_line(stderr, rt::Priority::kNotice,
                   rt::say(Say::kRecordWritingAgain, {path_, std::to_string(waited_answers_)}));
  waited_answers_ = 0;
  lost_ = 0;
  dropping_ = false;
}

std::shared_ptr<RecordStore::Session> RecordStore::session_of(const Pupil& who) {
  auto it = sessions_.find(who.session);
  if (it == sessions_.end()) return nullptr;
  std::shared_ptr<Session>& s = it->second;
  // A name given after the start, or changed.
  if (s->class_code != who.class_code || s->name != who.name || s->listed != who.listed) {
    s->class_code = who.class_code;
    s->name = who.name;
    s->listed = who.listed;
    put(Write{Write::kRenamed, s, who.class_code, who.name, who.listed, 0, {}});
  }
  return s;
}

void RecordStore::joined(const Pupil& who, std::int64_t unix_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A drill taken up again goes on in its session of before.
  auto known = sessions_.find(who.session);
  if (known != sessions_.end()) {
    if (known->second->row == 0)
      put(Write{Write::kJoined, known->second, who.class_code, who.name, who.listed, unix_ms, {}});
    return;
  }
  auto s = std::make_shared<Session>();
  s->class_code = who.class_code;
  s->name = who.name;
  s->listed = who.listed;
  sessions_[who.session] = s;
  put(Write{Write::kJoined, s, who.class_code, who.name, who.listed, unix_ms, {}});
}

void RecordStore::judged(const Pupil& who, const Judged& what) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::shared_ptr<Session> s = session_of(who);
  Write w{Write::kJudged, s, who.class_code, who.name, who.listed, what.unix_ms, what};
  // The drill's state shows the answer: the two are kept together or not at all.
  if (waiting_.empty() && s && s->dirty && write_with_state(w, *s)) return;
  put(std::move(w));
}

// Kept by its session's row, which is written by then: while the session's
// own write waits, so do the states (flush_states, judged).
int RecordStore::write_state(const Session& s) {
  if (s.row == 0) return SQLITE_DONE;
  save_state_.bind(1, s.row).bind_blob(2, bytes_of(*s.key));
  save_state_.bind(3, utc_text(s.saved_ms)).bind_blob(4, s.state);
  int rc = save_state_.step();
  save_state_.reset();
  return rc;
}

bool RecordStore::write_with_state(const Write& w, Session& s) {
  auto run = [](sql::Statement& st) {
    int rc = st.step();
    st.reset();
    return rc;
  };
  if (run(begin_) != SQLITE_DONE) return false;
  if (write(w) == SQLITE_DONE && write_state(s) == SQLITE_DONE && run(commit_) == SQLITE_DONE) {
    s.dirty = false;  // its place in dirty_ goes at the next turn of flush_states
    return true;
  }
  run(rollback_);
  return false;
}

void RecordStore::states_due() {
  {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    if (states_due_) return;
    states_due_ = true;
  }
  wake_.notify_one();
}

// In turns under the mutex, as retry_waiting's, each turn one transaction.
// Not while writes wait: a state may show an answer still waiting, and is
// written after it.
void RecordStore::flush_states() {
  // Short turns: an answer that comes meanwhile waits for one turn at most.
  constexpr std::size_t kTurn = 64;
  auto run = [](sql::Statement& st) {
    int rc = st.step();
    st.reset();
    return rc;
  };
  std::unique_lock<std::mutex> lock(mutex_);
  std::erase_if(dirty_, [](const std::shared_ptr<Session>& s) { return !s->dirty; });
  while (!dirty_.empty()) {
    if (!waiting_.empty()) return states_due();  // the retries' turn; these after them
    std::size_t n = std::min(kTurn, dirty_.size());
    bool ok = run(begin_) == SQLITE_DONE;
    for (std::size_t i = 0; ok && i < n; ++i)
      if (dirty_[i]->dirty) ok = write_state(*dirty_[i]) == SQLITE_DONE;
    ok = ok && run(commit_) == SQLITE_DONE;
    if (!ok) {
      // Kept in memory; tried again a moment later, as the waiting writes are.
      run(rollback_);
      return states_due();
    }
    for (std::size_t i = 0; i < n; ++i) dirty_[i]->dirty = false;
    dirty_.erase(dirty_.begin(), dirty_.begin() + static_cast<std::ptrdiff_t>(n));
    lock.unlock();  // the sessions' turn
    lock.lock();
    std::erase_if(dirty_, [](const std::shared_ptr<Session>& s) { return !s->dirty; });
  }
}

void RecordStore::keyed(const Pupil& who, const KeyHash& hash) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sessions_.find(who.session);
  if (it != sessions_.end()) it->second->key = hash;
}

void RecordStore::saved(const Pupil& who, const std::string& state, std::int64_t unix_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::shared_ptr<Session> s = session_of(who);
  if (!s || !s->key) return;
  s->state = state;
  s->saved_ms = unix_ms;
  if (s->dirty) return;
  s->dirty = true;
  dirty_.push_back(s);
  states_due();
}

void RecordStore::keep_on_stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  keep_on_stop_ = true;
}

std::vector<StoredDrill> RecordStore::stored(std::int64_t now_ms, std::int64_t resume_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<StoredDrill> out;
  sql::Statement read(db_, kStoredStates);
  std::int64_t last = 0;  // the server before this one's last step, as near as the record tells
  while (read.step() == SQLITE_ROW) {
    StoredDrill d;
    std::string hash = read.blob(0);
    std::optional<std::int64_t> saved = unix_ms_of(read.text(4));
    if (hash.size() != d.hash.size() || !saved) continue;
    std::copy(hash.begin(), hash.end(), d.hash.begin());
    d.id = read.integer(1);
    d.class_code = read.text(2);
    d.name = read.text(3);
    d.saved_ms = *saved;
    d.state = read.blob(5);
    d.listed = read.is_null(6) ? 0 : read.integer(6);
    d.number = static_cast<int>(read.integer(7));
    last = std::max(last, d.saved_ms);
    out.push_back(std::move(d));
  }
  read = sql::Statement();
  for (StoredDrill& d : out) d.deadline_ms = last + resume_ms;
  if (last + resume_ms > now_ms) return out;
  // The resume time is over for every page: the drills end as they were left.
  for (const StoredDrill& d : out) let_go_locked(d);
  return {};
}

void RecordStore::let_go(const StoredDrill& d) {
  std::lock_guard<std::mutex> lock(mutex_);
  let_go_locked(d);
}

void RecordStore::let_go_locked(const StoredDrill& d) {
  sql::Statement end(db_, kEndStoredSession);
  end.bind(1, utc_text(d.saved_ms)).bind(2, d.id);
  end.step();
  drop_state_.bind(1, d.id);
  drop_state_.step();
  drop_state_.reset();
}

void RecordStore::restored(const Pupil& who, const StoredDrill& d) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto s = std::make_shared<Session>();
  s->row = d.id;
  s->class_code = who.class_code;
  s->name = who.name;
  s->listed = who.listed;
  s->key = d.hash;
  s->state = d.state;
  s->saved_ms = d.saved_ms;
  sessions_[who.session] = s;
}

void RecordStore::renamed(const Pupil& who, std::int64_t) {
  std::lock_guard<std::mutex> lock(mutex_);
  session_of(who);  // the new name written, or waiting in order with the rest
}

void RecordStore::left(const Pupil& who, std::int64_t unix_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::shared_ptr<Session> s = session_of(who);
  sessions_.erase(who.session);
  if (!s) return;
  // The server stops: a drill that can be resumed goes on after the next
  // start, its session with it (its last state is written at the close).
  if (s->key && keep_on_stop_) return;
  put(Write{Write::kLeft, s, who.class_code, who.name, who.listed, unix_ms, {}});
  if (!s->key) return;
  s->dirty = false;
  put(Write{Write::kForget, s, who.class_code, who.name, who.listed, unix_ms, {}});
}

}  // namespace web
