#include "server/history_response.h"

namespace web {

Response history_response(const Request& req, std::string_view query, const std::string& class_code,
                          const TeacherKey& key, const HistoryWriter& write) {
  if (req.method() != http::verb::get && req.method() != http::verb::head) {
    Response res = refusal(req, http::status::method_not_allowed, "only GET and HEAD");
    res.set(http::field::allow, "GET, HEAD");
    return res;
  }
  auto it = req.find(http::field::authorization);
  std::string_view authorization =
      it == req.end() ? std::string_view() : std::string_view(it->value().data(), it->value().size());
  HistoryDownload history = history_download(authorization, query, class_code, key, write);
  switch (history.refusal) {
    case HistoryRefusal::NoKey: {
      Response res = refusal(req, http::status::unauthorized, "the teacher's key is needed");
      res.set(http::field::www_authenticate, "Bearer");
      return res;
    }
    case HistoryRefusal::NoRecord:
      return refusal(req, http::status::not_found, "no record is kept (solnika --serve --records FILE)");
    case HistoryRefusal::BadDays:
      return refusal(req, http::status::bad_request, "days is a whole number from 1 to 366");
    case HistoryRefusal::Unreadable:
      return refusal(req, http::status::internal_server_error, "the record could not be read");
    case HistoryRefusal::None:
      break;
  }
  Response res{http::status::ok, req.version()};
  set_strict_headers(res);
  res.set(http::field::content_type, "application/json");
  // The pupils' answers: no cache keeps a copy.
  res.set(http::field::cache_control, "no-store");
  res.keep_alive(req.keep_alive());
  res.body() = std::move(history.json);
  res.prepare_payload();
  if (req.method() == http::verb::head) {
    std::size_t size = res.body().size();
    res.body().clear();
    res.set(http::field::content_length, std::to_string(size));
  }
  return res;
}

}  // namespace web
