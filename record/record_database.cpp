/*
 * Chooses between PostgreSQL and SQLite by the target's text alone, with the same test for opening
 * and for naming, so the two agree; settings reach only SQLite.
 */
#include "record/record_database.h"

#include "record/postgres_connection.h"
#include "record/postgres_database.h"
#include "record/sqlite_database.h"

namespace web {

std::unique_ptr<RecordDatabase> open_database(const std::string& target, const RecordSettings& settings) {
  if (pg::is_postgres(target)) return std::make_unique<PostgresDatabase>(target);
  return std::make_unique<SqliteDatabase>(target, settings);
}

std::string shown_target(const std::string& target) {
  return pg::is_postgres(target) ? postgres_name(target) : target;
}

}  // namespace web
