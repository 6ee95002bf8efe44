#include "record/record_store.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "record/record_time.h"
#include "runtime/journal.h"
#include "runtime/messages.h"

namespace web {

using texts::Say;

namespace {

std::string bytes_of(const web::KeyHash& h) { return {reinterpret_cast<const char*>(h.data()), h.size()}; }

// A write as standard error names it, by its kind.
Say what_is(int kind) {
  static const Say kWhat[] = {Say::kRecordSession,   Say::kRecordName,       Say::kRecordSessionEnd,
                              Say::kRecordExpansion, Say::kRecordDrillState, Say::kRecordRemovePupil,
                              Say::kRecordRemoveOld};
  return kWhat[kind];
}

}  // namespace

RecordStore::RecordStore(const std::string& target, Settings settings, rt::Clock* clock)
    : target_(target), settings_(settings), clock_(clock ? clock : &system_clock_) {
  db_ = open_database(target_, settings_);
  // What is older goes before the first pupil joins.
  if (settings_.keep_days > 0) remove_old();
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error& e) {
    throw RecordError(rt::say(Say::kCannotStartCheckpointer, {e.what()}));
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
                   rt::say(Say::kRecordAnswersNotWritten, {std::to_string(answers), name()}));
  }
}

void RecordStore::run() {
  using Clock = std::chrono::steady_clock;
  const bool removing = settings_.keep_days > 0;
  Clock::time_point next_removal = Clock::now() + settings_.remove_every;
  auto stop = [this] { return stopping_; };
  std::unique_lock<std::mutex> lock(wake_mutex_);
  while (true) {
    // No timer while nothing waits and nothing is removed: an idle server
    // does not wake.
    auto woken = [this] { return stopping_ || retrying_ || states_due_; };
    if (removing)
      wake_.wait_until(lock, next_removal, woken);
    else
      wake_.wait(lock, woken);
    // The drills' states go first: half a second of typing at most is
    // what a killed server loses.
    if (!stopping_ && states_due_)
      wake_.wait_for(lock, settings_.state_every, stop);
    else if (!stopping_ && retrying_)
      wake_.wait_for(lock, settings_.retry_every, stop);
    if (stopping_) break;
    const bool retry = retrying_, states = states_due_;
    states_due_ = false;
    lock.unlock();
    if (retry) retry_waiting();
    if (states) flush_states();
    if (removing && Clock::now() >= next_removal) {
      remove_old();
      next_removal = Clock::now() + settings_.remove_every;
    }
    lock.lock();
  }
  lock.unlock();
  // What came before the stop, while the database is still open.
  retry_waiting();
  flush_states();
}

bool RecordStore::failed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

std::size_t RecordStore::waiting() const { return waiting_count_.load(std::memory_order_relaxed); }

std::string RecordStore::write(const Write& w) {
  switch (w.kind) {
    case Write::kJoined:
      return db_->add_session(w.class_code, w.name, w.listed, w.unix_ms, w.session->row);
    case Write::kRenamed:
      if (w.session->row == 0) return "";  // its session's row was never written
      return db_->rename_session(w.session->row, w.class_code, w.name, w.listed);
    case Write::kLeft:
      if (w.session->row == 0) return "";
      return db_->end_session(w.session->row, w.unix_ms);
    case Write::kJudged:
      return db_->add_expansion(w.session ? w.session->row : 0, w.class_code, w.name, w.listed, w.judged);
    case Write::kForget:
      if (w.session->row == 0) return "";  // nothing was kept of it
      return db_->drop_state(w.session->row);
    case Write::kRemovePupil:
      return db_->remove_pupil(w.class_code, w.name);
    case Write::kRemoveOld:
      return db_->remove_before(w.unix_ms);
  }
  return "";
}

void RecordStore::put(Write w) {
  if (waiting_.empty()) {
    std::string why = write(w);
    if (why.empty()) return;
    failed_ = true;
    rt::write_line(stderr, rt::Priority::kError,
                   rt::say(Say::kRecordCannotWrite, {rt::say(what_is(w.kind)), name(), why}));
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
                     rt::say(Say::kRecordWritesWait, {std::to_string(waiting_.size()), name()}));
    }
    return;
  }
  waiting_.push_back(std::move(w));
  waiting_count_.store(waiting_.size(), std::memory_order_relaxed);
}

bool RecordStore::write_waiting(std::size_t most) {
  for (std::size_t n = 0; n < most && !waiting_.empty(); ++n) {
    if (!write(waiting_.front()).empty()) break;
    waited_answers_ += waiting_.front().kind == Write::kJudged;
    waiting_.pop_front();
    waiting_count_.store(waiting_.size(), std::memory_order_relaxed);
  }
  return waiting_.empty();
}

// On the store's thread: in short turns under the mutex, so that the
// sessions' answers (which queue up behind meanwhile) are not held up long.
void RecordStore::retry_waiting() {
  constexpr std::size_t kTurn = 256;
  std::unique_lock<std::mutex> lock(mutex_);
  if (waiting_.empty()) return;
  // While anything waits only this thread writes: a connection is made
  // again without holding up the sessions.
  lock.unlock();
  db_->reconnect();
  lock.lock();
  db_->retrying(true);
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
  db_->retrying(false);
}

void RecordStore::resumed() {
  {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    retrying_ = false;
  }
  if (lost_ > 0)
    rt::write_line(stderr, rt::Priority::kWarning,
                   rt::say(Say::kRecordWritingAgainSomeLost,
                           {name(), std::to_string(waited_answers_), std::to_string(lost_)}));
  else
    rt::write_line(stderr, rt::Priority::kNotice,
                   rt::say(Say::kRecordWritingAgain, {name(), std::to_string(waited_answers_)}));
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
    if (s->begun) put(Write{Write::kRenamed, s, who.class_code, who.name, who.listed, 0, {}});
  }
  return s;
}

