// What the teacher's downloads (the record as CSV, the class's history)
// answer alike: the methods they take, their refusals, and a body no cache
// keeps, since it is the pupils' answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/http_pages.h"

namespace web {

// The Authorization header's value, "" without one.
std::string_view authorization_of(const Request& req);
// 405 for a method but GET and HEAD; nothing for those.
std::optional<Response> refuse_other_methods(const Request& req);
// 401, asking for the teacher's key as a Bearer token.
Response refuse_without_key(const Request& req);
// 404: the server keeps no record.
Response refuse_without_record(const Request& req);
// 200 with `body` of `type`, for no cache to keep; HEAD gets its length only.
Response private_download(const Request& req, std::string body, std::string_view type);

}  // namespace web
