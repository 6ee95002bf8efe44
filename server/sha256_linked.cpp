// SHA-256 from libcrypto, linked (the Debian package's build).
#include <openssl/evp.h>

#include "server/sha256.h"

namespace web {

bool sha256(const void* data, std::size_t size, unsigned char* out) {
  unsigned int length = 0;
  return EVP_Digest(data, size, out, &length, EVP_sha256(), nullptr) == 1 && length == 32;
}

}  // namespace web
