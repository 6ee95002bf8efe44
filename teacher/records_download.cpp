#include "teacher/records_download.h"

#include <sstream>

namespace web {

namespace {

// "scope=all" and "scope=today" (the default); "" for anything else.
std::string scope_of(std::string_view query) {
  if (query.empty()) return "today";
  if (query == "scope=today") return "today";
  if (query == "scope=all") return "all";
  return "";
}

}  // namespace

RecordsDownload records_download(std::string_view authorization, std::string_view query,
                                 const std::string& class_code, const TeacherKey& key,
                                 const RecordsWriter& write) {
  RecordsDownload out;
  constexpr std::string_view kBearer = "Bearer ";
  bool allowed = authorization.substr(0, kBearer.size()) == kBearer &&
                 teacher_key_matches(key, authorization.substr(kBearer.size()));
  if (!allowed) {
    out.refusal = RecordsRefusal::NoKey;
    return out;
  }
  if (!write) {
    out.refusal = RecordsRefusal::NoRecord;
    return out;
  }
  std::string scope = scope_of(query);
  if (scope.empty()) {
    out.refusal = RecordsRefusal::BadScope;
    return out;
  }
  std::ostringstream csv;
  write(csv, scope == "today", class_code);
  out.csv = csv.str();
  // A class code is letters, digits, '_' and '-' only: safe in a file name.
  out.file_name =
      "solnika-" + (class_code.empty() ? std::string("class") : class_code) + "-" + scope + ".csv";
  return out;
}

}  // namespace web
