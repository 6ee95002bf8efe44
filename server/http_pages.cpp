#include "server/http_pages.h"

#include "pages/web_assets.h"
#include "server/class_path.h"

namespace web {

namespace {
// The page loads only its own script and styles and talks only to its own
// server; no frames, no forms, no plugins.
constexpr const char* kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
// The practice page runs its module (WebAssembly, compiled by the browser,
// never from text), has a manifest and a service worker of its own.
constexpr const char* kPracticePolicy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; manifest-src 'self'; worker-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
constexpr std::string_view kPractice = "/practice/";

// The practice page's own files are under /practice/; the pupils' page's
// are the same there.
const Asset* page_file(std::string_view file) {
  const Asset* a = find_asset(file);
  if (a || !file.starts_with(kPractice)) return a;
  a = find_asset(file.substr(kPractice.size() - 1));
  // Only the pupils' page's files: /practice/practice/ is nothing.
  return a && !std::string_view(a->path).starts_with(kPractice) ? a : nullptr;
}
}  // namespace

const Asset* find_asset(std::string_view path) {
  for (const Asset& a : assets())
    if (path == a.path) return &a;
  return nullptr;
}

void set_strict_headers(Response& res) {
  res.set(http::field::server, "solnika");
  res.set("Content-Security-Policy", kPolicy);
  res.set("X-Content-Type-Options", "nosniff");
  res.set("X-Frame-Options", "DENY");
  res.set("Referrer-Policy", "no-referrer");
  res.set("Cross-Origin-Opener-Policy", "same-origin");
  res.set("Cross-Origin-Resource-Policy", "same-origin");
  res.set("Permissions-Policy", "camera=(), microphone=(), geolocation=()");
}

Response refusal(const Request& req, http::status status, const char* why) {
  return refusal(req.version(), status, why);
}

Response refusal(unsigned version, http::status status, const char* why) {
  Response res{status, version};
  set_strict_headers(res);
  res.set(http::field::content_type, "text/plain; charset=utf-8");
  res.set(http::field::cache_control, "no-store");
  res.body() = std::string(why) + "\n";
  res.keep_alive(false);
  res.prepare_payload();
  return res;
}

bool none_match(std::string_view value, std::string_view etag) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!value.empty()) {
    std::size_t comma = value.find(',');
    std::string_view tag = value.substr(0, comma);
    while (!tag.empty() && blank(tag.front())) tag.remove_prefix(1);
    while (!tag.empty() && blank(tag.back())) tag.remove_suffix(1);
    if (tag == "*") return true;
    if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
    std::string_view strong = etag.substr(0, 2) == "W/" ? etag.substr(2) : etag;
    if (!tag.empty() && tag == strong) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

Response answer(const Request& req) {
  if (req.method() != http::verb::get && req.method() != http::verb::head) {
    Response res = refusal(req, http::status::method_not_allowed, "only GET and HEAD");
    res.set(http::field::allow, "GET, HEAD");
    return res;
  }
  std::string_view target(req.target().data(), req.target().size());
  // A query string does not change what is served.
  target = target.substr(0, target.find('?'));
  ClassPath where = split_class_path(target);
  if (where.kind == ClassPath::Kind::Redirect) {
    Response res = refusal(req, http::status::permanent_redirect, "the class's page ends in a slash");
    res.set(http::field::location, "/c/" + where.code + "/");
    return res;
  }
  if (where.kind != ClassPath::Kind::Found) return refusal(req, http::status::not_found, "not found");
  if (where.rest == kPractice.substr(0, kPractice.size() - 1)) {
    Response res = refusal(req, http::status::permanent_redirect, "the practice page ends in a slash");
    res.set(http::field::location, std::string(target) + "/");
    return res;
  }
  // Every class has the same page and files; the teacher's page has a name
  // without its extension, as the pupils' page has none at all.
  std::string_view file = where.rest == "/teacher" ? std::string_view("/teacher.html") : where.rest;
  const Asset* a = page_file(file);
  if (!a) return refusal(req, http::status::not_found, "not found");
  Response res{http::status::ok, req.version()};
  set_strict_headers(res);
  if (file.starts_with(kPractice)) res.set("Content-Security-Policy", kPracticePolicy);
  res.set(http::field::content_type, a->content_type);
  // Checked again on every load, so a new version of the program never runs
  // an old script; unchanged files cost only a 304.
  res.set(http::field::cache_control, "no-cache");
  res.set(http::field::etag, a->etag);
  res.keep_alive(req.keep_alive());
  auto match = req.find(http::field::if_none_match);
  if (match != req.end() &&
      none_match(std::string_view(match->value().data(), match->value().size()), a->etag)) {
    res.result(http::status::not_modified);
    return res;
  }
  res.body() = std::string(a->body());
  res.prepare_payload();
  if (req.method() == http::verb::head) {
    // prepare_payload counted the body; HEAD sends its length without it.
    res.body().clear();
    res.set(http::field::content_length, std::to_string(a->size));
  }
  return res;
}

}  // namespace web
