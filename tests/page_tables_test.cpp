// The page is written from the program's tables at build time: its served
// files carry every colour of the palette and every text of the table, no
// marker is left unfilled, and the script and styles keep none of their own.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/palette.h"
#include "runtime/text.h"
#include "server/web_assets.h"
#include "texts/texts.h"

namespace {

std::string served(const char* path) {
  for (const web::Asset& a : web::assets())
    if (std::string(a.path) == path) return std::string(a.body());
  ADD_FAILURE() << "no asset " << path;
  return "";
}

std::string source(const char* relative) {
  std::ifstream in(std::filesystem::path(SOLNIKA_SOURCE_DIR) / relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PageTables, TheServedPageCarriesThePaletteAndTheTexts) {
  const std::string css = served("/app.css"), js = served("/app.js"), html = served("/");
  for (int i = 0; i < 16; ++i) {
    std::string n = std::to_string(i);
    EXPECT_NE(css.find("--c" + n + ": " + rt::hex_colour(i).data() + ";"), std::string::npos) << i;
    EXPECT_NE(css.find(".f" + n + " { --fg: var(--c" + n + "); }"), std::string::npos) << i;
    EXPECT_NE(css.find(".b" + n + " { background: var(--c" + n + "); }"), std::string::npos) << i;
  }
  for (const texts::PageText& t : texts::kPageTexts)
    EXPECT_NE(js.find(std::string(t.key) + ": \"" + t.text + "\","), std::string::npos) << t.key;
  for (const char* text :
       {texts::kPageTitle, texts::kPageScreenLabel, texts::kPageKeysLabel, texts::kPageNeedsScript})
    EXPECT_NE(html.find(text), std::string::npos) << text;
  for (const std::string* file : {&css, &js, &html}) EXPECT_EQ(file->find("{{"), std::string::npos);
}

TEST(PageTables, TheScriptAndStylesHaveNoTextsOrColoursOfTheirOwn) {
  // Every text the script shows comes from TEXTS: beyond ASCII it holds
  // only the box-drawing characters it draws as lines. Every colour of the
  // styles is a var(--cN).
  const std::string js = source("server/web/app.js"), css = source("server/web/app.css");
  ASSERT_FALSE(js.empty());
  ASSERT_FALSE(css.empty());
  for (char32_t c : rt::utf8_decode(js))
    EXPECT_TRUE(c < 0x80 || (c >= 0x2500 && c <= 0x257F))
        << "a text of its own in app.js: " << rt::utf8_encode(c);
  // A colour is a # with three or six hex digits (the ids are words).
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t at = css.find('#'); at != std::string::npos; at = css.find('#', at + 1)) {
    std::size_t n = 0;
    while (at + 1 + n < css.size() && hex(css[at + 1 + n])) ++n;
    bool word = at + 1 + n < css.size() && std::isalnum(static_cast<unsigned char>(css[at + 1 + n]));
    EXPECT_FALSE((n == 3 || n == 6) && !word) << "a colour of its own in app.css: " << css.substr(at, 1 + n);
  }
}

}  // namespace
