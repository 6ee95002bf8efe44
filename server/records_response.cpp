#include "server/records_response.h"

namespace web {

namespace {

std::string_view value_of(const Request& req, http::field f) {
  auto it = req.find(f);
  if (it == req.end()) return {};
  return std::string_view(it->value().data(), it->value().size());
}

}  // namespace

Response records_response(const Request& req, std::string_view query, const std::string& class_code,
                          const TeacherKey& key, const RecordsWriter& write) {
  if (req.method() != http::verb::get && req.method() != http::verb::head) {
    Response res = refusal(req, http::status::method_not_allowed, "only GET and HEAD");
    res.set(http::field::allow, "GET, HEAD");
    return res;
  }
  RecordsDownload records =
      records_download(value_of(req, http::field::authorization), query, class_code, key, write);
  switch (records.refusal) {
    case RecordsRefusal::NoKey: {
      Response res = refusal(req, http::status::unauthorized, "the teacher's key is needed");
      res.set(http::field::www_authenticate, "Bearer");
      return res;
    }
    case RecordsRefusal::NoRecord:
      return refusal(req, http::status::not_found, "no record is kept (solnika --serve --records FILE)");
    case RecordsRefusal::BadScope:
      return refusal(req, http::status::bad_request, "scope is today or all");
    case RecordsRefusal::None:
      break;
  }
  Response res{http::status::ok, req.version()};
  set_strict_headers(res);
  res.set(http::field::content_type, "text/csv; charset=utf-8");
  res.set(http::field::content_disposition, "attachment; filename=\"" + records.file_name + "\"");
  // The record is the pupils' answers: no cache keeps a copy.
  res.set(http::field::cache_control, "no-store");
  res.keep_alive(req.keep_alive());
  res.body() = std::move(records.csv);
  res.prepare_payload();
  if (req.method() == http::verb::head) {
    std::size_t size = res.body().size();
    res.body().clear();
    res.set(http::field::content_length, std::to_string(size));
  }
  return res;
}

}  // namespace web
