// The tables of a record file, their version, and telling whether a file
// holds such a record: shared by the server that writes it and the readers
// (the CSV, solnika --report).
#pragma once

#include <sqlite3.h>

#include <string>

namespace web::records {

// PRAGMA user_version of the tables below; a later program that changes
// them counts it up. PRAGMA application_id tells this program's files apart.
inline constexpr int kSchemaVersion = 6;
inline constexpr int kApplicationId = 0x536f6c6e;  // "Soln"

// The tables, made in one transaction with the two pragmas. Times are UTC
// text as record_time.h writes them.
extern const char kCreateTables[];

// What brings a record of version `from` (1 or later, below kSchemaVersion)
// up to kSchemaVersion, run in one transaction; nullptr for another version:
// the steps from each version to the next, one after the other. Every row
// stays as it was: a column or table is only ever added, and a column is
// NULL in the rows written before it.
const char* migration_from(int from);

// What a file opened by SQLite holds.
enum class Holds {
  kNothing,       // an empty database: the tables are still to be made
  kRecord,        // a record of this version
  kNotADatabase,  // not SQLite at all
  kOtherTables,   // SQLite, but not a record of this program
  kOlderVersion,  // a record of an earlier version, which migration_from brings up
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
