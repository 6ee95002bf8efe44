// UTF-8 text helpers: code points, display width, the program's glyphs.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// The four user-defined double-width glyphs live on private code points.
constexpr char32_t kGlyphX = 0xE0AE;   // x
constexpr char32_t kGlyphSq = 0xE0A0;  // superscript 2
constexpr char32_t kGlyphA = 0xE0E9;   // a
constexpr char32_t kGlyphB = 0xE0EA;   // b

// The code point at byte `i` of `s`, moving `i` past it; a byte that
// starts no valid sequence is U+FFFD and moves `i` by one.
char32_t utf8_next(std::string_view s, std::size_t& i);
std::u32string utf8_decode(std::string_view s);  // invalid bytes become U+FFFD
std::string utf8_encode(std::u32string_view s);
std::string utf8_encode(char32_t c);

// Columns a character takes on screen: 0 for control characters, 2 for
// East Asian wide and full-width characters and the glyphs, 1 otherwise.
int char_width_of(char32_t c);
// The same, with the characters of most cells (ASCII, box drawing) answered
// at once: it is asked for every cell drawn.
inline int char_width(char32_t c) {
  if ((c >= 0x20 && c < 0x7F) || (c >= 0x2500 && c <= 0x257F)) return 1;
  return char_width_of(c);
}
int text_width(std::string_view utf8);
bool is_printable(char32_t c);
// Whether a typed character may go into a text box: one whose width the
// program and every common terminal agree on (ASCII, the minus sign, kana,
// CJK ideographs and punctuation, full-width forms, half-width katakana).
// Emoji, variation selectors, combining marks, tags and the like are not:
// a terminal may draw them a column wider or narrower than the box counts.
bool fits_text_box(char32_t c);

// Full-width ASCII forms (U+FF01..U+FF5E) and the full-width blank as their
// half-width counterparts: "－１２" becomes "-12".
std::u32string narrowed(std::u32string_view s);

// Replaces the markup <EBAE>, <EBA0>, <EBE9>, <EBEA> in a template caption
// by the glyphs' code points.
std::string expand_glyphs(std::string_view caption);

// How a glyph is written to a terminal: "ｘ", "²", "ａ", "ｂ". Other
// characters are returned unchanged as UTF-8.
std::string display_text(char32_t c);

}  // namespace rt
