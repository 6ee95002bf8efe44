// --records: every 展開 a pupil saw judged, and every session's start and
// end, kept in a database (record/record_database.h: an SQLite file or
// PostgreSQL) as they happen, each row committed before `judged` returns.
// The sessions' strands call in from several threads: one write at a time,
// under a mutex.
//
// A write that fails (a full disk, another program's lock, a database
// server gone) loses nothing: it and every later one wait in memory, in
// order, up to Settings::max_waiting, and the store's thread tries them
// again every Settings::retry_every until the database takes them, each
// written once. Standard error says when writing stopped and when it
// resumed; behind() tells the teacher's page meanwhile.
//
// With the answers it keeps the drills that can be resumed (DrillKeeper):
// a drill's state after each step waits in memory, the latest only, and is
// written with the drill's next answer, in the answer's own transaction,
// or with the others' states every Settings::state_every, so that a key
// costs no write of its own; a server killed in the middle of a lesson
// loses at most that much of the pupils' typing, and never an answer that
// its state shows. Only the SHA-256 of a drill's resume key is kept.
//
// With Settings::keep_days, the rows older than that are removed when the
// store opens and then every Settings::remove_every, in order with the
// writes (a removal that fails waits as they do).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "record/listed_pupil.h"
#include "record/practice_answer.h"
#include "record/record_database.h"
#include "runtime/clock_random.h"
#include "session/drill_keeper.h"
#include "session/pupil_events.h"

namespace web {

class RecordStore : public PupilEvents, public DrillKeeper {
 public:
  using Settings = RecordSettings;
  // Opens the database `target` names (record/record_database.h's
  // open_database); throws RecordError when it is refused. `clock` tells
  // which rows are older than Settings::keep_days (the system's when null).
  explicit RecordStore(const std::string& target) : RecordStore(target, Settings{}) {}
  RecordStore(const std::string& target, Settings settings, rt::Clock* clock = nullptr);
  ~RecordStore() override;
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // What readers open (the CSV): the file, or the connection string.
  const std::string& path() const { return target_; }
  // The record as messages name it (no password).
  const std::string& name() const { return db_->name(); }
  // Whether a write has failed (said on standard error, once a time).
  bool failed() const;
  // Writes that wait for the database to take them.
  std::size_t waiting() const;
  bool behind() const override { return waiting() > 0; }

  void joined(const Pupil& who, std::int64_t unix_ms) override;
  void judged(const Pupil& who, const Judged& what) override;
  // Kept at once, so that a report made while the pupil is still on the
  // page names them, whether or not they have pressed 展開 yet.
  void renamed(const Pupil& who, std::int64_t unix_ms) override;
  void left(const Pupil& who, std::int64_t unix_ms) override;

  // Removes every row of the pupil `name` of class `class_code` (""
  // the default class): their sessions and their answers, in order with
  // the writes before it.
  void remove_pupil(const std::string& class_code, const std::string& name);

  // The class lists kept with the record (record_store_list.cpp): read once
  // at the start, each change written as the teacher makes it. A change the
  // database does not take is refused (said on standard error): nothing, false.
  std::vector<ListedPupil> listed_pupils();
  // The classes that take only the pupils of their list.
  std::vector<std::string> list_only_classes();
  std::optional<std::int64_t> add_listed(const ListedPupil& p);  // the new pupil's id
  bool change_listed(const ListedPupil& p);
  // Off the list; the rows that name the pupil keep naming them.
  bool remove_listed(std::int64_t id);
  bool set_list_only(const std::string& class_code, bool list_only);
  // Answers of the practice page, under the pupil `who` of the class list
  // (record_store_practice.cpp): all or none, in one transaction; an id
  // already kept adds nothing. How many were new; nothing when the record
  // did not take them (said on standard error).
  std::optional<int> keep_practice(const ListedPupil& who, const std::vector<PracticeAnswer>& answers);

  void keyed(const Pupil& who, const KeyHash& hash) override;
  void saved(const Pupil& who, const std::string& state, std::int64_t unix_ms) override;
  void keep_on_stop() override;
  std::vector<StoredDrill> stored(std::int64_t now_ms, std::int64_t resume_ms) override;
  void restored(const Pupil& who, const StoredDrill& drill) override;
  void let_go(const StoredDrill& drill) override;

 private:
  struct Session {
    std::int64_t row = 0;  // 0: not written (yet)
    // A session is written once something of it is worth keeping (a
    // resume key, a name, an answer): a connection that only took up
    // another session's drill leaves no row.
    bool begun = false;
    std::int64_t started_ms = 0;
    std::string class_code, name;
    std::int64_t listed = 0;  // the pupil of the class list, 0 for none
    // A drill that can be resumed: its key's hash, its latest state and
    // when, and whether that waits to be written.
    std::optional<KeyHash> key;
    std::string state;
    std::int64_t saved_ms = 0;
    bool dirty = false;
  };
  // One write, as it waits: a session begun, renamed or ended, a 展開, a
  // kept drill let go, a pupil's rows or the old rows removed.
  struct Write {
    enum Kind { kJoined, kRenamed, kLeft, kJudged, kForget, kRemovePupil, kRemoveOld } kind;
    std::shared_ptr<Session> session;  // as it was then for kJoined and kRenamed
    std::string class_code, name;
    std::int64_t listed = 0;
    std::int64_t unix_ms = 0;  // kRemoveOld: the rows before this go
    Judged judged;
  };
  // Writes `w` now, or queues it behind those that wait (under mutex_).
  void put(Write w);
  std::string write(const Write& w);  // "" or the database's word
  std::string write_state(const Session& s);
  // The answer and the drill's state after it, in one transaction; false
  // (nothing written) when the database refuses them.
  bool write_with_state(const Write& w, Session& s);
  // Writes the states that changed, in turns (on the store's thread).
  void flush_states();
  void states_due();  // wakes the store's thread for them (under mutex_)
  void let_go_locked(const StoredDrill& drill);
  // A change of the class lists: said on standard error when it fails.
  bool list_write(const std::string& why);
  // Writes what waits, in order, until one fails or `most` are written;
  // true when nothing waits any more (under mutex_).
  bool write_waiting(std::size_t most);
  void retry_waiting();
  // Said on standard error: writing resumed.
  void resumed();
  // Writes the session's row (in order with the rest) if it is not yet.
  void begin(const std::shared_ptr<Session>& s);
  // The session's record, its class and name brought up to date.
  std::shared_ptr<Session> session_of(const Pupil& who);
  // --keep-days: the removal of what is older, due now.
  void remove_old();
  void run();  // the store's thread

  std::string target_;
  Settings settings_;
  rt::SystemClock system_clock_;
  rt::Clock* clock_;
  std::unique_ptr<RecordDatabase> db_;
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::shared_ptr<Session>> sessions_;
  std::vector<std::shared_ptr<Session>> dirty_;  // their states wait to be written
  bool keep_on_stop_ = false;
  std::deque<Write> waiting_;
  std::atomic<std::size_t> waiting_count_{0};
  std::size_t waited_answers_ = 0;  // written since writing stopped
  std::size_t lost_ = 0;            // answers not kept: more than max_waiting waited
  bool dropping_ = false;           // since then (said once)
  bool failed_ = false;

  // What wakes the thread (under wake_mutex_).
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool retrying_ = false;    // something waits: the thread tries it again
  bool states_due_ = false;  // drills' states wait to be written
  std::thread thread_;
};

}  // namespace web
