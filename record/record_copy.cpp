#include "record/record_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "record/postgres_connection.h"
#include "record/record_schema.h"
#include "record/record_sql.h"
#include "runtime/journal.h"
#include "runtime/messages.h"

namespace web::records {

using texts::Say;

namespace {
constexpr int kMostCopies = 100;
}  // namespace

std::string copy_path(const std::string& path, int version) { return path + ".v" + std::to_string(version); }

std::string keep_copy(sqlite3* db, const std::string& path, int version) {
  // Made here, owner only, as the record itself: it holds the pupils' names.
  // A file of that name is never written over: the copy takes the next name.
  std::string copy;
  int fd = -1;
  for (int n = 1; fd < 0 && n <= kMostCopies; ++n) {
    copy = copy_path(path, version) + (n == 1 ? "" : "-" + std::to_string(n));
    fd = ::open(copy.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0 && errno != EEXIST) return rt::say(Say::kCannotCreate, {copy, std::strerror(errno)});
  }
  if (fd < 0) return rt::say(Say::kCopyNamesTaken, {path, copy_path(path, version)});
  ::close(fd);
  return vacuum_into(db, path, copy);
}

std::string vacuum_into(sqlite3* db, const std::string& path, const std::string& copy) {
  // VACUUM INTO writes every row through SQLite, the WAL's included, into
  // the empty file; the path is bound, never part of the SQL.
  sql::Statement vacuum(db, "VACUUM INTO ?1");
  int rc = vacuum.ok() ? vacuum.bind(1, copy).step() : vacuum.prepare_status();
  if (rc == SQLITE_DONE) return "";
  const std::string error = sqlite3_errmsg(db);
  // Half a copy is no copy: the next start makes it again.
  ::unlink(copy.c_str());
  return rt::say(Say::kCannotCopy, {path, copy, error});
}

int backup(const std::string& path, const std::string& copy) {
  auto refuse = [](const std::string& why) {
    rt::write_line(stderr, rt::Priority::kError, "solnika: " + why);
    return 1;
  };
  if (pg::is_postgres(path)) return refuse(rt::say(Say::kBackupOnlyOfAFile));
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return refuse(rt::say(Say::kCannotOpen, {path, std::strerror(errno)}));
  if (!S_ISREG(st.st_mode)) return refuse(rt::say(Say::kNotARegularFile, {path}));
  // Read-only, without the server's lock: WAL lets it read while the
  // server writes, and VACUUM INTO reads one snapshot of the file.
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  auto close_and = [&](int status) {
    sqlite3_close(db);
    return status;
  };
  if (rc != SQLITE_OK)
    return close_and(refuse(rt::say(Say::kCannotOpen, {path, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)})));
  sqlite3_busy_timeout(db, 5000);
  Inspection holds = inspect(db);
  if (holds.holds != Holds::kRecord && holds.holds != Holds::kOlderVersion)
    return close_and(refuse(refusal(path, holds)));
  // Made here, owner only: it holds the pupils' names. A file of that name
  // is never written over.
  int fd = ::open(copy.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return close_and(refuse(rt::say(Say::kCannotCreate, {copy, std::strerror(errno)})));
  ::close(fd);
  std::string why = vacuum_into(db, path, copy);
  if (!why.empty()) return close_and(refuse(why));
  rt::write_line(stdout, rt::Priority::kInfo, rt::say(Say::kBackupMade, {path, copy}));
  return close_and(0);
}

}  // namespace web::records
