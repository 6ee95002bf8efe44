/*
 * Picks a language from the environment, looks the key up in that language's table and fills in
 * the numbered placeholders. say() reads the variables again on each call, while say_in() takes
 * the language from its caller. A key the table lacks gives an empty string.
 */
#include "runtime/messages.h"

#include <cstdlib>

namespace rt {

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

template <std::size_t N>
const char* find(const texts::SayText (&table)[N], texts::Say key) {
  for (const texts::SayText& t : table)
    if (t.key == key) return t.text;
  return "";
}

}  // namespace

Language language_of(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  std::size_t end = locale.find_first_of("_.@");
  if (locale.substr(0, end) != "ja") return Language::kEnglish;
  std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return Language::kEnglish;  // EUC-JP, by glibc's rule
  // In "ja_JP.UTF-8@x" the dot is at 5 and the '@' at 11, so 5 bytes are taken; without an '@' the
  // count is huge and substr stops at the end.
  std::string_view codeset = locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
  return equal_ignoring_case(codeset, "utf-8") || equal_ignoring_case(codeset, "utf8") ? Language::kJapanese
                                                                                       : Language::kEnglish;
}

Language messages_language() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // A variable set to an empty string counts as unset.
    const char* value = std::getenv(name);
    if (value && *value) return language_of(value);
  }
  return Language::kEnglish;
}

std::string say_in(Language language, texts::Say key, std::initializer_list<std::string_view> values) {
  std::string_view text =
      language == Language::kJapanese ? find(texts::kSayJapanese, key) : find(texts::kSayEnglish, key);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Values are not scanned again, so "{1}" inside one stays as it is. "{3}" with two values
    // gives nothing; "{0}" and "{12}" are copied as text.
    if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' &&
        text[i + 2] == '}') {
      std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
      if (n < values.size()) out += values.begin()[n];
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string say(texts::Say key, std::initializer_list<std::string_view> values) {
  return say_in(messages_language(), key, values);
}

}  // namespace rt
