// The part of libpq's C interface the record calls, opened when it is first
// called, as record/sqlite_loader.cpp opens SQLite: the program does not
// link libpq (and the TLS, Kerberos and LDAP libraries it brings), so that
// a drill in the terminal, or a server keeping its record in SQLite, loads
// none of them. Each function here has libpq's own name and declaration
// (libpq-fe.h) and calls the library's, looked up once. Where the library
// cannot be opened, no connection is made and PQerrorMessage says why.
#include <dlfcn.h>
#include <libpq-fe.h>

#include "runtime/shared_library.h"

namespace {

using rt::resolve;

constexpr const char* kLibrary = "libpq.so.5";
constexpr const char* kNotLoaded = "the PostgreSQL library (libpq.so.5) cannot be loaded\n";

struct Api {
  decltype(&PQconnectdbParams) connectdb_params = nullptr;
  decltype(&PQstatus) status = nullptr;
  decltype(&PQerrorMessage) error_message = nullptr;
  decltype(&PQfinish) finish = nullptr;
  decltype(&PQreset) reset = nullptr;
  decltype(&PQexec) exec = nullptr;
  decltype(&PQexecParams) exec_params = nullptr;
  decltype(&PQsendQueryParams) send_query_params = nullptr;
  decltype(&PQsetSingleRowMode) set_single_row_mode = nullptr;
  decltype(&PQgetResult) get_result = nullptr;
  decltype(&PQresultStatus) result_status = nullptr;
  decltype(&PQresultErrorMessage) result_error_message = nullptr;
  decltype(&PQclear) clear = nullptr;
  decltype(&PQntuples) ntuples = nullptr;
  decltype(&PQgetvalue) getvalue = nullptr;
  decltype(&PQgetisnull) getisnull = nullptr;
  decltype(&PQsetNoticeProcessor) set_notice_processor = nullptr;
  decltype(&PQconninfoParse) conninfo_parse = nullptr;
  decltype(&PQconninfoFree) conninfo_free = nullptr;
  decltype(&PQfreemem) freemem = nullptr;
  bool loaded = false;
};

// Null pointers throughout when the library or one of its functions is
// missing; only the functions that take no connection are then answered.
const Api& api() {
  static const Api a = [] {
    Api x;
    void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return x;
    x.loaded = resolve(lib, "PQconnectdbParams", x.connectdb_params) && resolve(lib, "PQstatus", x.status) &&
               resolve(lib, "PQerrorMessage", x.error_message) && resolve(lib, "PQfinish", x.finish) &&
               resolve(lib, "PQreset", x.reset) && resolve(lib, "PQexec", x.exec) &&
               resolve(lib, "PQexecParams", x.exec_params) &&
               resolve(lib, "PQsendQueryParams", x.send_query_params) &&
               resolve(lib, "PQsetSingleRowMode", x.set_single_row_mode) &&
               resolve(lib, "PQgetResult", x.get_result) && resolve(lib, "PQresultStatus", x.result_status) &&
               resolve(lib, "PQresultErrorMessage", x.result_error_message) &&
               resolve(lib, "PQclear", x.clear) && resolve(lib, "PQntuples", x.ntuples) &&
               resolve(lib, "PQgetvalue", x.getvalue) && resolve(lib, "PQgetisnull", x.getisnull) &&
               resolve(lib, "PQsetNoticeProcessor", x.set_notice_processor) &&
               resolve(lib, "PQconninfoParse", x.conninfo_parse) &&
               resolve(lib, "PQconninfoFree", x.conninfo_free) && resolve(lib, "PQfreemem", x.freemem);
    if (!x.loaded) x = Api{};
    return x;  // the library stays open for the rest of the run
  }();
  return a;
}

}  // namespace

// Every other function is only reached with a connection or result that
// PQconnectdbParams made, so the library is loaded by then.
PGconn* PQconnectdbParams(const char* const* keywords, const char* const* values, int expand_dbname) {
  return api().loaded ? api().connectdb_params(keywords, values, expand_dbname) : nullptr;
}
ConnStatusType PQstatus(const PGconn* conn) { return conn ? api().status(conn) : CONNECTION_BAD; }
char* PQerrorMessage(const PGconn* conn) {
  return conn ? api().error_message(conn) : const_cast<char*>(kNotLoaded);
}
void PQfinish(PGconn* conn) {
  if (conn) api().finish(conn);
}
void PQreset(PGconn* conn) { api().reset(conn); }
PGresult* PQexec(PGconn* conn, const char* query) { return api().exec(conn, query); }
PGresult* PQexecParams(PGconn* conn, const char* command, int n, const Oid* types, const char* const* values,
                       const int* lengths, const int* formats, int result_format) {
  return api().exec_params(conn, command, n, types, values, lengths, formats, result_format);
}
int PQsendQueryParams(PGconn* conn, const char* command, int n, const Oid* types, const char* const* values,
                      const int* lengths, const int* formats, int result_format) {
  return api().send_query_params(conn, command, n, types, values, lengths, formats, result_format);
}
int PQsetSingleRowMode(PGconn* conn) { return api().set_single_row_mode(conn); }
PGresult* PQgetResult(PGconn* conn) { return api().get_result(conn); }
ExecStatusType PQresultStatus(const PGresult* res) {
  return res ? api().result_status(res) : PGRES_FATAL_ERROR;
}
char* PQresultErrorMessage(const PGresult* res) { return api().result_error_message(res); }
void PQclear(PGresult* res) {
  if (res) api().clear(res);
}
int PQntuples(const PGresult* res) { return api().ntuples(res); }
char* PQgetvalue(const PGresult* res, int row, int column) { return api().getvalue(res, row, column); }
int PQgetisnull(const PGresult* res, int row, int column) { return api().getisnull(res, row, column); }
PQnoticeProcessor PQsetNoticeProcessor(PGconn* conn, PQnoticeProcessor proc, void* arg) {
  return api().set_notice_processor(conn, proc, arg);
}
PQconninfoOption* PQconninfoParse(const char* conninfo, char** errmsg) {
  if (!api().loaded) {
    if (errmsg) *errmsg = nullptr;
    return nullptr;
  }
  return api().conninfo_parse(conninfo, errmsg);
}
void PQconninfoFree(PQconninfoOption* options) {
  if (options) api().conninfo_free(options);
}
void PQfreemem(void* p) {
  if (p) api().freemem(p);
}
