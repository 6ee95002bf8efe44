// A little of SQLite's C interface, as the record uses it: a connection and
// prepared statements that finalise themselves, every value bound as a
// parameter (no SQL is ever built from text).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace web::sql {

class Statement {
 public:
  Statement() = default;
  // Prepares `text`; `ok()` false (and `error()` why) when that fails.
  Statement(sqlite3* db, const char* text);
  ~Statement();
  Statement(Statement&& o) noexcept;
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  int prepare_status() const { return prepared_; }
  // Parameters are numbered from 1, as SQLite numbers them.
  Statement& bind(int i, std::int64_t v);
  Statement& bind(int i, std::string_view v);
  Statement& bind_null(int i);
  Statement& bind_blob(int i, std::string_view bytes);
  // SQLITE_ROW, SQLITE_DONE or an error.
  int step();
  // Ready to run again, parameters cleared.
  void reset();
  std::int64_t integer(int column) const;
  std::string text(int column) const;
  std::string blob(int column) const;
  bool is_null(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int prepared_ = SQLITE_OK;
};

// Runs `text`, which takes no parameters, to its end: SQLITE_OK or the error.
int run(sqlite3* db, const char* text);

}  // namespace web::sql
