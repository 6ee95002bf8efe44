// The copy of a record kept before a migration changes it: beside the
// file, named after the version it holds ("record.db.v1"), owner only.
#pragma once

#include <sqlite3.h>

#include <string>

namespace web::records {

std::string copy_path(const std::string& path, int version);

// Copies the record `db` holds (what its WAL holds too) into copy_path;
// `db` must not be in a transaction.
// A copy already there is kept as it is: it was made by an earlier start
// whose migration did not finish, so it holds the same version. "" when
// the copy is there, otherwise why not.
std::string keep_copy(sqlite3* db, const std::string& path, int version);

}  // namespace web::records
