// Where a request goes: the default class at "/", class CODE under
// "/c/CODE/"; what follows is the same for every class.
#pragma once

#include <string>
#include <string_view>

namespace web {

inline constexpr std::size_t kMaxClassCode = 32;

// 1 to kMaxClassCode characters of A-Z, a-z, 0-9, '_' and '-'.
bool valid_class_code(std::string_view code);

struct ClassPath {
  enum class Kind {
    Found,      // `rest` is the path within class `code`
    Redirect,   // "/c/CODE": the class's page is "/c/CODE/"
    NotAClass,  // under "/c/" but no valid code
  };
  Kind kind = Kind::NotAClass;
  std::string code;       // "" for the default class
  std::string_view rest;  // starts with '/'
};

// `path` is a request target without its query.
ClassPath split_class_path(std::string_view path);

}  // namespace web
