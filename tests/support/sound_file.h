// A file for SDL's disk driver, which writes the program's sound stream into
// it at the pace it would play: what a test hears.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

class SoundFile {
 public:
  SoundFile();
  ~SoundFile();
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  // The environment that sends the program's sound here.
  std::vector<std::pair<std::string, std::string>> env() const;
  // Samples (16-bit, mono, 48000 a second) written so far.
  std::size_t samples() const;
  // Of those from sample `from` on, how many are not silence.
  long sounding_samples(std::size_t from = 0) const;

 private:
  std::string read() const;
  std::string path_;
};

}  // namespace e2e
