// The real program's sound through SDL's disk driver, in a pseudo-terminal:
// however fast the pupil presses, the sound keeps up with the screen.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/drill_keys.h"
#include "tests/support/drill_steps.h"
#include "tests/support/exit_checks.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/sound_file.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr long kRate = 48000;
// The wrong-answer tone: 5 clock ticks of 18.2 a second.
constexpr long kToneSamples = kRate * 5 / 18.2;

// Reads what the program writes until `until`.
void pump_until(ptytest::PtyTerminal& term, steady_clock::time_point until) {
  for (auto now = steady_clock::now(); now < until; now = steady_clock::now())
    term.pump(std::chrono::duration_cast<milliseconds>(until - now) + milliseconds(1));
}

TEST(SoundE2E, ExpandHeldForFiveSecondsLeavesOneToneAfterTheLastKey) {
  e2e::SoundFile sound;
  ptytest::PtyTerminal term;
  ASSERT_TRUE(e2e::start_at_menu(term, sound.env()));
  ASSERT_TRUE(e2e::open_drill(term, 'a'));
  // The boxes are empty: each press of 展開 is a wrong answer and its tone.
  const auto start = steady_clock::now();
  for (int i = 0; i < 150; ++i) {
    pump_until(term, start + milliseconds(33 * i));
    term.send(e2e::alt('c'));
  }
  const std::size_t at_last_key = sound.samples();
  pump_until(term, steady_clock::now() + milliseconds(1500));

  const long after = sound.sounding_samples(at_last_key);
  const long before = sound.sounding_samples() - after;
  // The last tone whole, and no more than the moment it takes to read the key
  // and SDL's buffer besides.
  EXPECT_GE(after, kToneSamples * 8 / 10) << "the last tone was not heard out";
  EXPECT_LE(after, kToneSamples + kRate * 15 / 100) << "sound piled up: " << after / double(kRate) << " s";
  // Each press was heard as it came: sound all along the five seconds.
  EXPECT_GE(before, kRate * 3) << before / double(kRate) << " s";

  EXPECT_TRUE(term.find_text("検算")) << term.screen_text();
  e2e::quit_with_owari(term);
  e2e::expect_restored(term);
}

}  // namespace
