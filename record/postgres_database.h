// The record in a PostgreSQL database (--records postgresql://…), which
// several servers, on one machine or several, share: each keeps its own
// sessions' rows, and every teacher's download reads every server's. One
// connection; each write is one statement, committed when it returns.
//
// At the start, under an advisory lock (a second server starting at the
// same moment waits for it), the version table solnika_schema says which
// steps of record_schema.h the database has, and the missing ones run, in
// the same transaction: an empty database gets the tables, an older record
// is brought up, and one of a later version, or tables of another program
// of the same names, are refused. A lost connection is made again by the
// store's retries (RecordDatabase::reconnect).
#pragma once

#include <string>

#include "record/postgres_connection.h"
#include "record/record_database.h"

namespace web {

class PostgresDatabase : public RecordDatabase {
 public:
  // Throws RecordError when the database cannot be reached or holds no
  // record of this program's version.
  explicit PostgresDatabase(const std::string& target);

  const std::string& name() const override { return name_; }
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
  std::string begin() override { return command("BEGIN", {}); }
  std::string commit() override { return command("COMMIT", {}); }
  void rollback() override { command("ROLLBACK", {}); }
  std::string stored_states(std::vector<StoredState>& out) override;
  std::string end_if_running(std::int64_t session, std::int64_t unix_ms) override;
  std::string listed_pupils(std::vector<ListedPupil>& out) override;
  std::string list_only_classes(std::vector<std::string>& out) override;
  std::string add_listed(const ListedPupil& p, std::int64_t& id) override;
  std::string add_practice(const ListedPupil& who, const PracticeAnswer& answer, bool& added) override;
  std::string change_listed(const ListedPupil& p) override;
  std::string remove_listed(std::int64_t id) override;
  std::string set_list_only(const std::string& class_code, bool list_only) override;
  void reconnect() override { conn_.reset_if_lost(); }

 private:
  // "" or why not: one statement, autocommitted.
  std::string command(const char* sql, std::initializer_list<pg::Param> params);
  // Notes whether `r` failed with the connection: see unsure_.
  void after(const pg::Result& r);
  // Each of `sqls` with the same parameters, in one transaction.
  std::string in_transaction(std::initializer_list<const char*> sqls,
                             std::initializer_list<pg::Param> params);
  // Brings the tables to this version; why not, or "".
  std::string migrate();

  std::string name_;
  pg::Connection conn_;
  // The last write failed with its connection: the server may have
  // committed it before its answer was lost. The next write is that one
  // tried again (RecordDatabase's promise): a row it adds is looked for
  // first, so that it is kept once. (Its updates and removals are the same
  // done twice.)
  bool unsure_ = false;
};

// The name of `target` for messages (pg::shown_name), or what says that
// the connection string cannot be read.
std::string postgres_name(const std::string& target);

}  // namespace web
