// The part of SQLite's C interface the record calls, opened when it is first
// called: the program does not link libsqlite3, so that a drill in the
// terminal loads neither it nor the maths library it brings (half a
// megabyte more of mapped pages at every start, for a feature of --serve).
// Each function here has SQLite's own name and declaration (sqlite3.h) and
// calls the library's, looked up once. Where the library cannot be opened,
// opening a database fails with SQLITE_CANTOPEN and says why.
#include <dlfcn.h>
#include <sqlite3.h>

#include "runtime/shared_library.h"

namespace {

using rt::resolve;

constexpr const char* kLibrary = "libsqlite3.so.0";
constexpr const char* kNotLoaded = "the SQLite library (libsqlite3.so.0) cannot be loaded";

struct Api {
  decltype(&sqlite3_open_v2) open_v2 = nullptr;
  decltype(&sqlite3_close) close = nullptr;
  decltype(&sqlite3_busy_timeout) busy_timeout = nullptr;
  decltype(&sqlite3_errmsg) errmsg = nullptr;
  decltype(&sqlite3_errstr) errstr = nullptr;
  decltype(&sqlite3_exec) exec = nullptr;
  decltype(&sqlite3_prepare_v3) prepare_v3 = nullptr;
  decltype(&sqlite3_finalize) finalize = nullptr;
  decltype(&sqlite3_step) step = nullptr;
  decltype(&sqlite3_reset) reset = nullptr;
  decltype(&sqlite3_clear_bindings) clear_bindings = nullptr;
  decltype(&sqlite3_bind_int64) bind_int64 = nullptr;
  decltype(&sqlite3_bind_text64) bind_text64 = nullptr;
  decltype(&sqlite3_bind_null) bind_null = nullptr;
  decltype(&sqlite3_bind_blob64) bind_blob64 = nullptr;
  decltype(&sqlite3_column_blob) column_blob = nullptr;
  decltype(&sqlite3_column_int64) column_int64 = nullptr;
  decltype(&sqlite3_column_text) column_text = nullptr;
  decltype(&sqlite3_column_bytes) column_bytes = nullptr;
  decltype(&sqlite3_column_type) column_type = nullptr;
  decltype(&sqlite3_last_insert_rowid) last_insert_rowid = nullptr;
  decltype(&sqlite3_changes) changes = nullptr;
  decltype(&sqlite3_wal_hook) wal_hook = nullptr;
  decltype(&sqlite3_wal_checkpoint_v2) wal_checkpoint_v2 = nullptr;
  bool loaded = false;
};

// Null pointers throughout when the library or one of its functions is
// missing; only sqlite3_open_v2 and sqlite3_errstr are then answered.
const Api& api() {
  static const Api a = [] {
    Api x;
    void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return x;
    x.loaded = resolve(lib, "sqlite3_open_v2", x.open_v2) && resolve(lib, "sqlite3_close", x.close) &&
               resolve(lib, "sqlite3_busy_timeout", x.busy_timeout) &&
               resolve(lib, "sqlite3_errmsg", x.errmsg) && resolve(lib, "sqlite3_errstr", x.errstr) &&
               resolve(lib, "sqlite3_exec", x.exec) && resolve(lib, "sqlite3_prepare_v3", x.prepare_v3) &&
               resolve(lib, "sqlite3_finalize", x.finalize) && resolve(lib, "sqlite3_step", x.step) &&
               resolve(lib, "sqlite3_reset", x.reset) &&
               resolve(lib, "sqlite3_clear_bindings", x.clear_bindings) &&
               resolve(lib, "sqlite3_bind_int64", x.bind_int64) &&
               resolve(lib, "sqlite3_bind_text64", x.bind_text64) &&
               resolve(lib, "sqlite3_bind_null", x.bind_null) &&
               resolve(lib, "sqlite3_bind_blob64", x.bind_blob64) &&
               resolve(lib, "sqlite3_column_blob", x.column_blob) &&
               resolve(lib, "sqlite3_column_int64", x.column_int64) &&
               resolve(lib, "sqlite3_column_text", x.column_text) &&
               resolve(lib, "sqlite3_column_bytes", x.column_bytes) &&
               resolve(lib, "sqlite3_column_type", x.column_type) &&
               resolve(lib, "sqlite3_last_insert_rowid", x.last_insert_rowid) &&
               resolve(lib, "sqlite3_changes", x.changes) && resolve(lib, "sqlite3_wal_hook", x.wal_hook) &&
               resolve(lib, "sqlite3_wal_checkpoint_v2", x.wal_checkpoint_v2);
    if (!x.loaded) x = Api{};
    return x;  // the library stays open for the rest of the run
  }();
  return a;
}

}  // namespace

