/*
 * Walks the embedded assets once and writes those the practice page needs into one folder. Its own
 * files lose their /practice/ prefix and land beside the shared ones. The first failure stops the
 * walk with 2, leaving the files already written in place.
 */
#include "server/practice_export.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "pages/web_assets.h"
#include "runtime/messages.h"

namespace web {

namespace {
constexpr std::string_view kPractice = "/practice";
// The pupils' page's files that the practice page loads as they are.
constexpr std::string_view kShared[] = {"/app.js",    "/beside.js",  "/app.css",
                                        "/screen.js", "/screen.css", "/solnika.svg"};

bool write(const std::filesystem::path& path, std::string_view body) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(body.data(), static_cast<std::streamsize>(body.size()));
  // Flushed here so that a full disk shows in the result; the destructor would swallow the error.
  return static_cast<bool>(out.flush());
}
}  // namespace

int export_practice(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "%s\n", rt::say(texts::Say::kCannotMakeFolder, {dir, ec.message()}).c_str());
    return 2;
  }
  for (const Asset& a : assets()) {
    std::string_view path = a.path;
    bool own = path.starts_with(kPractice);
    bool shared = false;
    for (std::string_view s : kShared) shared = shared || path == s;
    if (!own && !shared) continue;
    // "/practice/app.js" becomes "app.js" and "/screen.js" becomes "screen.js"; "/practice/"
    // itself leaves an empty name, written as index.html.
    std::string_view name = own ? path.substr(kPractice.size() + 1) : path.substr(1);
    std::filesystem::path file =
        std::filesystem::path(dir) / (name.empty() ? "index.html" : std::string(name));
    if (!write(file, a.body())) {
      std::fprintf(stderr, "%s\n", rt::say(texts::Say::kCannotWriteFile, {file.string()}).c_str());
      return 2;
    }
  }
  return 0;
}

}  // namespace web
