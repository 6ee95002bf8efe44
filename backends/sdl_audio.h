// Sound through SDL2's audio subsystem, or the terminal bell without it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/sound.h"

namespace rt {

// Plays notes and tones as one mono stream, never blocking the caller.
//
// libSDL2 is opened when a form that sounds is opened (prepare(), in a
// thread of its own) or on the first request that has something to sound,
// not before: loading it costs milliseconds and dozens of libraries that a
// pupil who never hears a note should not pay for. SDL's audio and the
// device are brought up when a sound starts and shut down after
// `idle_close` of silence, because an open device wakes the process many
// times a second; once they are down nothing here runs until the next
// request.
//
// Where sound cannot be had (no library, no driver, no device), each request
// calls `bell` once instead, from the caller's thread. Nothing is printed:
// SDL's log and ALSA's error messages are silenced, they would spoil the
// screen.
class SdlSound : public SoundOut {
 public:
  explicit SdlSound(std::function<void()> bell,
                    std::chrono::milliseconds idle_close = std::chrono::seconds(3));
  // Stops at once: what is still queued is dropped (call drain() first to
  // hear it out). The library stays loaded for the life of the process.
  ~SdlSound() override;
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  void play(const std::string& music, const std::vector<Note>& notes, bool background) override;
  void tone(double hz, double ticks) override;
  // Fades out the note under way over a few milliseconds and drops the rest.
  // Without an open device there is nothing to stop: SDL is not loaded for it.
  void stop() override;
  // Loads libSDL2 in a thread of its own, once; the first sound then only
  // opens the device. Nothing of SDL stays running.
  void prepare() override;

  // Blocks until everything queued has gone to the device (or was dropped
  // because the device failed).
  void drain();
  // Seconds of sound queued and not yet played.
  double queued_seconds() const;
  // Whether an SDL device is open right now.
  bool device_open() const;

  static constexpr int kRate = 48000;
  static constexpr double kTicksPerSecond = 18.2;
  // More than this much queued sound is not taken: a program playing in a
  // loop must not fill memory.
  static constexpr double kMaxQueuedSeconds = 120;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rt
