// A little of libpq, as the record uses it: a connection and its results
// that free themselves, every value sent as a parameter ($1, $2, ...: no
// SQL is ever built from text), and the connection string told apart from
// a file name and named without its password.
#pragma once

#include <libpq-fe.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace web::pg {

// Whether --records names a PostgreSQL database rather than an SQLite file:
// a URI ("postgresql://…", "postgres://…") or libpq's "key=value …" (a
// word, then "="). A file of such a name is given as "./name".
bool is_postgres(const std::string& target);

// The database as messages name it: "postgresql://USER@HOST:PORT/DB" of
// what the string gives, never its password. nullopt when libpq cannot read
// the string (its own message would quote it).
std::optional<std::string> shown_name(const std::string& target);

// A parameter: text, or NULL.
using Param = std::optional<std::string>;

class Result {
 public:
  Result() = default;
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(Result&& o) noexcept : r_(std::exchange(o.r_, nullptr)) {}
  Result& operator=(Result&& o) noexcept {
    std::swap(r_, o.r_);
    return *this;
  }
  // A command done, or rows (all of them, or one in single-row mode).
  bool ok() const;
  int rows() const { return PQntuples(r_); }
  std::string text(int row, int column) const { return PQgetvalue(r_, row, column); }
  bool is_null(int row, int column) const { return PQgetisnull(r_, row, column) != 0; }
  // Why not ok, on one line.
  std::string error() const;
  PGresult* get() const { return r_; }

 private:
  PGresult* r_ = nullptr;
};

class Connection {
 public:
  // Connects to `target`, which must be is_postgres; ok() false, and
  // error() why, when that fails. The string's own settings win over the
  // defaults here (a connect and a send that give up after some seconds).
  explicit Connection(const std::string& target);
  ~Connection() { PQfinish(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool ok() const { return PQstatus(conn_) == CONNECTION_OK; }
  // libpq's word on the connection, on one line.
  std::string error() const;
  // Why `r` failed: its own message, or else the connection's; never "".
  std::string why(const Result& r) const;
  // Connects again, when the connection was lost; ok() after it says.
  void reset_if_lost();

  Result exec(const char* sql, std::initializer_list<Param> params = {});
  // Sends `sql` for its rows to come one at a time (next_row).
  bool send(const char* sql, std::initializer_list<Param> params);
  bool send(const char* sql, const std::vector<const char*>& values);
  // The next row of what send() asked for: a result with one row, or
  // one with none when all came (ok()) or it failed.
  Result next_row();

 private:
  PGconn* conn_ = nullptr;
};

// libpq's message on one line, its trailing blanks gone.
std::string one_line(const char* message);

}  // namespace web::pg
