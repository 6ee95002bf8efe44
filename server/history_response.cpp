/*
 * Turns the outcome of history_download into an HTTP answer, one status for each refusal and the
 * JSON as a private download when there is none.
 */
#include "server/history_response.h"

#include "server/download_response.h"

namespace web {

Response history_response(const Request& req, std::string_view query, const std::string& class_code,
                          const TeacherKey& key, const HistoryWriter& write) {
  // Asked before history_download runs, so a POST gets its 405 without a history being built or
  // the key being looked at.
  if (std::optional<Response> refused = refuse_other_methods(req)) return std::move(*refused);
  HistoryDownload history = history_download(authorization_of(req), query, class_code, key, write);
  switch (history.refusal) {
    case HistoryRefusal::NoKey:
      return refuse_without_key(req);
    case HistoryRefusal::NoRecord:
      return refuse_without_record(req);
    case HistoryRefusal::BadDays:
      return refusal(req, http::status::bad_request, "days is a whole number from 1 to 366");
    case HistoryRefusal::Unreadable:
      return refusal(req, http::status::internal_server_error, "the record could not be read");
    case HistoryRefusal::None:
      // Leaves the switch, not the function: history.json is used on this path alone.
      break;
  }
  return private_download(req, std::move(history.json), "application/json");
}

}  // namespace web
