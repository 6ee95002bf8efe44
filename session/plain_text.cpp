#include "session/plain_text.h"

#include <iterator>

#include "runtime/text.h"
#include "session/protocol.h"

namespace web {

namespace {

struct Range {
  char32_t first, last;
};

// Characters that draw nothing of their own or change how others draw.
constexpr Range kHidden[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},    {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x08E2, 0x08E2},   {0x180E, 0x180E},    {0x200B, 0x200F},
    {0x2028, 0x202E},   {0x2060, 0x206F},   {0xD800, 0xDFFF},   {0xE000, 0xF8FF},    {0xFDD0, 0xFDEF},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFC},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},  {0x13430, 0x1343F},
    {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}, {0xF0000, 0x10FFFF},
};

// Characters that draw nothing at all: the Hangul fillers, variation
// selectors (an emoji's presentation, an ideograph's variant), the combining
// grapheme joiner, the Khmer inherent vowels. Dropped from a name rather
// than refusing it: "太郎" with U+FE0F after it is still 太郎, and three
// U+3164 are no name.
constexpr Range kInvisible[] = {
    {0x034F, 0x034F}, {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x180B, 0x180D},   {0x180F, 0x180F},
    {0x3164, 0x3164}, {0xFE00, 0xFE0F}, {0xFFA0, 0xFFA0}, {0xE0100, 0xE01EF},
};

bool in(const Range* begin, const Range* end, char32_t c) {
  for (const Range* r = begin; r != end; ++r)
    if (c >= r->first && c <= r->last) return true;
  return false;
}

bool blank(char32_t c) { return c == U' ' || c == U'\u3000'; }

std::u32string_view trimmed(std::u32string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool shows_as_itself(char32_t c) {
  if ((c & 0xFFFE) == 0xFFFE) return false;  // U+FFFE, U+FFFF and their like in every plane
  return !in(std::begin(kHidden), std::end(kHidden), c);
}

bool draws_nothing(char32_t c) { return in(std::begin(kInvisible), std::end(kInvisible), c); }

std::u32string without_invisible(std::u32string_view text) {
  std::u32string kept;
  for (char32_t c : text)
    if (!draws_nothing(c)) kept += c;
  return kept;
}

std::string name_as_shown(std::string_view kept) {
  return rt::utf8_encode(trimmed(without_invisible(rt::utf8_decode(kept))));
}

std::optional<std::string> plain_text(std::string_view utf8, std::size_t max_chars) {
  std::u32string given;
  if (!decode_utf8(utf8, given)) return std::nullopt;
  std::u32string visible = without_invisible(given);
  std::u32string_view text = trimmed(visible);
  if (text.size() > max_chars) return std::nullopt;
  for (char32_t c : text)
    if (!shows_as_itself(c)) return std::nullopt;
  return rt::utf8_encode(text);
}

}  // namespace web
