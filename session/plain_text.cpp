#include "session/plain_text.h"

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
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},  {0x13430, 0x1343F},
    {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}, {0xF0000, 0x10FFFF},
};

bool blank(char32_t c) { return c == U' ' || c == U'\u3000'; }

}  // namespace

bool shows_as_itself(char32_t c) {
  if ((c & 0xFFFE) == 0xFFFE) return false;  // U+FFFE, U+FFFF and their like in every plane
  for (const Range& r : kHidden)
    if (c >= r.first && c <= r.last) return false;
  return true;
}

std::optional<std::string> plain_text(std::string_view utf8, std::size_t max_chars) {
  std::u32string text;
  if (!decode_utf8(utf8, text)) return std::nullopt;
  std::size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  if (end - begin > max_chars) return std::nullopt;
  for (std::size_t i = begin; i < end; ++i)
    if (!shows_as_itself(text[i])) return std::nullopt;
  // The bytes of what is left: every character kept as it came.
  std::size_t from = 0, to = 0, at = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == begin) from = at;
    if (i == end) to = at;
    if (i == text.size()) break;
    char32_t c = text[i];
    at += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  }
  return std::string(utf8.substr(from, to - from));
}

}  // namespace web
