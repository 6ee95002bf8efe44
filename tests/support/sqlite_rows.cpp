/*
 * Runs SQL on a database file through a connection opened and closed within each call. Errors
 * become non-fatal gtest failures, so the calling test goes on.
 */
#include "tests/support/sqlite_rows.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace sqltest {

Rows rows(const std::string& path, const std::string& query) {
  sqlite3* db = nullptr;
  Rows out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db);
    // SQLite usually hands out a handle even when opening fails, and it must be closed too.
    sqlite3_close(db);
    return out;
  }
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, query.c_str(), -1, &s, nullptr) != SQLITE_OK)
    ADD_FAILURE() << query << ": " << sqlite3_errmsg(db);
  // If prepare failed, the loop is skipped and this value keeps the check below from reporting a
  // second failure.
  int rc = SQLITE_DONE;
  while (s && (rc = sqlite3_step(s)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
      const unsigned char* t = sqlite3_column_text(s, i);
      row.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
    }
    out.push_back(row);
  }
  if (rc != SQLITE_DONE) ADD_FAILURE() << query << ": " << sqlite3_errmsg(db);
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

// sqlite3_open creates a missing file, unlike the read-only open in rows(); `text` may hold
// several statements.
void exec(const std::string& path, const std::string& text) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) ADD_FAILURE() << "cannot open " << path;
  char* error = nullptr;
  if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
    ADD_FAILURE() << text << ": " << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

}  // namespace sqltest
