// The two functions of libcrypto that SHA-256 takes, looked up once when
// first called; the library stays open for the rest of the run.
#include <dlfcn.h>
#include <openssl/evp.h>

#include "runtime/shared_library.h"
#include "server/sha256.h"

namespace web {

namespace {

struct Api {
  decltype(&EVP_Digest) digest = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
  bool loaded = false;
};

const Api& api() {
  static const Api a = [] {
    Api x;
    void* lib = dlopen(kCryptoLibrary, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return x;
    x.loaded = rt::resolve(lib, "EVP_Digest", x.digest) && rt::resolve(lib, "EVP_sha256", x.sha256);
    if (!x.loaded) x = Api{};
    return x;
  }();
  return a;
}

}  // namespace

bool sha256(const void* data, std::size_t size, unsigned char* out) {
  if (!api().loaded) return false;
  unsigned int length = 0;
  return api().digest(data, size, out, &length, api().sha256(), nullptr) == 1 && length == 32;
}

}  // namespace web
