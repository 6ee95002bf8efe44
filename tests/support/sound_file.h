// A file for SDL's disk audio driver, which writes the sound stream into it
// at the pace it would play: what the real program sounded, read back.
#pragma once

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

  // SDL_AUDIODRIVER and SDL_DISKAUDIOFILE for the program.
  std::vector<std::pair<std::string, std::string>> env() const;
  // Samples (16-bit, mono) written so far that are not silence.
  long sounding_samples() const;

 private:
  std::string path_;
};

}  // namespace e2e
