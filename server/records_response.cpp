/*
 * Turns a request for the record into its HTTP answer: the method is checked first, then
 * records_download gets the authorization, query and key, and its verdict becomes a refusal or the
 * CSV as an attachment.
 */
#include "server/records_response.h"

#include "server/download_response.h"

namespace web {

Response records_response(const Request& req, std::string_view query, const std::string& class_code,
                          const TeacherKey& key, const RecordsWriter& write) {
  if (std::optional<Response> refused = refuse_other_methods(req)) return std::move(*refused);
  RecordsDownload records = records_download(authorization_of(req), query, class_code, key, write);
  switch (records.refusal) {
    case RecordsRefusal::NoKey:
      return refuse_without_key(req);
    case RecordsRefusal::NoRecord:
      return refuse_without_record(req);
    case RecordsRefusal::BadScope:
      return refusal(req, http::status::bad_request, "scope is today or all");
    case RecordsRefusal::None:
      break;
  }
  // Only csv is moved from, so records.file_name can still be read below.
  Response res = private_download(req, std::move(records.csv), "text/csv; charset=utf-8");
  res.set(http::field::content_disposition, "attachment; filename=\"" + records.file_name + "\"");
  return res;
}

}  // namespace web