// Every other function is only reached with a connection or statement that
// sqlite3_open_v2 made, so the library is loaded by then.
int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs) {
  if (!api().loaded) {
    if (db) *db = nullptr;
    return SQLITE_CANTOPEN;
  }
  return api().open_v2(filename, db, flags, vfs);
}
const char* sqlite3_errstr(int code) { return api().loaded ? api().errstr(code) : kNotLoaded; }
int sqlite3_close(sqlite3* db) { return db ? api().close(db) : SQLITE_OK; }
int sqlite3_busy_timeout(sqlite3* db, int ms) { return api().busy_timeout(db, ms); }
const char* sqlite3_errmsg(sqlite3* db) { return api().loaded ? api().errmsg(db) : kNotLoaded; }
int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* arg,
                 char** errmsg) {
  return api().exec(db, sql, callback, arg, errmsg);
}
int sqlite3_prepare_v3(sqlite3* db, const char* sql, int bytes, unsigned int flags, sqlite3_stmt** stmt,
                       const char** tail) {
  return api().prepare_v3(db, sql, bytes, flags, stmt, tail);
}
int sqlite3_finalize(sqlite3_stmt* stmt) { return stmt ? api().finalize(stmt) : SQLITE_OK; }
int sqlite3_step(sqlite3_stmt* stmt) { return api().step(stmt); }
int sqlite3_reset(sqlite3_stmt* stmt) { return api().reset(stmt); }
int sqlite3_clear_bindings(sqlite3_stmt* stmt) { return api().clear_bindings(stmt); }
int sqlite3_bind_int64(sqlite3_stmt* stmt, int i, sqlite3_int64 v) { return api().bind_int64(stmt, i, v); }
int sqlite3_bind_text64(sqlite3_stmt* stmt, int i, const char* text, sqlite3_uint64 bytes,
                        void (*destructor)(void*), unsigned char encoding) {
  return api().bind_text64(stmt, i, text, bytes, destructor, encoding);
}
int sqlite3_bind_null(sqlite3_stmt* stmt, int i) { return api().bind_null(stmt, i); }
int sqlite3_bind_blob64(sqlite3_stmt* stmt, int i, const void* bytes, sqlite3_uint64 n,
                        void (*destructor)(void*)) {
  return api().bind_blob64(stmt, i, bytes, n, destructor);
}
const void* sqlite3_column_blob(sqlite3_stmt* stmt, int column) { return api().column_blob(stmt, column); }
sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* stmt, int column) {
  return api().column_int64(stmt, column);
}
const unsigned char* sqlite3_column_text(sqlite3_stmt* stmt, int column) {
  return api().column_text(stmt, column);
}
int sqlite3_column_bytes(sqlite3_stmt* stmt, int column) { return api().column_bytes(stmt, column); }
int sqlite3_column_type(sqlite3_stmt* stmt, int column) { return api().column_type(stmt, column); }
sqlite3_int64 sqlite3_last_insert_rowid(sqlite3* db) { return api().last_insert_rowid(db); }
int sqlite3_changes(sqlite3* db) { return api().changes(db); }
void* sqlite3_wal_hook(sqlite3* db, int (*hook)(void*, sqlite3*, const char*, int), void* arg) {
  return api().wal_hook(db, hook, arg);
}
int sqlite3_wal_checkpoint_v2(sqlite3* db, const char* schema, int mode, int* log, int* copied) {
  return api().wal_checkpoint_v2(db, schema, mode, log, copied);
}
