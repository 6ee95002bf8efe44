// The page's Web Audio as the run time's sound: the notes of each play()
// and tone() go to the page, which plays the same scale and tone. Nothing
// is sent before the page says its audio is unlocked, nor when muted.
#pragma once

#include <utility>

#include "runtime/sound.h"
#include "session/outbox.h"

namespace web {

class WebSound : public rt::SoundOut {
 public:
  WebSound(Outbox& out, bool mute) : out_(out), mute_(mute) {}
  void play(const std::string& music, const std::vector<rt::Note>& notes, bool background) override;
  void tone(double hz, double ticks) override;
  // What still sounds on the page stops, and what is queued there is dropped.
  void stop() override;
  void audio_ready() { ready_ = true; }
  // A new page: no notes until it says its audio is ready.
  void audio_lost() { ready_ = false; }
  // Whether the run time asked for a sound since the last call, sent or not.
  bool take_requested() { return std::exchange(requested_, false); }

 private:
  Outbox& out_;
  bool mute_;
  bool ready_ = false;
  bool requested_ = false;
};

}  // namespace web
