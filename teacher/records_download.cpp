#include "teacher/records_download.h"

#include <cctype>
#include <optional>
#include <sstream>
#include <string_view>

namespace web {

namespace {

// "scope=all" and "scope=today" (the default); "" for anything else.
std::string scope_of(std::string_view query) {
  if (query.empty()) return "today";
  if (query == "scope=today") return "today";
  if (query == "scope=all") return "all";
  return "";
}

// The token of "Bearer TOKEN": the scheme in any case, one or more spaces
// after it (an authorization scheme is case-insensitive).
std::optional<std::string_view> bearer_token(std::string_view auth) {
  constexpr std::string_view kScheme = "bearer";
  if (auth.size() <= kScheme.size() || auth[kScheme.size()] != ' ') return std::nullopt;
  for (std::size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(auth[i])) != kScheme[i]) return std::nullopt;
  auth.remove_prefix(kScheme.size());
  while (!auth.empty() && auth.front() == ' ') auth.remove_prefix(1);
  return auth;
}

}  // namespace

bool bearer_key_matches(std::string_view authorization, const TeacherKey& key) {
  std::optional<std::string_view> given = bearer_token(authorization);
  return given && teacher_key_matches(key, *given);
}

RecordsDownload records_download(std::string_view authorization, std::string_view query,
                                 const std::string& class_code, const TeacherKey& key,
                                 const RecordsWriter& write) {
  RecordsDownload out;
  if (!bearer_key_matches(authorization, key)) {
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
