/*
 * Converts between UTF-8 and code points, and answers what a character means to a display: whether
 * it prints, how many columns it takes, whether it may be typed. Decoding rests on utf8_next,
 * which turns malformed input into U+FFFD; is_printable refuses that code, so bad bytes add no
 * width. Widths and printability also depend on the glyph registry, so an answer for a private-use
 * character changes once its glyph is registered.
 */
#include "runtime/text.h"

#include <array>

namespace rt {

// Needs i < s.size(), as the first byte is read unchecked. A rejected sequence costs one byte
// only, so decoding resumes at the very next byte: C0 80 gives U+FFFD twice.
char32_t utf8_next(std::string_view s, std::size_t& i) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  // The leading bits give the length; 0 marks a stray continuation byte or a lead of F8 and above.
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  // Tested before the loop, which would otherwise read past the end of a truncated sequence.
  bool ok = len > 0 && i + len <= s.size();
  for (int k = 1; ok && k < len; ++k) {
    unsigned char cb = static_cast<unsigned char>(s[i + k]);
    if ((cb & 0xC0) != 0x80) ok = false;
    c = (c << 6) | (cb & 0x3F);
  }
  // Smallest code point allowed for each length, indexed by len, to refuse overlong forms: C0 80
  // decodes to 0, below the 0x80 that two bytes require.
  static constexpr std::array<char32_t, 5> kMin{0, 0, 0x80, 0x800, 0x10000};
  if (ok && (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
  if (!ok) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return c;
}

std::u32string utf8_decode(std::string_view s) {
  // At most a character a byte: written in place, then cut to length.
  std::u32string out(s.size(), U'\0');
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out[n++] = b;
      ++i;
    } else {
      out[n++] = utf8_next(s, i);
    }
  }
  out.resize(n);
  return out;
}

// Puts the top bits in the lead byte and six in each following one: U+3042 becomes E3 81 82.
void append_utf8_multibyte(std::string& out, char32_t c) {
  char b[4];
  std::size_t n;
  if (c < 0x80) {
    b[0] = static_cast<char>(c);
    n = 1;
  } else if (c < 0x800) {
    b[0] = static_cast<char>(0xC0 | (c >> 6));
    b[1] = static_cast<char>(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    b[0] = static_cast<char>(0xE0 | (c >> 12));
    b[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (c & 0x3F));
    n = 3;
  } else if (c <= 0x10FFFF) {
    b[0] = static_cast<char>(0xF0 | (c >> 18));
    b[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    b[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    b[3] = static_cast<char>(0x80 | (c & 0x3F));
    n = 4;
  } else {
    return;
  }
  out.append(b, n);
}

std::string utf8_encode(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

std::string utf8_encode(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

bool is_printable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c == 0xFFFD || c == 0xFEFF || c > 0x10FFFF) return false;
  if (c >= 0x200B && c <= 0x200F) return false;  // zero-width and direction marks
  if (c >= 0x202A && c <= 0x202E) return false;
  if (c >= 0x0300 && c <= 0x036F) return false;  // combining marks would merge cells
  if (c >= 0x3099 && c <= 0x309A) return false;
  // A private-use character prints only while a glyph is registered for it.
  if (c >= 0xE000 && c <= 0xF8FF) return find_glyph_slow(c) != nullptr;
  return true;
}

namespace {
// Inclusive ranges in ascending order. The gap at U+3097 to U+309A keeps out the combining kana
// marks.
constexpr CharRange kTypable[] = {
    {0x0020, 0x007E},    // ASCII
    {0x2010, 0x2011},    // hyphens, the en dash and the minus sign: what
    {0x2013, 0x2013},    // input methods and on-screen keyboards give for "－"
    {0x2212, 0x2212},    //
    {0x3000, 0x3029},    // CJK blank and punctuation, without the tone marks
    {0x3030, 0x303E},    //
    {0x3041, 0x3096},    // hiragana
    {0x309B, 0x30FF},    // kana marks and katakana
    {0x3400, 0x4DBF},    // CJK ideographs
    {0x4E00, 0x9FFF},    //
    {0xF900, 0xFA6D},    //
    {0xFA70, 0xFAD9},    //
    {0xFE63, 0xFE63},    // small hyphen-minus
    {0xFF01, 0xFF60},    // full-width forms
    {0xFF61, 0xFF9F},    // half-width katakana
    {0xFFE0, 0xFFE6},    // full-width signs
    {0x20000, 0x2FFFD},  // CJK ideographs beyond the first plane
};
}  // namespace

std::span<const CharRange> typable_ranges() { return kTypable; }

// Ignores the glyph registry: a registered private-use glyph prints but still can't be typed.
bool fits_text_box(char32_t c) {
  for (const CharRange& r : kTypable)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

int char_width_of(char32_t c) {
  if (!is_printable(c)) return 0;
  // Comes before the ranges below, so a registered width overrides them.
  if (const Glyph* g = find_glyph(c)) return g->width;
  if (c < 0x1100) return 1;
  // Half-width katakana, U+FF61 to U+FF9F, fall between two of these ranges and so take one
  // column.
  if ((c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
      (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
      (c >= 0xFE50 && c <= 0xFE6B) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
      (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD))
    return 2;
  return 1;
}

int text_width(std::string_view utf8) {
  int w = 0;
  for (std::size_t i = 0; i < utf8.size();) w += char_width(utf8_next(utf8, i));
  return w;
}

// Replaces one for one, so length and indexes stay the same: U+FF0D - 0xFF01 + 0x21 is 0x2D, the
// ASCII minus.
std::u32string narrowed(std::u32string_view s) {
  std::u32string out(s);
  for (char32_t& c : out) {
    if (c >= 0xFF01 && c <= 0xFF5E) c = c - 0xFF01 + 0x21;
    if (c == 0x3000) c = U' ';
  }
  return out;
}

// Tries the glyphs in index order at each position, and the first match wins, so a markup that
// begins another must come later. Inserted code points aren't scanned again, and unknown markup is
// copied byte by byte.
std::string expand_glyphs(std::string_view caption) {
  if (caption.find('<') == std::string_view::npos) return std::string(caption);
  const std::size_t glyphs = glyph_count();
  std::string out;
  std::size_t i = 0;
  while (i < caption.size()) {
    bool matched = false;
    for (std::size_t k = 0; k < glyphs && !matched; ++k) {
      const Glyph& g = glyph_at(k);
      // substr stops at the end of the caption, so a markup cut off there just compares unequal.
      if (caption.substr(i, g.markup.size()) == g.markup) {
        append_utf8(out, g.code);
        i += g.markup.size();
        matched = true;
      }
    }
    if (!matched) out += caption[i++];
  }
  return out;
}

std::string display_text(char32_t c) { return utf8_encode(shown_char(c)); }

}  // namespace rt
