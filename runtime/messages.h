// The program's own lines to whoever runs it (texts/console.h), in the
// language of the locale's messages: Japanese where LC_ALL, LC_MESSAGES or
// LANG (the first one set) names Japanese in UTF-8, English otherwise, an
// ASCII text any terminal and journal shows. Only the variables are read:
// the locale itself need not be installed.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "texts/console.h"

namespace rt {

enum class Language { kJapanese, kEnglish };

// By the environment as it is now.
Language messages_language();
// A locale name ("ja_JP.UTF-8", "C", "") as messages_language() reads it.
Language language_of(std::string_view locale);

// The text of `key` in `language`, {1}, {2}... replaced by `values` in turn.
std::string say_in(Language language, texts::Say key, std::initializer_list<std::string_view> values = {});
// The same in messages_language().
std::string say(texts::Say key, std::initializer_list<std::string_view> values = {});

}  // namespace rt
