/*
 * Fills keys from getrandom and gives keys and their hashes the same two tools: a leading word to
 * look them up by, and a full comparison to settle the match.
 */
#include "server/resume_key.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "server/sha256.h"

namespace web {

ResumeKey new_resume_key() {
  ResumeKey k;
  std::size_t got = 0;
  while (got < k.size()) {
    // The kernel may hand over fewer bytes than asked, so `got` marks where the next call goes on;
    // a call broken by a signal is simply repeated.
    ssize_t n = getrandom(k.data() + got, k.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    got += static_cast<std::size_t>(n);
  }
  return k;
}

namespace {

// Every byte is looked at; the compiler may not stop at the first difference.
template <std::size_t N>
bool same_bytes(const std::array<std::uint8_t, N>& a, const std::array<std::uint8_t, N>& b) {
  volatile std::uint8_t differ = 0;
  // Differences pile up by OR: 0x0f against 0x0e leaves bit 1 set, and no later byte can clear it.
  for (std::size_t i = 0; i < N; ++i) differ = differ | (a[i] ^ b[i]);
  return differ == 0;
}

template <std::size_t N>
std::uint64_t first_word(const std::array<std::uint8_t, N>& a) {
  std::uint64_t v = 0;
  // Copied rather than read through a cast, as a byte array promises no alignment for a 64-bit
  // read.
  std::memcpy(&v, a.data(), sizeof v);
  return v;
}

}  // namespace

bool same_key(const ResumeKey& a, const ResumeKey& b) { return same_bytes(a, b); }
std::uint64_t key_index(const ResumeKey& k) { return first_word(k); }
bool same_hash(const KeyHash& a, const KeyHash& b) { return same_bytes(a, b); }
std::uint64_t hash_index(const KeyHash& h) { return first_word(h); }

std::optional<KeyHash> hash_of(const ResumeKey& k) {
  KeyHash h;
  if (!sha256(k.data(), k.size(), h.data())) return std::nullopt;
  return h;
}

const char* hash_library() { return kCryptoLibrary; }

}  // namespace web
