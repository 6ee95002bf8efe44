#include "record/postgres_connection.h"

#include <cctype>
#include <memory>
#include <vector>

namespace web::pg {

bool is_postgres(const std::string& target) {
  if (target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0) return true;
  std::size_t i = 0;
  while (i < target.size() && std::isspace(static_cast<unsigned char>(target[i]))) ++i;
  const std::size_t word = i;
  while (i < target.size() && (std::isalnum(static_cast<unsigned char>(target[i])) || target[i] == '_')) ++i;
  if (i == word) return false;
  while (i < target.size() && std::isspace(static_cast<unsigned char>(target[i]))) ++i;
  return i < target.size() && target[i] == '=';
}

std::optional<std::string> shown_name(const std::string& target) {
  char* error = nullptr;
  std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> options(
      PQconninfoParse(target.c_str(), &error), PQconninfoFree);
  PQfreemem(error);  // it may quote the string, password and all
  if (!options) return std::nullopt;
  std::string user, host, port, db;
  for (PQconninfoOption* o = options.get(); o->keyword; ++o) {
    if (!o->val) continue;
    const std::string k = o->keyword;
    if (k == "user") user = o->val;
    if (k == "host") host = o->val;
    if (k == "hostaddr" && host.empty()) host = o->val;
    if (k == "port") port = o->val;
    if (k == "dbname") db = o->val;
  }
  std::string out = "postgresql://";
  if (!user.empty()) out += user + "@";
  out += host;
  if (!port.empty()) out += ":" + port;
  return out + "/" + db;
}

std::string one_line(const char* message) {
  std::string out;
  for (const char* c = message ? message : ""; *c; ++c) {
    if (*c == '\n' || *c == '\r' || *c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += *c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool Result::ok() const {
  ExecStatusType s = PQresultStatus(r_);
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_SINGLE_TUPLE;
}

std::string Result::error() const { return r_ ? one_line(PQresultErrorMessage(r_)) : ""; }

namespace {

// No notices on standard error ("table … exists, skipping").
void ignore_notice(void*, const char*) {}

// The values of `params` as libpq takes them: NULL pointers for NULL.
std::vector<const char*> values_of(std::initializer_list<Param> params) {
  std::vector<const char*> out;
  for (const Param& p : params) out.push_back(p ? p->c_str() : nullptr);
  return out;
}

}  // namespace

Connection::Connection(const std::string& target) {
  // Before "dbname", which expands into the string's own settings: they
  // override these. A server that stops answering makes a write fail after
  // ten seconds rather than hold the drills up for the kernel's minutes.
  const char* keys[] = {"connect_timeout", "tcp_user_timeout", "application_name", "dbname", nullptr};
  const char* values[] = {"10", "10000", "solnika", target.c_str(), nullptr};
  conn_ = PQconnectdbParams(keys, values, 1);
  if (conn_) PQsetNoticeProcessor(conn_, ignore_notice, nullptr);
}

std::string Connection::error() const { return one_line(PQerrorMessage(conn_)); }

std::string Connection::why(const Result& r) const {
  std::string out = r.error();
  if (out.empty()) out = error();
  return out.empty() ? "no answer from the server" : out;
}

void Connection::reset_if_lost() {
  if (conn_ && PQstatus(conn_) != CONNECTION_OK) PQreset(conn_);
}

Result Connection::exec(const char* sql, std::initializer_list<Param> params) {
  if (!conn_) return Result();
  if (params.size() == 0) return Result(PQexec(conn_, sql));
  std::vector<const char*> v = values_of(params);
  return Result(PQexecParams(conn_, sql, static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0));
}

bool Connection::send(const char* sql, std::initializer_list<Param> params) {
  return send(sql, values_of(params));
}

bool Connection::send(const char* sql, const std::vector<const char*>& v) {
  if (!conn_) return false;
  if (!PQsendQueryParams(conn_, sql, static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0))
    return false;
  PQsetSingleRowMode(conn_);
  return true;
}

Result Connection::next_row() {
  Result r(PQgetResult(conn_));
  if (PQresultStatus(r.get()) == PGRES_SINGLE_TUPLE) return r;
  // The end (or the failure): what follows it is read to the end, so that
  // the connection can be used again.
  while (PGresult* more = PQgetResult(conn_)) PQclear(more);
  return r;
}

}  // namespace web::pg
