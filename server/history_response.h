// The HTTP answer to a teacher's page asking for its class's history
// (teacher/history_download.h decides what it gets).
#pragma once

#include <string>
#include <string_view>

#include "server/http_pages.h"
#include "teacher/history_download.h"

namespace web {

// 405 for a method but GET and HEAD, 401 without the right key, 404 without
// a record, 400 for other days, 500 when the record cannot be read, else
// the JSON.
Response history_response(const Request& req, std::string_view query, const std::string& class_code,
                          const TeacherKey& key, const HistoryWriter& write);

}  // namespace web
