// A pupil's personal join code, printed on the pupil's card: random from
// the kernel, short enough to type on a tablet, in lower-case letters and
// digits that cannot be taken for one another (no 0/o, 1/l/i). Eight of
// the 31 characters are some 39 bits: a class of forty pupils is not
// found by guessing at the rate a socket may send. Written "abcd-efgh";
// read whatever way a pupil types it (upper case, full width, with or
// without the hyphen or blanks). Compared in constant time; never logged.
#pragma once

#include <string>
#include <string_view>

namespace web {

inline constexpr char kJoinCodeAlphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
inline constexpr std::size_t kJoinCodeLength = 8;

// A new code, as kept: kJoinCodeLength characters of the alphabet. Throws
// std::system_error when the kernel has no randomness to give.
std::string new_join_code();
// The code as the card shows it, a hyphen in its middle.
std::string shown_join_code(const std::string& kept);
// What a pupil typed, as kept: case, width, hyphens and blanks dropped;
// "" when it cannot be a code (another character, another length).
std::string typed_join_code(std::string_view typed);
// Whether two kept codes are the same, in a time that depends on neither.
bool join_codes_match(std::string_view a, std::string_view b);

}  // namespace web
