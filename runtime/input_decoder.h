// Turns the bytes a terminal sends into input events, in one place.
#pragma once

#include <cstddef>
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
  // sequence is dropped. Inside a paste a partial end marker is kept, so a
  // slow paste still ends where the terminal says it does.
  void flush();
  // A bracketed paste is open: the caller waits the paste pause for more
  // bytes (not the escape delay), then calls quiet().
  bool in_paste() const { return in_paste_; }
  // No byte came for the paste pause: a paste still open is over, since its
  // end marker was lost or never sent. What it held is delivered as text, and
  // what follows is read as keys again.
  void quiet();

 private:
  // What the bytes at the front of the buffer came to: how many were used,
  // and whether the rest must wait for more input.
  struct Step {
    std::size_t used = 0;
    bool need_more = false;
  };
  // A sequence too long to hold whole is swallowed byte by byte.
  enum class Skip : unsigned char { None, Csi, String };

  void decode(bool final);
  Step step(std::string_view s);
  Step escape(std::string_view s);
  Step csi(std::string_view s);
  Step ss3(std::string_view s);
  Step x10_mouse(std::string_view s);
  Step skip(std::string_view s);
  void csi_key(std::string_view params, std::string_view inter, unsigned char final);
  void sgr_mouse(std::string_view params, bool press);
  void mouse(int b, int x, int y, bool press, bool legacy);
  void key(InputEvent e);
  void emit(InputEvent e);
  void end_paste();

  std::string buf_;
  std::deque<InputEvent> out_;
  bool in_paste_ = false;
  bool paste_full_ = false;  // the text reached the limit and was delivered
  bool after_cr_ = false;
  Skip skip_ = Skip::None;
  std::string paste_;
};

}  // namespace rt
