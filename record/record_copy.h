// The copy of a record kept before a migration changes it: beside the
// file, named after the version it holds ("record.db.v1"), owner only.
#pragma once

#include <sqlite3.h>

#include <string>

namespace web::records {

std::string copy_path(const std::string& path, int version);

// Copies the record `db` holds (what its WAL holds too) into copy_path,
// or, when a file of that name is there, into the first free one of
// copy_path-2, copy_path-3, ...: each migration keeps a copy of its own.
// `db` must not be in a transaction. "" when the copy is made, otherwise why not.
std::string keep_copy(sqlite3* db, const std::string& path, int version);

}  // namespace web::records
