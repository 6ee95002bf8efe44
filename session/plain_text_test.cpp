// Names and messages that people type for others: what is taken as it is,
// what is trimmed, and what would not show as what it says.
#include "session/plain_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(PlainText, NamesAreTakenTrimmedOrRefused) {
  struct Case {
    std::string given;
    std::optional<std::string> taken;
  };
  const std::vector<Case> cases = {
      {"山田花子", "山田花子"},
      {"12", "12"},
      {"", ""},  // no name: the pupil skipped it
      {"  佐藤  ", "佐藤"},
      {"\u3000佐藤 太郎\u3000", "佐藤 太郎"},  // blanks inside stay
      {std::string(20, 'a'), std::string(20, 'a')},
      {"  " + std::string(20, 'a') + "  ", std::string(20, 'a')},  // counted after trimming
      {std::string(21, 'a'), std::nullopt},
      {"あいうえおかきくけこさしすせそたちつてと",
       "あいうえおかきくけこさしすせそたちつてと"},  // 20 characters, 60 bytes
      {"あいうえおかきくけこさしすせそたちつてとな", std::nullopt},
      {"Zoë Ünal", "Zoë Ünal"},
      {"<b>x</b>", "<b>x</b>"},  // taken as text; shown as text, never markup
      {"a\tb", std::nullopt},
      {"a\nb", std::nullopt},
      {"\x7F", std::nullopt},
      {"a\u0085b", std::nullopt},        // C1
      {"\u202Eevil", std::nullopt},      // right-to-left override
      {"a\u2066b\u2069", std::nullopt},  // isolates
      {"a\u200Bb", std::nullopt},        // zero width space
      {"a\u200Db", std::nullopt},        // zero width joiner
      {"\uFEFFname", std::nullopt},      // byte-order mark
      {"a\u00ADb", std::nullopt},        // soft hyphen
      {"a\u2028b", std::nullopt},        // line separator
      {"\uE000", std::nullopt},          // private use
      {"\uFFFF", std::nullopt},
      {"a\U000E0041", std::nullopt},  // a tag
      {"\xC0\xAF", std::nullopt},     // not UTF-8
      {"\xE5\xB1", std::nullopt},
      // What draws nothing is dropped: nothing visible is no name.
      {"\u3164\u3164\u3164", ""},
      {"\u115F\u1160", ""},
      {"\u3000\uFFA0 ", ""},
      {"太郎\uFE0F", "太郎"},
      {"\u3164 太郎", "太郎"},  // trimmed after the filler goes
      {"a\u034Fb\u17B4c\u180Bd", "abcd"},
      {"葛\U000E0100飾", "葛飾"},
      {std::string(20, 'a') + "\uFE0E\uFE0E", std::string(20, 'a')},  // counted without them
      {"\uFFFC", std::nullopt},                                       // the object replacement
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.given));
    EXPECT_EQ(web::plain_text(c.given, web::kMaxNameChars), c.taken);
  }
}

TEST(PlainText, AMessageToTheClassMayBeLonger) {
  std::string long_text(web::kMaxSayChars, 'x');
  EXPECT_EQ(web::plain_text(long_text, web::kMaxSayChars), long_text);
  EXPECT_EQ(web::plain_text(long_text + "x", web::kMaxSayChars), std::nullopt);
  EXPECT_EQ(web::plain_text("休み時間です。", web::kMaxSayChars), "休み時間です。"s);
}

}  // namespace
