// The program's lines to whoever runs it, in both languages: the Japanese
// and the English table hold the same keys, each once, with the same
// values to fill in and the same options named; the locale picks the
// table as the C library would pick the messages.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "runtime/messages.h"
#include "tests/support/named_words.h"
#include "texts/console.h"

namespace {

using texts::Say;

template <std::size_t N>
std::map<int, std::string> by_key(const texts::SayText (&table)[N], const char* which) {
  std::map<int, std::string> out;
  for (const texts::SayText& t : table)
    EXPECT_TRUE(out.emplace(static_cast<int>(t.key), t.text).second)
        << which << ": key " << int(t.key) << " twice";
  return out;
}

// What a text names that the other language must name too: its {N}, the
// options, the variables and signals, the keys.
std::multiset<std::string> named(const std::string& text) {
  std::multiset<std::string> out = textcheck::placeholders_in(text);
  out.merge(textcheck::options_in(text));
  // Names kept as they are in either language (FILE, PORT are translated).
  for (const std::string& w : textcheck::capital_words_in(text, 4))
    if (w == "TERM" || w == "SIGTERM" || w == "SDL_AUDIODRIVER" || w == "SDL2") out.insert(w);
  for (const char* key : {"Ctrl+C", "Ctrl+L", "Alt+X", "Shift-Tab", "LimitNOFILE"})
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
      out.insert(key);
  return out;
}

TEST(ConsoleTexts, BothLanguagesHoldTheSameKeysWithTheSameValuesAndOptions) {
  std::map<int, std::string> ja = by_key(texts::kSayJapanese, "Japanese");
  std::map<int, std::string> en = by_key(texts::kSayEnglish, "English");
  for (int k = 0; k < static_cast<int>(Say::kCount); ++k) {
    SCOPED_TRACE("key " + std::to_string(k));
    ASSERT_TRUE(ja.count(k)) << "no Japanese text";
    ASSERT_TRUE(en.count(k)) << "no English text";
    EXPECT_FALSE(ja[k].empty());
    EXPECT_NE(ja[k], en[k]) << "not translated: " << en[k];
    EXPECT_EQ(named(ja[k]), named(en[k])) << ja[k] << "\n" << en[k];
    // Japanese in fact: a character outside ASCII.
    EXPECT_NE(std::count_if(ja[k].begin(), ja[k].end(), [](char c) { return c & 0x80; }), 0) << ja[k];
  }
  EXPECT_EQ(ja.size(), static_cast<std::size_t>(Say::kCount));
  EXPECT_EQ(en.size(), static_cast<std::size_t>(Say::kCount));
}

TEST(ConsoleTexts, TheLocaleOfTheMessagesPicksTheLanguage) {
  using rt::Language;
  const std::pair<const char*, Language> cases[] = {
      {"ja_JP.UTF-8", Language::kJapanese},
      {"ja_JP.utf8", Language::kJapanese},
      {"ja.UTF-8", Language::kJapanese},
      {"ja_JP.UTF-8@cjknarrow", Language::kJapanese},
      {"ja_JP", Language::kEnglish},  // EUC-JP: Japanese in UTF-8 would be garbled
      {"ja_JP.eucJP", Language::kEnglish},
      {"C.UTF-8", Language::kEnglish},
      {"C", Language::kEnglish},
      {"", Language::kEnglish},
      {"en_GB.UTF-8", Language::kEnglish},
      {"jam_JM.UTF-8", Language::kEnglish},
  };
  for (const auto& [locale, want] : cases) EXPECT_EQ(rt::language_of(locale), want) << locale;
}

TEST(ConsoleTexts, ValuesGoWhereEachLanguagePutsThem) {
  EXPECT_EQ(rt::say_in(rt::Language::kEnglish, Say::kLimitTakesANumber, {"--max-events", "1", "10000"}),
            "--max-events takes a number from 1 to 10000");
  EXPECT_EQ(rt::say_in(rt::Language::kJapanese, Say::kRecordCannotWrite, {"「展開」", "/r.db", "disk full"}),
            "solnika: 記録 /r.db に「展開」を書けません: disk "
            "full。ドリルは続きます。書けなかった分は、書けるようになってから書きます");
  // A value is put in as it is, braces and all.
  EXPECT_EQ(rt::say_in(rt::Language::kEnglish, Say::kUnknownArgument, {"{2}"}), "unknown argument '{2}'");
}

}  // namespace
