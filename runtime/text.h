// UTF-8 text helpers: code points, display width, the glyphs a program
// registers (runtime/glyphs.h).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "runtime/glyphs.h"

namespace rt {

// The code point at byte `i` of `s`, moving `i` past it; a byte that
// starts no valid sequence is U+FFFD and moves `i` by one.
char32_t utf8_next(std::string_view s, std::size_t& i);
std::u32string utf8_decode(std::string_view s);  // invalid bytes become U+FFFD

// The one UTF-8 encoder: every layer that writes text (the screen writer,
// the input decoder, the page's messages) appends through it. ASCII, most
// of what is written, is one inline append; code points beyond U+10FFFF
// write nothing.
void append_utf8_multibyte(std::string& out, char32_t c);
inline void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80)
    out.push_back(static_cast<char>(c));
  else
    append_utf8_multibyte(out, c);
}
std::string utf8_encode(std::u32string_view s);
std::string utf8_encode(char32_t c);

// Columns a character takes on screen: 0 for control characters (and private
// code points that are no registered glyph), 2 for East Asian wide and
// full-width characters, a glyph's width for a glyph, 1 otherwise.
int char_width_of(char32_t c);
// The same, with the characters of most cells (ASCII, box drawing) answered
// at once: it is asked for every cell drawn.
inline int char_width(char32_t c) {
  if ((c >= 0x20 && c < 0x7F) || (c >= 0x2500 && c <= 0x257F)) return 1;
  return char_width_of(c);
}
int text_width(std::string_view utf8);
bool is_printable(char32_t c);
// Whether a typed character may go into a text box, from the terminal or
// from a page: one whose width the program and every common terminal agree
// on (ASCII, the minus signs and hyphens input methods give, kana, CJK
// ideographs and punctuation,
// full-width forms, half-width katakana). Emoji, variation selectors,
// combining marks (the ideographic tone marks U+302A-U+302F among them),
// format and private-use characters, tags and the like are not: a terminal
// may draw them a column wider or narrower than the box counts. The one
// rule for typed text: server/PROTOCOL.md and the page's script repeat
// typable_ranges() (a test compares them).
bool fits_text_box(char32_t c);
struct CharRange {
  char32_t first, last;
};
// The ranges fits_text_box() takes, in order.
std::span<const CharRange> typable_ranges();

// Full-width ASCII forms (U+FF01..U+FF5E) and the full-width blank as their
// half-width counterparts: "－１２" becomes "-12".
std::u32string narrowed(std::u32string_view s);

// Replaces the markup of the registered glyphs (such as <EBAE>) in a
// template caption by the glyphs' code points.
std::string expand_glyphs(std::string_view caption);

// How a character is written to a display: a registered glyph as the
// character it is shown as, any other unchanged, as UTF-8.
std::string display_text(char32_t c);
// The same as one code point: a glyph's shown character, else c itself.
// Asked for every cell a display writes.
inline char32_t shown_char(char32_t c) {
  const Glyph* g = find_glyph(c);
  return g ? g->shown : c;
}

}  // namespace rt
