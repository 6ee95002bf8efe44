#include "server/resume_key.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace web {

ResumeKey new_resume_key() {
  ResumeKey k;
  std::size_t got = 0;
  while (got < k.size()) {
    ssize_t n = getrandom(k.data() + got, k.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    got += static_cast<std::size_t>(n);
  }
  return k;
}

bool same_key(const ResumeKey& a, const ResumeKey& b) {
  // Every byte is looked at; the compiler may not stop at the first difference.
  volatile std::uint8_t differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ = differ | (a[i] ^ b[i]);
  return differ == 0;
}

std::uint64_t key_index(const ResumeKey& k) {
  std::uint64_t v = 0;
  std::memcpy(&v, k.data(), sizeof v);
  return v;
}

}  // namespace web
