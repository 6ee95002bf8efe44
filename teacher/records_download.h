// The record of a class as CSV, for its teacher's page: GET
// /c/CODE/teacher/records.csv?scope=today|all with the teacher's key as
// "Authorization: Bearer KEY" (a header, so no address or log holds it).
// What the teacher may have, and what it is; the HTTP around it is the
// server's (server/records_response.h).
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "teacher/teacher_key.h"

namespace web {

// Writes the record of `class_code` ("" the default class) as CSV: today's
// answers only, or all of them. Empty when the server keeps no record.
using RecordsWriter = std::function<void(std::ostream& out, bool today, const std::string& class_code)>;

// Why a teacher's request for the record gets no CSV.
enum class RecordsRefusal { None, NoKey, NoRecord, BadScope };

struct RecordsDownload {
  RecordsRefusal refusal = RecordsRefusal::None;
  std::string csv;
  std::string file_name;  // "solnika-CODE-SCOPE.csv"
};

// Whether `authorization` is "Bearer KEY" with the teacher's key (the
// scheme in any case): what every download of the teacher's asks.
bool bearer_key_matches(std::string_view authorization, const TeacherKey& key);

// The record for a request whose Authorization header is `authorization` and
// whose query is `query`: refused without the right key, without a record,
// or for a scope other than today or all.
RecordsDownload records_download(std::string_view authorization, std::string_view query,
                                 const std::string& class_code, const TeacherKey& key,
                                 const RecordsWriter& write);

}  // namespace web
