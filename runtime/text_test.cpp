// The one UTF-8 encoder at every boundary of its forms, and the glyphs a
// program registers: what the run time knows of them comes only from the
// registration.
#include "runtime/text.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/glyphs.h"
#include "runtime/screen.h"

namespace {

TEST(Utf8, EncodesEveryLengthAtItsBoundsAndDecodesBack) {
  struct Case {
    char32_t c;
    std::string bytes;
  };
  const Case cases[] = {
      {U'\0', std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {U'－', "\xEF\xBC\x8D"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, ""},  // beyond Unicode: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    std::string appended = "a";
    rt::append_utf8(appended, c.c);
    EXPECT_EQ(appended, "a" + c.bytes);
    EXPECT_EQ(rt::utf8_encode(c.c), c.bytes);
    if (!c.bytes.empty()) {
      EXPECT_EQ(rt::utf8_decode(c.bytes), std::u32string(1, c.c));
    }
  }
  EXPECT_EQ(rt::utf8_encode(U"x²＋１"), "x²＋１");
}

TEST(Glyphs, ARegisteredGlyphIsPrintableWideExpandedAndShownAsItsCharacter) {
  constexpr char32_t kWide = 0xE201, kNarrow = 0xE202, kNever = 0xE203;
  // Before registration the run time knows nothing of them.
  EXPECT_FALSE(rt::is_printable(kWide));
  EXPECT_EQ(rt::char_width(kWide), 0);
  EXPECT_EQ(rt::expand_glyphs("<T1>"), "<T1>");

  ASSERT_TRUE(rt::register_glyph({kWide, "<T1>", U'Ｔ', 2}));
  ASSERT_TRUE(rt::register_glyph({kNarrow, "<T2>", U'³', 2}));
  // Again, with other facts: the first registration stands.
  EXPECT_TRUE(rt::register_glyph({kWide, "<T9>", U'Q', 1}));
  // Only private code points, each shown as some character.
  EXPECT_FALSE(rt::register_glyph({U'x', "<T3>", U'Ｘ', 2}));
  EXPECT_FALSE(rt::register_glyph({kNever, "<T4>", 0, 2}));

  EXPECT_TRUE(rt::is_printable(kWide));
  EXPECT_EQ(rt::char_width(kWide), 2);
  EXPECT_FALSE(rt::is_printable(kNever));
  EXPECT_EQ(rt::expand_glyphs("a<T1>b<T2><T4><T9>"),
            "a" + rt::utf8_encode(kWide) + "b" + rt::utf8_encode(kNarrow) + "<T4><T9>");
  EXPECT_EQ(rt::display_text(kWide), "Ｔ");
  EXPECT_EQ(rt::shown_char(kNarrow), U'³');
  EXPECT_EQ(rt::shown_char(U'³'), U'³');

  // In the buffer each takes two cells; a row reads the shown character,
  // and a blank where it is narrower than its cells.
  rt::ScreenBuffer s;
  EXPECT_EQ(s.text(0, 0, rt::expand_glyphs("<T1><T2>!"), 7, 0), 5);
  EXPECT_EQ(s.row_text(0).substr(0, std::string("Ｔ³ !").size()), "Ｔ³ !");
}

}  // namespace
