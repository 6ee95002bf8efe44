/*
 * Splits a request path into a class code and the path within that class. The code is checked
 * before it is copied, so a caller can put it into a redirect as it stands.
 */
#include "server/class_path.h"

namespace web {

bool valid_class_code(std::string_view code) {
  if (code.empty() || code.size() > kMaxClassCode) return false;
  for (char c : code)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

ClassPath split_class_path(std::string_view path) {
  ClassPath p;
  constexpr std::string_view kPrefix = "/c/";
  if (path.substr(0, kPrefix.size()) != kPrefix) {
    p.kind = ClassPath::Kind::Found;
    p.rest = path;
    return p;
  }
  std::string_view after = path.substr(kPrefix.size());
  std::size_t slash = after.find('/');
  // Without a slash this takes all that is left. "/c/3A/teacher" gives "3A" and "/teacher",
  // "/c/3A" a redirect, and "/c//x" an empty code, so no class.
  std::string_view code = after.substr(0, slash);
  if (!valid_class_code(code)) return p;
  p.code = std::string(code);
  if (slash == std::string_view::npos) {
    p.kind = ClassPath::Kind::Redirect;
    return p;
  }
  p.kind = ClassPath::Kind::Found;
  p.rest = after.substr(slash);
  return p;
}

}  // namespace web
