// Where the record is kept: an SQLite file (record/sqlite_database.h) or a
// PostgreSQL database (record/postgres_database.h). The store
// (record/record_store.h) writes through this, one write at a time from
// one thread at a time, and keeps what fails waiting in order: the
// databases know nothing of that.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "record/listed_pupil.h"
#include "record/practice_answer.h"
#include "session/pupil_events.h"

namespace web {

// Why a record was refused, for standard error.
class RecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RecordSettings {
  // How long a write waits for another program's lock on an SQLite file.
  std::chrono::milliseconds busy_timeout{1000};
  // SQLite's checkpointer runs when the WAL has this many frames not yet
  // copied back, and at least this often while anything was written.
  int checkpoint_frames = 1000;
  std::chrono::milliseconds checkpoint_every{1000};
  // Past this many frames in the WAL, it is made to start again from its
  // beginning (see SqliteDatabase::checkpoint).
  int restart_frames = 10000;
  // Writes that wait for the database at most, and how often they are tried.
  std::size_t max_waiting = 100000;
  std::chrono::milliseconds retry_every{1000};
  // How often the drills' states that changed are written, at most.
  std::chrono::milliseconds state_every{500};
  // --keep-days: rows older than this many days are removed, at the start
  // and then every `remove_every`; 0 keeps every row.
  int keep_days = 0;
  std::chrono::milliseconds remove_every{std::chrono::hours(1)};
};

class RecordDatabase {
 public:
  virtual ~RecordDatabase() = default;

  // The record as messages name it: a file's path, or a PostgreSQL
  // database without its password.
  virtual const std::string& name() const = 0;

  // Each write is committed when it returns "", or not made at all and
  // the database's word for why comes back (or, its connection lost on the
  // way, perhaps made). A write that failed is the next one asked for
  // again, before any other.
  // `listed`: the pupil of the class list a row names, 0 for none.
  virtual std::string add_session(const std::string& class_code, const std::string& name, std::int64_t listed,
                                  std::int64_t unix_ms, std::int64_t& row) = 0;
  virtual std::string rename_session(std::int64_t row, const std::string& class_code, const std::string& name,
                                     std::int64_t listed) = 0;
  virtual std::string end_session(std::int64_t row, std::int64_t unix_ms) = 0;
  // `session` 0: its session's row was never written.
  virtual std::string add_expansion(std::int64_t session, const std::string& class_code,
                                    const std::string& name, std::int64_t listed, const Judged& what) = 0;
  // An answer of the practice page under the class list's pupil `who`, no
  // session's; `added` false when its id was already kept (nothing written).
  virtual std::string add_practice(const ListedPupil& who, const PracticeAnswer& answer, bool& added) = 0;
  // Every row of the pupil `name` of class `class_code`, sessions and answers.
  virtual std::string remove_pupil(const std::string& class_code, const std::string& name) = 0;
  // The answers judged before `unix_ms`, and the sessions that no answer
  // names any more that began before it and have ended (or began a week
  // before it: a killed server never ended them).
  virtual std::string remove_before(std::int64_t unix_ms) = 0;

  // The drills kept beyond the process (drill_states): the state of the
  // session `session`'s drill put in or replaced, or dropped. Hashes and
  // states are bytes.
  virtual std::string save_state(std::int64_t session, const std::string& key_hash, std::int64_t unix_ms,
                                 const std::string& state) = 0;
  virtual std::string drop_state(std::int64_t session) = 0;
  // The writes between begin() and commit() are one transaction;
  // rollback() undoes them (after a write or the commit failed).
  virtual std::string begin() = 0;
  virtual std::string commit() = 0;
  virtual void rollback() = 0;
  // Every drill kept, with its session's class and name.
  struct StoredState {
    std::string key_hash;
    std::int64_t session = 0;
    std::string class_code, name, saved, state;
    std::int64_t listed = 0;
    int number = 0;
  };
  virtual std::string stored_states(std::vector<StoredState>& out) = 0;
  // The session ended at `unix_ms`, unless it has ended already.
  virtual std::string end_if_running(std::int64_t session, std::int64_t unix_ms) = 0;

  // The class lists (pupils, classes): the pupils not taken off them, and
  // the classes that take only the pupils of their list; a pupil added
  // (`id` the new one's), changed or taken off (the rows that name them
  // keep naming them), a class's switch set.
  virtual std::string listed_pupils(std::vector<ListedPupil>& out) = 0;
  virtual std::string list_only_classes(std::vector<std::string>& out) = 0;
  virtual std::string add_listed(const ListedPupil& p, std::int64_t& id) = 0;
  virtual std::string change_listed(const ListedPupil& p) = 0;
  virtual std::string remove_listed(std::int64_t id) = 0;
  virtual std::string set_list_only(const std::string& class_code, bool list_only) = 0;

  // Around a turn of the store's retries of what waits: SQLite waits for
  // no lock meanwhile.
  virtual void retrying(bool /*on*/) {}
  // Before such a turn, with nothing else writing: a connection lost is
  // made again. May take a while.
  virtual void reconnect() {}
};

// The database `target` names: a PostgreSQL connection string
// ("postgresql://…" or "key=value …", see is_postgres), or an SQLite file.
// Throws RecordError when it cannot be opened or reached, or holds no
// record of this program's.
std::unique_ptr<RecordDatabase> open_database(const std::string& target, const RecordSettings& settings);

// `target` as messages name it: a file's path, or the database without
// the connection string's password (RecordDatabase::name).
std::string shown_target(const std::string& target);

}  // namespace web
