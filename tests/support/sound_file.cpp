#include "tests/support/sound_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace e2e {

SoundFile::SoundFile() {
  char pattern[] = "/tmp/solnika-sound-XXXXXX";
  int fd = mkstemp(pattern);
  if (fd >= 0) ::close(fd);
  path_ = pattern;
}

SoundFile::~SoundFile() { std::remove(path_.c_str()); }

std::vector<std::pair<std::string, std::string>> SoundFile::env() const {
  return {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", path_}};
}

long SoundFile::sounding_samples() const {
  std::ifstream in(path_, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  long count = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::int16_t v;
    std::memcpy(&v, bytes.data() + i, sizeof v);
    if (std::abs(v) > 1000) ++count;
  }
  return count;
}

}  // namespace e2e
