/*
 * Turns the run time's sound calls into messages for the page, noting a request for a sound even
 * when nothing is sent.
 */
#include "session/web_sound.h"

#include "session/protocol.h"

namespace web {

namespace {
constexpr double kTicksPerSecond = 18.2;
}

void WebSound::play(const std::string&, const std::vector<rt::Note>& notes, bool background) {
  requested_ = true;
  if (mute_ || !ready_ || notes.empty()) return;
  out_.send(encode_notes(notes, background));
}

void WebSound::tone(double hz, double ticks) {
  requested_ = true;
  // Written as !(ticks > 0) so that a NaN length is dropped too.
  if (mute_ || !ready_ || !(ticks > 0)) return;
  double seconds = ticks / kTicksPerSecond;
  out_.send(encode_notes({rt::Note{hz, seconds, seconds}}, false));
}

void WebSound::stop() {
  if (mute_ || !ready_) return;
  out_.send(encode_hush());
}

}  // namespace web
