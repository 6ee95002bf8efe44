// Which language the administrator's texts speak: Japanese under a
// Japanese locale (LC_ALL, LC_MESSAGES, then LANG, as setlocale reads
// them), English otherwise.
#pragma once

#include <cstdlib>
#include <string_view>

#include "texts/admin_texts.h"

namespace web {

inline const char* said(const texts::AdminText& text) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::string_view(value).starts_with("ja") ? text.ja : text.en;
  }
  return text.en;
}

}  // namespace web
