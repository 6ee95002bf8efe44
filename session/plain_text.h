// Text that people type for others to read: a pupil's name on the teacher's
// tiles, the teacher's message in every pupil's message box. It must show
// as what it says, the same everywhere: printable characters only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace web {

// A pupil's name or seat number, at most this many characters.
inline constexpr std::size_t kMaxNameChars = 20;
// A message to the class, at most this many characters.
inline constexpr std::size_t kMaxSayChars = 200;

// Whether a character shows as itself: no C0 or C1 controls, no format
// characters (zero-width, joiners, bidi embeddings, overrides and
// isolates, the byte-order mark, soft hyphen, tags), no line or paragraph
// separators, no private-use characters, no non-characters.
bool shows_as_itself(char32_t c);

// Whether a character draws nothing at all (a filler, a variation selector,
// ...): such characters are dropped from what people type, never shown.
bool draws_nothing(char32_t c);
std::u32string without_invisible(std::u32string_view text);

// A name as the record keeps it (from any server, any time) as the pages
// show it: the characters that draw nothing dropped, blanks trimmed; "" for
// a name with nothing visible. Invalid UTF-8 becomes U+FFFD.
std::string name_as_shown(std::string_view kept);

// `utf8` without the characters that draw nothing, with blanks (U+0020, U+3000) trimmed from both ends, when
// it is well-formed UTF-8 of at most `max_chars` characters that all show as themselves; nothing otherwise.
// What is left of a name with nothing visible in it is "", no name.
std::optional<std::string> plain_text(std::string_view utf8, std::size_t max_chars);

}  // namespace web
