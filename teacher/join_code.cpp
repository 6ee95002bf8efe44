/*
 * Makes, shows, reads and compares pupils' join codes. The functions meet in the kept form, lower
 * case without a hyphen: new_join_code produces it, typed_join_code brings input to it, and
 * join_codes_match expects it on both sides.
 */
#include "teacher/join_code.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "runtime/text.h"

namespace web {

namespace {

constexpr std::size_t kAlphabetSize = sizeof kJoinCodeAlphabet - 1;

// getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop runs until
// the buffer is full.
void random_bytes(std::uint8_t* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(out + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    got += static_cast<std::size_t>(r);
  }
}

bool in_alphabet(char c) {
  for (std::size_t i = 0; i < kAlphabetSize; ++i)
    if (kJoinCodeAlphabet[i] == c) return true;
  return false;
}

}  // namespace

std::string new_join_code() {
  std::string code;
  // Bytes past the last whole multiple of the alphabet are drawn again, so
  // that every character is as likely as every other.
  constexpr unsigned kLimit = 256 - 256 % kAlphabetSize;
  // With 31 characters the limit is 248: bytes 248 to 255 are dropped, as they would make the
  // first eight characters likelier.
  while (code.size() < kJoinCodeLength) {
    std::uint8_t bytes[16];
    random_bytes(bytes, sizeof bytes);
    for (std::uint8_t b : bytes)
      if (b < kLimit && code.size() < kJoinCodeLength) code += kJoinCodeAlphabet[b % kAlphabetSize];
  }
  return code;
}

std::string shown_join_code(const std::string& kept) {
  const std::size_t half = kept.size() / 2;
  return kept.substr(0, half) + "-" + kept.substr(half);
}

std::string typed_join_code(std::string_view typed) {
  std::string out;
  for (char32_t c : rt::utf8_decode(typed)) {
    // Full-width forms, as a Japanese input method types them.
    if (c >= U'！' && c <= U'～') c = c - U'！' + U'!';
    if (c == U' ' || c == U'\u3000' || c == U'-' || c == U'ー' || c == U'－' || c == U'\u2010' ||
        c == U'\u2011' || c == U'\u2013' || c == U'\u2212')
      continue;
    if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
    // The range test comes before the cast, since narrowing could turn U+0161 into 'a' and accept
    // it.
    if (c > 0x7f || !in_alphabet(static_cast<char>(c))) return "";
    out += static_cast<char>(c);
  }
  return out.size() == kJoinCodeLength ? out : "";
}

bool join_codes_match(std::string_view a, std::string_view b) {
  // Differences are gathered with no early exit, so the time does not show where the first one
  // lies; unequal lengths set a bit that no later step clears.
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i)
    diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
  return diff == 0;
}

}  // namespace web
