// The tables of a record, their version, and telling whether an SQLite file
// holds such a record: shared by the server that writes it and the readers
// (the CSV, solnika --report), for SQLite and PostgreSQL alike.
//
// The tables are described once, as the numbered steps that made them:
// step N brings a record of version N-1 to version N, and a new record is
// made by running every step from version 0. Each database writes the
// steps in its own SQL (sql_of). A later program that changes the tables
// adds a step at the end; rows already kept stay as they were.
#pragma once

#include <sqlite3.h>

#include <span>
#include <string>
#include <vector>

namespace web::records {

// The version of a record made by every step: PRAGMA user_version of an
// SQLite record, the version table's row in PostgreSQL. It is the number of
// steps (record_schema.cpp checks). PRAGMA application_id tells this
// program's SQLite files apart.
inline constexpr int kSchemaVersion = 6;
inline constexpr int kApplicationId = 0x536f6c6e;  // "Soln"

enum class ColumnType {
  kRowId,       // the table's key, given by the database
  kInteger,     // 64 bits
  kText,        // UTF-8; times as record_time.h writes them
  kSessionRow,  // a row of sessions
  kSessionKey,  // a row of sessions, and the table's key: one row to a session
  kBytes,       // bytes, not text
  kTextKey,     // text, the table's key
  kPupilRow,    // a row of pupils (a class list's)
};

struct Column {
  const char* name;
  ColumnType type;
  bool not_null;
  const char* default_value = nullptr;  // SQL of a constant, for the rows made before it
};

struct Change {
  enum Kind { kCreateTable, kAddColumn, kCreateIndex, kCreateUniqueIndex } kind;
  const char* table;
  std::vector<Column>
      columns;  // kCreateTable: all; kAddColumn: the one; kCreateIndex, kCreateUniqueIndex: the keys
  const char* index = nullptr;  // kCreateIndex, kCreateUniqueIndex: its name
};

struct Step {
  int version;  // what the step brings the record to
  std::vector<Change> changes;
};

// Every step, in order: steps()[i] has version i + 1.
std::span<const Step> steps();

enum class Dialect { kSqlite, kPostgres };
// The statements of the steps after `from` up to kSchemaVersion, each
// ended by ";", without the version's own bookkeeping.
std::string sql_of(int from, Dialect dialect);

// The tables made in an empty SQLite database, with the two pragmas; run
// in one transaction.
std::string sqlite_create_tables();
// What brings an SQLite record of version `from` (1 or later, below
// kSchemaVersion) up to it, run in one transaction; "" for another version.
std::string sqlite_migration_from(int from);

// What a file opened by SQLite holds.
enum class Holds {
  kNothing,       // an empty database: the tables are still to be made
  kRecord,        // a record of this version
  kNotADatabase,  // not SQLite at all
  kOtherTables,   // SQLite, but not a record of this program
  kOlderVersion,  // a record of an earlier version, which the steps bring up
  kOtherVersion,  // a record of another version
  kLocked,        // another program holds it locked
  kUnreadable,    // any other failure (the message says)
};
struct Inspection {
  Holds holds = Holds::kUnreadable;
  int version = 0;    // kOlderVersion, kOtherVersion: which
  std::string error;  // kUnreadable: SQLite's message
};
Inspection inspect(sqlite3* db);

// Why `path` is refused, for standard error (after "solnika: ").
std::string refusal(const std::string& path, const Inspection& why);

}  // namespace web::records
