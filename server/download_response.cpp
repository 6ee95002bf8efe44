/*
 * Building blocks for the teacher's downloads: the refusals come ready made, and a caller sends
 * the first that applies before it ends in private_download with the body it has built.
 */
#include "server/download_response.h"

namespace web {

std::string_view authorization_of(const Request& req) {
  auto it = req.find(http::field::authorization);
  if (it == req.end()) return {};
  return std::string_view(it->value().data(), it->value().size());
}

// An empty result means the method is accepted and the caller goes on. The 405 names the accepted
// methods in Allow, as HTTP requires of that status.
std::optional<Response> refuse_other_methods(const Request& req) {
  if (req.method() == http::verb::get || req.method() == http::verb::head) return std::nullopt;
  Response res = refusal(req, http::status::method_not_allowed, "only GET and HEAD");
  res.set(http::field::allow, "GET, HEAD");
  return res;
}

Response refuse_without_key(const Request& req) {
  Response res = refusal(req, http::status::unauthorized, "the teacher's key is needed");
  res.set(http::field::www_authenticate, "Bearer");
  return res;
}

Response refuse_without_record(const Request& req) {
  return refusal(req, http::status::not_found, "no record is kept (solnika --serve --records FILE)");
}

Response private_download(const Request& req, std::string body, std::string_view type) {
  Response res{http::status::ok, req.version()};
  set_strict_headers(res);
  res.set(http::field::content_type, boost::beast::string_view(type.data(), type.size()));
  res.set(http::field::cache_control, "no-store");
  res.keep_alive(req.keep_alive());
  res.body() = std::move(body);
  res.prepare_payload();
  // HEAD is answered as GET would be, without the bytes: the size is taken before the body is
  // cleared, so a record of 1200 bytes gives Content-Length: 1200 and an empty body.
  if (req.method() == http::verb::head) {
    std::size_t size = res.body().size();
    res.body().clear();
    res.set(http::field::content_length, std::to_string(size));
  }
  return res;
}

}  // namespace web
