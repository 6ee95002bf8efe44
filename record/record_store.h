// --records FILE: every 展開 a pupil saw judged, and every session's start
// and end, kept in an SQLite database as they happen. One connection, under
// a mutex (the sessions' strands call in from several threads), its
// statements prepared once; each row is committed before `judged` returns.
// WAL with synchronous=NORMAL: no fsync per answer, and a killed process
// loses nothing committed (a power cut may lose the last moments).
// The WAL is copied back into the file (checkpointed) by a thread of the
// store's own, on a second connection, so that no answer waits for the
// disk's sync: the writer never checkpoints while the store is open.
//
// With the answers it keeps the drills that can be resumed (DrillKeeper):
// a drill's state after each step waits in memory, the latest only, and is
// written with the drill's next answer, in the answer's own transaction,
// or with the others' states every Settings::state_every, so that a key
// costs no write of its own; a server killed in the middle of a lesson
// loses at most that much of the pupils' typing, and never an answer that
// its state shows. Only the SHA-256 of a drill's resume key is kept.
//
// A write that fails (a full disk, another program's lock) loses nothing:
// it and every later one wait in memory, in order, up to Settings::
// max_waiting, and the checkpointer thread tries them again every
// Settings::retry_every until the file takes them, each written once.
// Standard error says when writing stopped and when it resumed; behind()
// tells the teacher's page meanwhile.
//
// The file is made readable by its owner only, before SQLite opens it
// (the -wal and -shm files take its mode), and locked (flock) against a
// second server for as long as the store is open; readers (the CSV,
// solnika --report) open it apart, read-only, without that lock.
#pragma once

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "record/listed_pupil.h"
#include "record/practice_answer.h"
#include "record/record_sql.h"
#include "session/drill_keeper.h"
#include "session/pupil_events.h"

namespace web {

// Why a record file was refused, for standard error.
class RecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RecordStore : public PupilEvents, public DrillKeeper {
 public:
  struct Settings {
    // How long a write waits for another program's lock on the file.
    std::chrono::milliseconds busy_timeout{1000};
    // The checkpointer runs when the WAL has this many frames not yet
    // copied back, and at least this often while anything was written.
    int checkpoint_frames = 1000;
    std::chrono::milliseconds checkpoint_every{1000};
    // Past this many frames in the WAL, it is made to start again from its
    // beginning (see RecordStore::checkpoint).
    int restart_frames = 10000;
    // Writes that wait for the file at most, and how often they are tried.
    std::size_t max_waiting = 100000;
    std::chrono::milliseconds retry_every{1000};
    // How often the drills' states that changed are written, at most.
    std::chrono::milliseconds state_every{500};
  };
  // Opens FILE or creates it (mode 0600); throws RecordError when it is no
  // record of this program, is in use, or cannot be made.
  explicit RecordStore(const std::string& path) : RecordStore(path, Settings{}) {}
  RecordStore(const std::string& path, Settings settings);
  ~RecordStore() override;
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  const std::string& path() const { return path_; }
  // Whether a write has failed (said on standard error, once a time).
  bool failed() const;
  // Writes that wait for the file to take them.
  std::size_t waiting() const;
  bool behind() const override { return waiting() > 0; }

  void joined(const Pupil& who, std::int64_t unix_ms) override;
  void judged(const Pupil& who, const Judged& what) override;
  // Kept at once, so that a report made while the pupil is still on the
  // page names them, whether or not they have pressed 展開 yet.
  void renamed(const Pupil& who, std::int64_t unix_ms) override;
  void left(const Pupil& who, std::int64_t unix_ms) override;

  // The class lists kept with the record (record_store_list.cpp): read once
  // at the start, each change written as the teacher makes it. A change the
  // file does not take is refused (said on standard error): nothing, false.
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
  // already kept adds nothing. How many were new; nothing when the file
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
  // kept drill let go.
  struct Write {
    enum Kind { kJoined, kRenamed, kLeft, kJudged, kForget } kind;
    std::shared_ptr<Session> session;  // as it was then for kJoined and kRenamed
    std::string class_code, name;
    std::int64_t listed = 0;
    std::int64_t unix_ms = 0;
    Judged judged;
  };
  // Writes `w` now, or queues it behind those that wait (under mutex_).
  void put(Write w);
  int write(const Write& w);  // an SQLite result
  int write_state(const Session& s);
  // The answer and the drill's state after it, in one transaction; false
  // (nothing written) when the file refuses them.
  bool write_with_state(const Write& w, Session& s);
  // Writes the states that changed, in turns (on the checkpointer's thread).
  void flush_states();
  void states_due();  // wakes the checkpointer for them (under mutex_)
  void let_go_locked(const StoredDrill& drill);
  // Every prepared statement of the writer's.
  std::array<sql::Statement*, 9> statements() {
    return {&add_session_, &rename_session_, &end_session_, &add_expansion_, &save_state_,
            &drop_state_,  &begin_,          &commit_,      &rollback_};
  }
  // Writes what waits, in order, until one fails or `most` are written;
  // true when nothing waits any more (under mutex_).
  bool write_waiting(std::size_t most);
  void retry_waiting();
  // Said on standard error: writing stopped, or resumed.
  void stopped(int rc);
  void resumed();
  // A change of the class lists: run now, said on standard error when it fails.
  bool list_write(sql::Statement& s);
  // The session's record, its class and name brought up to date.
  std::shared_ptr<Session> session_of(const Pupil& who);
  // SQLite's word after each commit of the writer: the WAL's frames.
  static int committed(void* self, sqlite3*, const char*, int frames);
  void checkpointer();
  void checkpoint();

  std::string path_;
  int lock_fd_ = -1;
  sqlite3* db_ = nullptr;
  mutable std::mutex mutex_;
  sql::Statement add_session_, rename_session_, end_session_, add_expansion_;
  sql::Statement save_state_, drop_state_, begin_, commit_, rollback_;
  std::vector<std::shared_ptr<Session>> dirty_;  // their states wait to be written
  bool keep_on_stop_ = false;
  std::unordered_map<std::uint64_t, std::shared_ptr<Session>> sessions_;
  std::deque<Write> waiting_;
  std::atomic<std::size_t> waiting_count_{0};
  std::size_t waited_answers_ = 0;  // written since writing stopped
  std::size_t lost_ = 0;            // answers not kept: more than max_waiting waited
  bool dropping_ = false;           // since then (said once)
  bool failed_ = false;

  // The checkpointer's: its connection, and what wakes it (under wake_mutex_).
  Settings settings_;
  sqlite3* checkpoint_db_ = nullptr;
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  int wal_frames_ = 0;    // in the WAL at the last commit
  int seen_frames_ = 0;   // of them, what the last checkpoint found
  bool written_ = false;  // since the last checkpoint
  bool stopping_ = false;
  bool retrying_ = false;    // something waits: the checkpointer tries it again
  bool states_due_ = false;  // drills' states wait to be written
  std::thread thread_;
};

}  // namespace web
