/*
 * Gives a program a temporary file as its sound output and counts the 16-bit samples that land in
 * it. The file is removed with the object, and each count reads it anew, so counts can be compared
 * while the program plays.
 */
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

std::string SoundFile::read() const {
  std::ifstream in(path_, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t SoundFile::samples() const { return read().size() / 2; }

long SoundFile::sounding_samples(std::size_t from) const {
  const std::string bytes = read();
  long count = 0;
  // `from` counts samples of two bytes, so 3 starts at byte 6; an odd byte at the end is left out.
  for (std::size_t i = 2 * from; i + 1 < bytes.size(); i += 2) {
    std::int16_t v;
    std::memcpy(&v, bytes.data() + i, sizeof v);
    if (std::abs(v) > 1000) ++count;
  }
  return count;
}

}  // namespace e2e
