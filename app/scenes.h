// Screens of the program played through the headless run time as a pupil
// plays them: from the start menu, each drill at each level (the mixed drill
// in both answer forms and with a problem without an x term) with an answer
// typed into every box and 展開 pressed. The golden screens of the tests and
// the README's pictures are made of them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/display.h"
#include "runtime/input.h"
#include "runtime/screen.h"

namespace app {

struct Typed {
  const char* box;  // "d(1)" or "kake2"
  std::string text;
};

struct Scene {
  std::string name;
  char32_t menu_key;
  std::vector<char32_t> keys;            // level buttons, the answer-form toggle
  int seconds;                           // of the clock, which seeds the problem
  std::vector<Typed> boxes;              // typed in this order, each ended with Enter
  std::vector<const char*> minus_signs;  // sign buttons set to "－", the others left
  bool right = false;                    // the answer is right: 正解です。
  const char* message = nullptr;         // else the message 展開 opens, if any
};

// The drill scenes the golden screens keep.
const std::vector<Scene>& drill_scenes();

struct Played {
  rt::ScreenBuffer screen;
  rt::CursorPos cursor;
  std::vector<std::string> messages;  // the message boxes 展開 opened
  // The screen while the first of them was open.
  std::optional<rt::ScreenBuffer> message_screen;
  rt::CursorPos message_cursor;
};

// Each in a fresh run of the program: the generator's state after a reseed
// depends on what it drew before, so no scene may follow another.
Played play_start_menu();
// `watch`, when given, sees each event as the scene sends it: a test plays
// the same events on a real terminal. A message box still open at the end
// is closed with Enter, which `watch` does not see.
using EventWatcher = std::function<void(const rt::InputEvent&)>;
Played play(const Scene& scene, const EventWatcher& watch = {});

}  // namespace app
