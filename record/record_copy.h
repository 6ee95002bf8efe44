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

// Writes every row `db` (the record `path`) holds, its WAL's too, into the
// empty file `copy`, which the caller made; removes it again when that
// fails. "" when it is written, otherwise why not.
std::string vacuum_into(sqlite3* db, const std::string& path, const std::string& copy);

// solnika --records FILE --backup COPY: a consistent copy of the SQLite
// record FILE, made while a server may be writing it, into COPY, a new
// file readable by its owner only. The exit status; why not on standard error.
int backup(const std::string& path, const std::string& copy);

}  // namespace web::records
