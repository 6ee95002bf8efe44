// Turns the bytes a terminal sends into input events, in one place.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "runtime/input.h"

namespace rt {

class InputDecoder {
 public:
  // Adds bytes read from the terminal.
  void feed(std::string_view bytes);
  // Takes the next complete event; false when none is complete yet.
  bool next(InputEvent& out);
  // True when the bytes held could still begin a longer sequence (a lone
  // ESC, a partial escape sequence or UTF-8 character): the caller waits the
  // escape delay for more bytes, then calls flush().
  bool pending() const;
  // Gives up waiting: a held lone ESC becomes Escape, any other unfinished
  // sequence is dropped.
  void flush();

 private:
  void decode(bool final);
  std::string buf_;
  std::deque<InputEvent> out_;
  bool in_paste_ = false;
  std::string paste_;
};

}  // namespace rt
