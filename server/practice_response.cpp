/*
 * Turns one upload into one HTTP answer. The checks run in a fixed order: method, keeper, body,
 * join code; only then is the record asked to keep anything. Each failed step returns its refusal
 * at once, so nothing is kept for a bad body or an unknown code.
 */
#include "server/practice_response.h"

#include <nlohmann/json.hpp>

#include "server/practice_upload.h"
#include "teacher/class_list.h"

namespace web {

namespace {

Response plain(unsigned version, http::status status, const std::string& why) {
  return refusal(version, status, why.c_str());
}

}  // namespace

Response practice_response(const PracticeRequest& req, const std::string& class_code, const ClassLists& lists,
                           const PracticeKeeper& keep, std::int64_t now_ms) {
  if (req.method() != http::verb::post) {
    Response res = refusal(req.version(), http::status::method_not_allowed, "POST only");
    res.set(http::field::allow, "POST");
    return res;
  }
  // An empty function means no record, and calling it would throw.
  if (!keep) return refusal(req.version(), http::status::not_found, "this server keeps no record");
  PracticeUpload upload = read_practice_upload(req.body(), now_ms);
  if (!upload.refused.empty()) return plain(req.version(), http::status::bad_request, upload.refused);
  std::optional<ListedPupil> who = lists.joining(class_code, upload.code);
  if (!who) return refusal(req.version(), http::status::forbidden, "no such join code in this class");
  std::optional<int> added = keep(*who, upload.answers);
  if (!added)
    return refusal(req.version(), http::status::service_unavailable, "the record did not take them");
  // Names each id of the upload, also those the record had before, so the page can forget a
  // repeated upload too. With three answers of which one is known, "kept" has three ids and
  // "added" is 2.
  nlohmann::json kept = nlohmann::json::array();
  for (const PracticeAnswer& a : upload.answers) kept.push_back(a.id);
  Response res{http::status::ok, req.version()};
  set_strict_headers(res);
  res.set(http::field::content_type, "application/json");
  res.set(http::field::cache_control, "no-store");
  res.body() = nlohmann::json{{"kept", kept}, {"added", *added}}.dump();
  res.keep_alive(req.keep_alive());
  res.prepare_payload();
  return res;
}

}  // namespace web
