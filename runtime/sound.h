// Sound requests of the run time: notes from music strings and plain tones.
#pragma once

#include <string>
#include <vector>

namespace rt {

// One note as it is to be sounded: `hz` 0 is a rest. `seconds` is the whole
// length of the note, `sounding` the part of it that carries sound.
struct Note {
  double hz = 0;
  double seconds = 0;
  double sounding = 0;
};

// Where sound goes: the SDL player, or a recorder in tests.
class SoundOut {
 public:
  virtual ~SoundOut() = default;
  // `music` is the string as the program played it; `notes` its notes.
  // Background notes are queued and the caller goes on; foreground notes
  // are queued too (the screen must never freeze) but `background` is false.
  virtual void play(const std::string& music, const std::vector<Note>& notes, bool background) = 0;
  // A tone of `hz` for `ticks` clock ticks (18.2 a second).
  virtual void tone(double hz, double ticks) = 0;
  // Ends what is still sounding (with a short fade, not a click) and drops
  // what is queued, so that the next request sounds at once.
  virtual void stop() = 0;
  // Sound is likely soon: a player may get ready (load its library) now,
  // off the path of the key that will ask for it.
  virtual void prepare() {}
};

// A sound output that makes no sound.
class SilentSound : public SoundOut {
 public:
  void play(const std::string&, const std::vector<Note>&, bool) override {}
  void tone(double, double) override {}
  void stop() override {}
};

}  // namespace rt
