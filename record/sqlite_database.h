// The record in an SQLite file, the embedded default. One connection, its
// statements prepared once; each row is committed before its write returns.
// WAL with synchronous=NORMAL: no fsync per answer, and a killed process
// loses nothing committed (a power cut may lose the last moments).
// The WAL is copied back into the file (checkpointed) by a thread of its
// own, on a second connection, so that no answer waits for the disk's
// sync: the writer never checkpoints while the file is open.
//
// The file is made readable by its owner only, before SQLite opens it
// (the -wal and -shm files take its mode), and locked (flock) against a
// second server for as long as it is open; readers (the CSV, solnika
// --report) open it apart, read-only, without that lock. A record of an
// earlier version is copied (record_copy.h) and then migrated.
#pragma once

#include <sqlite3.h>

#include <array>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>

#include "record/record_database.h"
#include "record/record_sql.h"

namespace web {

class SqliteDatabase : public RecordDatabase {
 public:
  // Opens FILE or creates it (mode 0600); throws RecordError when it is no
  // record of this program, is in use, or cannot be made.
  SqliteDatabase(const std::string& path, const RecordSettings& settings);
  ~SqliteDatabase() override;
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  const std::string& name() const override { return path_; }
  std::string add_session(const std::string& class_code, const std::string& name, std::int64_t listed,
                          std::int64_t unix_ms, std::int64_t& row) override;
  std::string rename_session(std::int64_t row, const std::string& class_code, const std::string& name,
                             std::int64_t listed) override;
  std::string end_session(std::int64_t row, std::int64_t unix_ms) override;
  std::string add_expansion(std::int64_t session, const std::string& class_code, const std::string& name,
                            std::int64_t listed, const Judged& what) override;
  std::string remove_pupil(const std::string& class_code, const std::string& name) override;
  std::string remove_before(std::int64_t unix_ms) override;
  std::string save_state(std::int64_t session, const std::string& key_hash, std::int64_t unix_ms,
                         const std::string& state) override;
  std::string drop_state(std::int64_t session) override;
  std::string begin() override { return step(begin_); }
  std::string commit() override { return step(commit_); }
  void rollback() override { step(rollback_); }
  std::string stored_states(std::vector<StoredState>& out) override;
  std::string end_if_running(std::int64_t session, std::int64_t unix_ms) override;
  std::string listed_pupils(std::vector<ListedPupil>& out) override;
  std::string list_only_classes(std::vector<std::string>& out) override;
  std::string add_listed(const ListedPupil& p, std::int64_t& id) override;
  std::string add_practice(const ListedPupil& who, const PracticeAnswer& answer, bool& added) override;
  std::string change_listed(const ListedPupil& p) override;
  std::string remove_listed(std::int64_t id) override;
  std::string set_list_only(const std::string& class_code, bool list_only) override;
  void retrying(bool on) override;

 private:
  // Steps `s` once, autocommitted; "" or SQLite's word.
  std::string step(sql::Statement& s);
  // Runs each of `texts`, ?1 and ?2 bound to `a` and `b`, in one transaction.
  std::string in_transaction(std::initializer_list<const char*> texts, const std::string& a,
                             const std::string& b);
  // SQLite's word after each commit of the writer: the WAL's frames.
  static int committed(void* self, sqlite3*, const char*, int frames);
  void checkpointer();
  void checkpoint();

  std::string path_;
  RecordSettings settings_;
  int lock_fd_ = -1;
  sqlite3* db_ = nullptr;
  sql::Statement add_session_, rename_session_, end_session_, add_expansion_;
  sql::Statement save_state_, drop_state_, begin_, commit_, rollback_;
  // Every prepared statement of the writer's.
  std::array<sql::Statement*, 9> statements() {
    return {&add_session_, &rename_session_, &end_session_, &add_expansion_, &save_state_,
            &drop_state_,  &begin_,          &commit_,      &rollback_};
  }

  // The checkpointer's: its connection, and what wakes it (under wake_mutex_).
  sqlite3* checkpoint_db_ = nullptr;
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  int wal_frames_ = 0;    // in the WAL at the last commit
  int seen_frames_ = 0;   // of them, what the last checkpoint found
  bool written_ = false;  // since the last checkpoint
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace web
