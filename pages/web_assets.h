// The page's HTML, script, styles and icon, built into the program
// (cmake/embed_assets.cmake writes their bytes into a source file).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace web {

struct Asset {
  const char* path;  // "/" for the page itself
  const char* content_type;
  const char* etag;  // quoted, from the content
  const unsigned char* data;
  std::size_t size;
  std::string_view body() const { return {reinterpret_cast<const char*>(data), size}; }
};

extern const Asset kAssets[];
extern const std::size_t kAssetCount;

inline std::span<const Asset> assets() { return {kAssets, kAssetCount}; }
const Asset* find_asset(std::string_view path);

}  // namespace web
