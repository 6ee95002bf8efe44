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
#include <string>
#include <thread>
#include <unordered_map>

#include "record/record_database.h"
#include "runtime/clock_random.h"
#include "session/pupil_events.h"

namespace web {

class RecordStore : public PupilEvents {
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

 private:
  struct Session {
    std::int64_t row = 0;  // 0: not written (yet)
    std::string class_code, name;
  };
  // One write, as it waits: a session begun, renamed or ended, a 展開, a
  // pupil's rows or the old rows removed.
  struct Write {
    enum Kind { kJoined, kRenamed, kLeft, kJudged, kRemovePupil, kRemoveOld } kind;
    std::shared_ptr<Session> session;  // as it was then for kJoined and kRenamed
    std::string class_code, name;
    std::int64_t unix_ms = 0;  // kRemoveOld: the rows before this go
    Judged judged;
  };
  // Writes `w` now, or queues it behind those that wait (under mutex_).
  void put(Write w);
  std::string write(const Write& w);  // "" or the database's word
  // Writes what waits, in order, until one fails or `most` are written;
  // true when nothing waits any more (under mutex_).
  bool write_waiting(std::size_t most);
  void retry_waiting();
  // Said on standard error: writing resumed.
  void resumed();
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
  bool retrying_ = false;  // something waits: the thread tries it again
  std::thread thread_;
};

}  // namespace web
