#include "record/record_store.h"

#include <cstdio>
#include <system_error>

#include "runtime/journal.h"
#include "runtime/messages.h"

namespace web {

using texts::Say;

namespace {

// A write as standard error names it, by its kind.
Say what_is(int kind) {
  static const Say kWhat[] = {Say::kRecordSession,   Say::kRecordName,        Say::kRecordSessionEnd,
                              Say::kRecordExpansion, Say::kRecordRemovePupil, Say::kRecordRemoveOld};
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
  std::unique_lock<std::mutex> lock(wake_mutex_);
  while (true) {
    // No timer while nothing waits and nothing is removed: an idle server
    // does not wake.
    auto woken = [this] { return stopping_ || retrying_; };
    if (removing)
      wake_.wait_until(lock, next_removal, woken);
    else
      wake_.wait(lock, woken);
    if (!stopping_ && retrying_) wake_.wait_for(lock, settings_.retry_every, [this] { return stopping_; });
    if (stopping_) break;
    const bool retry = retrying_;
    lock.unlock();
    if (retry) retry_waiting();
    if (removing && Clock::now() >= next_removal) {
      remove_old();
      next_removal = Clock::now() + settings_.remove_every;
    }
    lock.lock();
  }
  lock.unlock();
  // What came before the stop, while the database is still open.
  retry_waiting();
}

bool RecordStore::failed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

std::size_t RecordStore::waiting() const { return waiting_count_.load(std::memory_order_relaxed); }

std::string RecordStore::write(const Write& w) {
  switch (w.kind) {
    case Write::kJoined:
      return db_->add_session(w.class_code, w.name, w.unix_ms, w.session->row);
    case Write::kRenamed:
      if (w.session->row == 0) return "";  // its session's row was never written
      return db_->rename_session(w.session->row, w.class_code, w.name);
    case Write::kLeft:
      if (w.session->row == 0) return "";
      return db_->end_session(w.session->row, w.unix_ms);
    case Write::kJudged:
      return db_->add_expansion(w.session ? w.session->row : 0, w.class_code, w.name, w.judged);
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
  if (s->class_code != who.class_code || s->name != who.name) {
    s->class_code = who.class_code;
    s->name = who.name;
    put(Write{Write::kRenamed, s, who.class_code, who.name, 0, {}});
  }
  return s;
}

void RecordStore::joined(const Pupil& who, std::int64_t unix_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto s = std::make_shared<Session>();
  s->class_code = who.class_code;
  s->name = who.name;
  sessions_[who.session] = s;
  put(Write{Write::kJoined, s, who.class_code, who.name, unix_ms, {}});
}

void RecordStore::judged(const Pupil& who, const Judged& what) {
  std::lock_guard<std::mutex> lock(mutex_);
  put(Write{Write::kJudged, session_of(who), who.class_code, who.name, what.unix_ms, what});
}

void RecordStore::renamed(const Pupil& who, std::int64_t) {
  std::lock_guard<std::mutex> lock(mutex_);
  session_of(who);  // the new name written, or waiting in order with the rest
}

void RecordStore::left(const Pupil& who, std::int64_t unix_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::shared_ptr<Session> s = session_of(who);
  sessions_.erase(who.session);
  if (s) put(Write{Write::kLeft, s, who.class_code, who.name, unix_ms, {}});
}

void RecordStore::remove_pupil(const std::string& class_code, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  put(Write{Write::kRemovePupil, nullptr, class_code, name, 0, {}});
}

void RecordStore::remove_old() {
  constexpr std::int64_t kDay = 24LL * 3600 * 1000;
  const std::int64_t before = clock_->unix_ms() - settings_.keep_days * kDay;
  std::lock_guard<std::mutex> lock(mutex_);
  put(Write{Write::kRemoveOld, nullptr, "", "", before, {}});
}

}  // namespace web
