#include "server/records_download.h"

#include <boost/beast/core/string.hpp>
#include <optional>
#include <sstream>
#include <string_view>

namespace web {

namespace {

// The view points into the request, so it must not outlive req. A missing field gives an empty
// view.
std::string_view value_of(const Request& req, http::field f) {
  auto it = req.find(f);
  if (it == req.end()) return {};
  return std::string_view(it->value().data(), it->value().size());
}

// "scope=all" and "scope=today" (the default); "" for anything else.
std::string scope_of(std::string_view query) {
  // The whole query is compared, so "scope=all&x=1" gives "" and is refused.
  if (query.empty()) return "today";
  if (query == "scope=today") return "today";
  if (query == "scope=all") return "all";
  return "";
}

// The token of "Bearer TOKEN": the scheme in any case, one or more spaces
// after it (an authorization scheme is case-insensitive).
std::optional<std::string_view> bearer_token(std::string_view auth) {
  constexpr boost::beast::string_view kScheme = "bearer";
  if (auth.size() <= kScheme.size() ||
      !boost::beast::iequals(boost::beast::string_view(auth.data(), kScheme.size()), kScheme) ||
      auth[kScheme.size()] != ' ')
    return std::nullopt;
  auth.remove_prefix(kScheme.size());
  while (!auth.empty() && auth.front() == ' ') auth.remove_prefix(1);
  return auth;
}

}  // namespace

Response records_download(const Request& req, std::string_view query, const std::string& class_code,
                          const TeacherKey& key, const RecordsWriter& write) {
  if (req.method() != http::verb::get && req.method() != http::verb::head) {
    Response res = refusal(req, http::status::method_not_allowed, "only GET and HEAD");
    res.set(http::field::allow, "GET, HEAD");
    return res;
  }
  std::optional<std::string_view> given = bearer_token(value_of(req, http::field::authorization));
  if (!given || !teacher_key_matches(key, *given)) {
    Response res = refusal(req, http::status::unauthorized, "the teacher's key is needed");
    res.set(http::field::www_authenticate, "Bearer");
    return res;
  }
  if (!write)
    return refusal(req, http::status::not_found, "no record is kept (solnika --serve --records FILE)");
  std::string scope = scope_of(query);
  if (scope.empty()) return refusal(req, http::status::bad_request, "scope is today or all");

  std::ostringstream csv;
  write(csv, scope == "today", class_code);
  Response res{http::status::ok, req.version()};
  set_strict_headers(res);
  res.set(http::field::content_type, "text/csv; charset=utf-8");
  // A class code is letters, digits, '_' and '-' only: safe in a file name.
  res.set(http::field::content_disposition, "attachment; filename=\"solnika-" +
                                                (class_code.empty() ? std::string("class") : class_code) +
                                                "-" + scope + ".csv\"");
  // The record is the pupils' answers: no cache keeps a copy.
  res.set(http::field::cache_control, "no-store");
  res.keep_alive(req.keep_alive());
  res.body() = csv.str();
  res.prepare_payload();
  if (req.method() == http::verb::head) {
    std::size_t size = res.body().size();
    res.body().clear();
    res.set(http::field::content_length, std::to_string(size));
  }
  return res;
}

}  // namespace web
