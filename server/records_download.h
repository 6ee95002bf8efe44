// The record of a class as CSV, for its teacher's page: GET
// /c/CODE/teacher/records.csv?scope=today|all with the teacher's key as
// "Authorization: Bearer KEY" (a header, so no address or log holds it).
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "server/http_pages.h"
#include "server/teacher_key.h"

namespace web {

// Writes the record of `class_code` ("" the default class) as CSV: today's
// answers only, or all of them. Empty when the server keeps no record.
using RecordsWriter = std::function<void(std::ostream& out, bool today, const std::string& class_code)>;

// The answer to such a request: 401 without the right key, 404 without a
// record, 400 for another scope, else the CSV as a file to save.
Response records_download(const Request& req, std::string_view query, const std::string& class_code,
                          const TeacherKey& key, const RecordsWriter& write);

}  // namespace web