void RecordStore::begin(const std::shared_ptr<Session>& s) {
  if (s->begun) return;
  s->begun = true;
  put(Write{Write::kJoined, s, s->class_code, s->name, s->listed, s->started_ms, {}});
}

void RecordStore::joined(const Pupil& who, std::int64_t unix_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A drill taken up again goes on in its session of before.
  auto known = sessions_.find(who.session);
  if (known != sessions_.end()) {
    if (known->second->row == 0) {
      known->second->started_ms = unix_ms;
      begin(known->second);
    }
    return;
  }
  auto s = std::make_shared<Session>();
  s->class_code = who.class_code;
  s->name = who.name;
  s->listed = who.listed;
  s->started_ms = unix_ms;
  sessions_[who.session] = s;
  // A name or a place on the class list is worth keeping from the start.
  if (!who.name.empty() || who.listed != 0) begin(s);
}

void RecordStore::judged(const Pupil& who, const Judged& what) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::shared_ptr<Session> s = session_of(who);
  if (s) begin(s);
  Write w{Write::kJudged, s, who.class_code, who.name, who.listed, what.unix_ms, what};
  // The drill's state shows the answer: the two are kept together or not at all.
  if (waiting_.empty() && s && s->dirty && write_with_state(w, *s)) return;
  put(std::move(w));
}

// Kept by its session's row, which is written by then: while the session's
// own write waits, so do the states (flush_states, judged).
std::string RecordStore::write_state(const Session& s) {
  if (s.row == 0) return "";
  return db_->save_state(s.row, bytes_of(*s.key), s.saved_ms, s.state);
}

bool RecordStore::write_with_state(const Write& w, Session& s) {
  if (!db_->begin().empty()) return false;
  if (write(w).empty() && write_state(s).empty() && db_->commit().empty()) {
    s.dirty = false;  // its place in dirty_ goes at the next turn of flush_states
    return true;
  }
  db_->rollback();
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
  std::unique_lock<std::mutex> lock(mutex_);
  std::erase_if(dirty_, [](const std::shared_ptr<Session>& s) { return !s->dirty; });
  while (!dirty_.empty()) {
    if (!waiting_.empty()) return states_due();  // the retries' turn; these after them
    std::size_t n = std::min(kTurn, dirty_.size());
    bool ok = db_->begin().empty();
    for (std::size_t i = 0; ok && i < n; ++i)
      if (dirty_[i]->dirty) ok = write_state(*dirty_[i]).empty();
    ok = ok && db_->commit().empty();
    if (!ok) {
      // Kept in memory; tried again a moment later, as the waiting writes are.
      db_->rollback();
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
  if (it == sessions_.end()) return;
  it->second->key = hash;
  begin(it->second);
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
  std::vector<RecordDatabase::StoredState> rows;
  db_->stored_states(rows);  // none read: none taken up
  std::vector<StoredDrill> out;
  std::int64_t last = 0;  // the server before this one's last step, as near as the record tells
  for (RecordDatabase::StoredState& r : rows) {
    StoredDrill d;
    std::optional<std::int64_t> saved = unix_ms_of(r.saved);
    if (r.key_hash.size() != d.hash.size() || !saved) continue;
    std::copy(r.key_hash.begin(), r.key_hash.end(), d.hash.begin());
    d.id = r.session;
    d.class_code = std::move(r.class_code);
    d.name = std::move(r.name);
    d.saved_ms = *saved;
    d.state = std::move(r.state);
    d.listed = r.listed;
    d.number = r.number;
    last = std::max(last, d.saved_ms);
    out.push_back(std::move(d));
  }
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
  db_->end_if_running(d.id, d.saved_ms);
  db_->drop_state(d.id);
}

void RecordStore::restored(const Pupil& who, const StoredDrill& d) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto s = std::make_shared<Session>();
  s->row = d.id;
  s->class_code = who.class_code;
  s->name = who.name;
  s->listed = who.listed;
  s->begun = true;
  s->key = d.hash;
  s->state = d.state;
  s->saved_ms = d.saved_ms;
  sessions_[who.session] = s;
}

void RecordStore::renamed(const Pupil& who, std::int64_t) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::shared_ptr<Session> s = session_of(who);  // the new name written, or waiting in order with the rest
  if (s && (!who.name.empty() || who.listed != 0)) begin(s);
}

void RecordStore::left(const Pupil& who, std::int64_t unix_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::shared_ptr<Session> s = session_of(who);
  sessions_.erase(who.session);
  if (!s || !s->begun) return;  // nothing of it was kept
  // The server stops: a drill that can be resumed goes on after the next
  // start, its session with it (its last state is written at the close).
  if (s->key && keep_on_stop_) return;
  put(Write{Write::kLeft, s, who.class_code, who.name, who.listed, unix_ms, {}});
  if (!s->key) return;
  s->dirty = false;
  put(Write{Write::kForget, s, who.class_code, who.name, who.listed, unix_ms, {}});
}

void RecordStore::remove_pupil(const std::string& class_code, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  put(Write{Write::kRemovePupil, nullptr, class_code, name, 0, 0, {}});
}

void RecordStore::remove_old() {
  constexpr std::int64_t kDay = 24LL * 3600 * 1000;
  const std::int64_t before = clock_->unix_ms() - settings_.keep_days * kDay;
  std::lock_guard<std::mutex> lock(mutex_);
  put(Write{Write::kRemoveOld, nullptr, "", "", 0, before, {}});
}

}  // namespace web
