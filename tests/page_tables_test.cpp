// The page is written from the program's tables at build time: its served
// files carry every colour of the palette and every text of the table, no
// marker is left unfilled, and the script and styles keep none of their own.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pages/web_assets.h"
#include "runtime/palette.h"
#include "runtime/text.h"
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
  const std::string css = served("/screen.css"), js = served("/app.js"), html = served("/");
  for (int i = 0; i < 16; ++i) {
    std::string n = std::to_string(i);
    EXPECT_NE(css.find("--c" + n + ": " + rt::hex_colour(i).data() + ";"), std::string::npos) << i;
    EXPECT_NE(css.find(".f" + n + " { --fg: var(--c" + n + "); }"), std::string::npos) << i;
    EXPECT_NE(css.find("--g" + n + ": " + rt::hex_ground(i).data() + ";"), std::string::npos) << i;
    EXPECT_NE(css.find(".b" + n + " { background: var(--g" + n + "); }"), std::string::npos) << i;
  }
  for (const texts::PageText& t : texts::kPageTexts)
    EXPECT_NE(js.find(std::string(t.key) + ": \"" + t.text + "\","), std::string::npos) << t.key;
  for (const char* text :
       {texts::kPageTitle, texts::kPageScreenLabel, texts::kPageKeysLabel, texts::kPageNeedsScript})
    EXPECT_NE(html.find(text), std::string::npos) << text;
  // The practice page's module is compiled, not written from a template.
  for (const web::Asset& a : web::assets()) {
    if (std::string_view(a.path).substr(0, 19) == "/practice/practice.") continue;
    EXPECT_EQ(a.body().find("{{"), std::string::npos) << a.path;
  }
  // The teacher's page has the texts too, and names the drills as the start menu does.
  const std::string teacher = served("/teacher.js");
  for (const texts::PageText& t : texts::kPageTexts)
    EXPECT_NE(teacher.find(std::string(t.key) + ": \"" + t.text + "\","), std::string::npos) << t.key;
  for (const char* drill : {"case1: \"（ｘ＋ａ）（ｘ＋ｂ）型\"", "case2: \"（ｘ＋ａ）²型\"",
                            "case3: \"（ｘ＋ａ）（ｘ－ａ）型\"", "nii: \"混合問題\""})
    EXPECT_NE(teacher.find(drill), std::string::npos) << drill;
  // The class map names the patterns and explains them in the texts' words.
  const std::string map = served("/teacher_map.js");
  for (const texts::MistakeText& m : texts::kMistakes)
    EXPECT_NE(map.find("\"" + std::string(m.id) + "\": { name: \"" + m.name + "\", explanation: \"" +
                       m.explanation + "\" },"),
              std::string::npos)
        << m.id;
}

TEST(PageTables, TheScriptAndStylesHaveNoTextsOrColoursOfTheirOwn) {
  // Every text the script shows comes from TEXTS: beyond ASCII it holds
  // only the box-drawing characters it draws as lines. Every colour of the
  // styles is a var(--cN).
  for (const char* script :
       {"pages/app.js", "pages/beside.js", "pages/screen.js", "pages/teacher.js",
        "pages/teacher_class_tools.js", "pages/teacher_history.js", "pages/teacher_order.js",
        "pages/teacher_list.js", "pages/teacher_map.js", "pages/teacher_join.js"}) {
    const std::string js = source(script);
    ASSERT_FALSE(js.empty()) << script;
    for (char32_t c : rt::utf8_decode(js))
      EXPECT_TRUE(c < 0x80 || (c >= 0x2500 && c <= 0x257F))
          << "a text of its own in " << script << ": " << rt::utf8_encode(c);
  }
  for (const char* styles : {"pages/app.css", "pages/screen.css", "pages/teacher.css",
                             "pages/teacher_history.css", "pages/cards.css", "pages/teacher_map.css"}) {
    const std::string css = source(styles);
    ASSERT_FALSE(css.empty()) << styles;
    // A colour is a # with three or six hex digits (the ids are words).
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    for (std::size_t at = css.find('#'); at != std::string::npos; at = css.find('#', at + 1)) {
      std::size_t n = 0;
      while (at + 1 + n < css.size() && hex(css[at + 1 + n])) ++n;
      bool word = at + 1 + n < css.size() && std::isalnum(static_cast<unsigned char>(css[at + 1 + n]));
      EXPECT_FALSE((n == 3 || n == 6) && !word)
          << "a colour of its own in " << styles << ": " << css.substr(at, 1 + n);
    }
  }
}

}  // namespace
