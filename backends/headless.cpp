/*
 * Feeds keys, text and clicks to a run time as events and gives back what it drew. The input
 * methods all end in send, which returns once the queue is empty and no message box is open, or
 * the run time has ended.
 */
#include "backends/headless.h"

#include <cstdio>

#include "runtime/placement.h"
#include "runtime/text.h"

namespace rt {

std::vector<Note> RecordedSound::all_notes() const {
  std::vector<Note> all;
  for (const Played& p : played) all.insert(all.end(), p.notes.begin(), p.notes.end());
  return all;
}

double ScriptedRandom::next() {
  if (draws_.empty()) return fallback_.next();
  double d = draws_.front();
  draws_.pop_front();
  return d;
}

void FixedClock::set_seconds(int s) {
  char buf[16];
  // Wraps into 0 to 59 for negative numbers too: -5 gives 55, and 65 gives 5.
  std::snprintf(buf, sizeof buf, "12:34:%02d", ((s % 60) + 60) % 60);
  text = buf;
}

void Headless::send(const std::vector<InputEvent>& events) {
  queue_.insert(queue_.end(), events.begin(), events.end());
  while (rt_ && !rt_->ended()) {
    if (queue_.empty()) {
      // The box is recorded before the Enter is dispatched, while it is still on the screen. That
      // Enter may open another box, so the loop looks again.
      if (!rt_->modal_open()) break;
      messages.push_back({rt_->modal_text(), screen_rows(), rt_->screen(), rt_->cursor()});
      queue_.push_back(InputEvent::of(Key::Enter));
    }
    InputEvent e = queue_.front();
    queue_.pop_front();
    rt_->dispatch(e);
  }
  // Events left over when the run time ends are dropped, not kept for the next call.
  queue_.clear();
}

void Headless::type(const std::string& utf8) {
  std::vector<InputEvent> events;
  for (char32_t c : utf8_decode(utf8)) events.push_back(InputEvent::character(c));
  send(events);
}

void Headless::click(const Control& c) {
  const Form* f = rt_ ? rt_->active() : nullptr;
  static const FormSpec kNoForm;  // a form at the top-left corner
  CellPos at = centre_of(f ? f->spec() : kNoForm, c);
  click_cell(at.row, at.col);
}

void Headless::enter(const Control& box, const std::string& utf8) {
  click(box);
  type(utf8);
  key(Key::Enter);
}

std::vector<std::string> Headless::screen_rows() {
  const ScreenBuffer& s = rt_ ? rt_->screen() : last_;
  std::vector<std::string> rows;
  for (int r = 0; r < kRows; ++r) rows.push_back(s.row_text(r));
  return rows;
}

std::string Headless::screen_text() {
  std::string out;
  for (const std::string& r : screen_rows()) out += r + "\n";
  return out;
}

}  // namespace rt
