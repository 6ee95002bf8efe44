#include "record/record_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "record/record_sql.h"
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

}  // namespace web::records
