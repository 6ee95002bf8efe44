// Answers to plain HTTP requests: the embedded page and its files, with
// strict headers; anything else is refused. WebSocket upgrades are handled
// by the server before this.
#pragma once

#include <boost/beast/http.hpp>

namespace web {

namespace http = boost::beast::http;

using Request = http::request<http::empty_body>;
using Response = http::response<http::string_body>;

Response answer(const Request& req);
// A refusal with a short text body, e.g. 403 for a WebSocket from another origin.
Response refusal(const Request& req, http::status status, const char* why);
// The same for a request that could not be read, in HTTP/`version` (11: 1.1).
Response refusal(unsigned version, http::status status, const char* why);
// Whether an If-None-Match value names `etag`: "*", or a list of tags of
// which one is it, weak or strong (W/"..." compares as "...").
bool none_match(std::string_view if_none_match, std::string_view etag);
// The headers every response carries.
void set_strict_headers(Response& res);

}  // namespace web
