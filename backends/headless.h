// The headless backend: the same run time without a terminal, for tests.
// Feed keys, text and clicks; read controls, the screen as text and colours,
// the message boxes shown and the sounds requested.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "runtime/clock_random.h"
#include "runtime/display.h"
#include "runtime/runtime.h"
#include "runtime/sound.h"

namespace rt {

// Records every sound request.
class RecordedSound : public SoundOut {
 public:
  struct Played {
    std::string music;
    std::vector<Note> notes;
    bool background;
  };
  struct Tone {
    double hz, ticks;
  };
  void play(const std::string& music, const std::vector<Note>& notes, bool background) override {
    played.push_back({music, notes, background});
  }
  void tone(double hz, double ticks) override { tones.push_back({hz, ticks}); }
  void stop() override { stops_at.push_back(played.size() + tones.size()); }
  void clear() {
    played.clear();
    tones.clear();
    stops_at.clear();
  }
  std::vector<Note> all_notes() const;
  std::vector<Played> played;
  std::vector<Tone> tones;
  std::vector<std::size_t> stops_at;  // for each stop, how many requests came before it
};

// Hands out scripted draws; when the script runs out it falls back to a
// seeded generator, so long runs still work.
class ScriptedRandom : public Random {
 public:
  void seed(double s) override {
    seeds.push_back(s);
    fallback_.seed(s);
  }
  double next() override;
  void script(std::vector<double> draws) { draws_.assign(draws.begin(), draws.end()); }
  std::size_t remaining() const { return draws_.size(); }
  std::vector<double> seeds;

 private:
  std::deque<double> draws_;
  SeededRandom fallback_;
};

class FixedClock : public Clock {
 public:
  std::string time_text() override { return text; }
  std::int64_t unix_ms() override { return ms; }
  void set_seconds(int s);
  std::string text = "12:34:56";
  std::int64_t ms = 1767225600000;  // 2026-01-01 00:00 UTC; tests move it on
};

// Drives a run time from the test: the events sent are dispatched in turn;
// a message box still open when they have all gone is recorded and answered
// with Enter, as a pupil would.
class Headless : public Display {
 public:
  void present(const ScreenBuffer& screen, CursorPos cursor) override {
    last_ = screen;
    cursor_ = cursor;
  }
  void bell() override { ++bells; }

  void attach(Runtime& runtime) { rt_ = &runtime; }
  // Queues events and delivers them all.
  void send(const std::vector<InputEvent>& events);
  void key(Key k) { send({InputEvent::of(k)}); }
  void type(const std::string& utf8);  // one Char event per character
  void alt(char32_t letter) { send({InputEvent::alt(letter)}); }
  void click_cell(int row, int col) { send({InputEvent::click(row, col)}); }
  void click(const Control& c);  // a click in the middle of a control of the active form
  // Focus a text box by a click, type into it and press Enter.
  void enter(const Control& box, const std::string& utf8);

  struct Message {
    std::string text;
    std::vector<std::string> screen;  // the screen rows while it was up
    ScreenBuffer cells;               // and the whole screen, with the cursor
    CursorPos cursor;
  };
  std::vector<Message> messages;
  int bells = 0;

  // The screen as the run time would draw it now.
  std::vector<std::string> screen_rows();
  std::string screen_text();

 private:
  Runtime* rt_ = nullptr;
  std::deque<InputEvent> queue_;
  ScreenBuffer last_;
  CursorPos cursor_;
};

// A run time with the headless backend, recorded sound, scripted draws and a
// fixed clock.
struct HeadlessRig {
  Headless term;
  RecordedSound sound;
  ScriptedRandom random;
  FixedClock clock;
  Runtime rt{term, sound, random, clock};
  HeadlessRig() { term.attach(rt); }
};

}  // namespace rt
