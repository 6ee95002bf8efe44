// SHA-256 through OpenSSL's libcrypto: linked in the Debian package, opened
// when first needed otherwise (sha256_loader.cpp), so that a drill in the
// terminal maps no library of the server's.
#pragma once

#include <cstddef>

namespace web {

// `out` takes the 32 bytes of the digest of `size` bytes at `data`; false
// when the library cannot do it (it cannot be loaded).
bool sha256(const void* data, std::size_t size, unsigned char* out);

// The library, as hash_library() names it.
inline constexpr const char* kCryptoLibrary = "libcrypto.so.3";

}  // namespace web
