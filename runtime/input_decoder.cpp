#include "runtime/input_decoder.h"

#include <algorithm>
#include <utility>

#include "runtime/text.h"

namespace rt {
namespace {

constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kBel = 0x07;
// Longest escape sequence held whole while waiting for its final byte; real
// key and mouse reports are far shorter, longer ones are swallowed in passing.
constexpr std::size_t kMaxSequence = 128;
// A paste longer than this is delivered at the limit; the rest of it, up to
// its end marker or the paste pause, is dropped, never taken as keys.
constexpr std::size_t kMaxPaste = 64 * 1024;
// Events not yet taken; a caller that stops reading must not make us grow.
constexpr std::size_t kMaxQueued = 4096;
// Larger numbers in a report are garbage: no terminal is that big.
constexpr int kMaxNumber = 10000;
constexpr std::string_view kPasteEnd = "\x1b[201~";

bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7e; }
bool is_param(unsigned char c) { return c >= 0x30 && c <= 0x3f; }
bool is_c1(char32_t c) { return c >= 0x80 && c <= 0x9f; }

unsigned char at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

struct Utf8 {
  std::size_t len = 1;  // bytes making up the character, or bytes to drop
  bool need_more = false;
  bool valid = false;
  char32_t cp = 0;
};

// Decodes the character at the front of `s` (whose first byte is >= 0x80).
// Overlongs, surrogates and code points past U+10FFFF are rejected through
// the allowed range of the second byte.
Utf8 decode_utf8(std::string_view s) {
  const unsigned char lead = at(s, 0);
  std::size_t extra;
  unsigned char lo = 0x80, hi = 0xbf;
  char32_t cp;
  if (lead >= 0xc2 && lead <= 0xdf) {
    extra = 1;
    cp = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    extra = 2;
    cp = lead & 0x0f;
    if (lead == 0xe0) lo = 0xa0;
    if (lead == 0xed) hi = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    extra = 3;
    cp = lead & 0x07;
    if (lead == 0xf0) lo = 0x90;
    if (lead == 0xf4) hi = 0x8f;
  } else {
    return {};  // stray continuation byte, C0/C1 overlong lead, or F5..FF
  }
  for (std::size_t i = 1; i <= extra; ++i) {
    if (i >= s.size()) return {0, true, false, 0};
    const unsigned char c = at(s, i);
    if (c < lo || c > hi) return {i, false, false, 0};  // resume at the offending byte
    cp = (cp << 6) | (c & 0x3f);
    lo = 0x80;
    hi = 0xbf;
  }
  return {extra + 1, false, true, cp};
}

// A decimal field of a report; -1 when empty, not a number or too large.
int number(std::string_view s) {
  if (s.empty()) return -1;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
    if (v > kMaxNumber) return -1;
  }
  return v;
}

// Splits off the field before the next ';'.
std::string_view take_field(std::string_view& s) {
  const std::size_t semi = s.find(';');
  std::string_view field = s.substr(0, semi);
  s = semi == std::string_view::npos ? std::string_view() : s.substr(semi + 1);
  return field;
}

}  // namespace

void InputDecoder::feed(std::string_view bytes) {
  buf_.append(bytes);
  decode(false);
}

bool InputDecoder::next(InputEvent& out) {
  if (out_.empty()) return false;
  out = std::move(out_.front());
  out_.pop_front();
  return true;
}

bool InputDecoder::pending() const { return !buf_.empty() || skip_ != Skip::None; }

void InputDecoder::flush() { decode(true); }

void InputDecoder::quiet() {
  decode(true);
  if (!in_paste_) return;
  buf_.clear();  // a piece of an end marker that will not come now
  end_paste();
}

void InputDecoder::end_paste() {
  in_paste_ = false;
  if (!paste_full_) emit(InputEvent::paste(std::move(paste_)));
  paste_.clear();
}

void InputDecoder::decode(bool final) {
  std::size_t pos = 0;
  while (pos < buf_.size()) {
    const std::string_view s = std::string_view(buf_).substr(pos);
    const Step st = skip_ != Skip::None ? skip(s) : step(s);
    pos += st.used;
    if (st.need_more) break;
  }
  buf_.erase(0, pos);

  if (final) {
    // An ESC held at the end of a swallowed string would have been its ST.
    const bool was_skipping = skip_ != Skip::None;
    skip_ = Skip::None;
    if (in_paste_) {
      // The end marker may still be on its way: keep a piece of it.
      if (kPasteEnd.substr(0, buf_.size()) != buf_) buf_.clear();
    } else {
      if (!was_skipping && buf_.size() == 1 && at(buf_, 0) == kEsc) key(InputEvent::of(Key::Escape));
      buf_.clear();
    }
  }
  // One huge feed must not keep its memory for good.
  if (buf_.empty() && buf_.capacity() > 4096) std::string().swap(buf_);
}

InputDecoder::Step InputDecoder::step(std::string_view s) {
  const unsigned char c = at(s, 0);
  const bool was_cr = after_cr_;
  after_cr_ = false;
  if (c == kEsc) return escape(s);
  if (c < 0x20 || c == 0x7f) {
    switch (c) {
      case 9:
        key(InputEvent::of(Key::Tab));
        break;
      case 13:
        key(InputEvent::of(Key::Enter));
        after_cr_ = true;
        break;
      case 10:
        if (!was_cr) key(InputEvent::of(Key::Enter));
        break;
      case 8:
      case 0x7f:
        key(InputEvent::of(Key::Backspace));
        break;
      case 3:
        key(InputEvent::of(Key::Interrupt));
        break;
      case 12:
        key(InputEvent::of(Key::Redraw));
        break;
      case 0x1a:
        key(InputEvent::of(Key::Suspend));
        break;
      default:
        break;
    }
    return {1, false};
  }
  if (c < 0x80) {
    key(InputEvent::character(c));
    return {1, false};
  }
  const Utf8 u = decode_utf8(s);
  if (u.need_more) return {0, true};
  // Controls, marks that would merge cells and unassigned private-use
  // characters never reach the forms.
  if (u.valid && is_printable(u.cp)) key(InputEvent::character(u.cp));
  return {u.len, false};
}

InputDecoder::Step InputDecoder::escape(std::string_view s) {
  if (s.size() < 2) return {0, true};
  const unsigned char c = at(s, 1);
  switch (c) {
    case '[':
      return csi(s);
    case 'O':
      return ss3(s);
    case ']':  // OSC
    case 'P':  // DCS
    case 'X':  // SOS
    case '^':  // PM
    case '_':  // APC
      skip_ = Skip::String;
      return {2, false};
    case kEsc:
      key(InputEvent::of(Key::Escape));
      return {1, false};
    default:
      break;
  }
  // Alt with a control key (Alt+Backspace, Alt+Enter): the key alone.
  if (c < 0x20 || c == 0x7f) return {1, false};
  if (c < 0x80) {
    key(InputEvent::alt(c));
    return {2, false};
  }
  const Utf8 u = decode_utf8(s.substr(1));
  if (u.need_more) return {0, true};
  if (!u.valid) return {1, false};  // the bad bytes are dropped on their own
  if (!is_c1(u.cp)) key(InputEvent::alt(u.cp));
  return {1 + u.len, false};
}

InputDecoder::Step InputDecoder::csi(std::string_view s) {
  if (s.size() < 3) return {0, true};
  if (at(s, 2) == 'M') return x10_mouse(s);
  std::size_t i = 2;
  for (; i < s.size(); ++i) {
    const unsigned char c = at(s, i);
    if (is_final(c)) break;
    // Anything but parameter and intermediate bytes cuts the sequence short;
    // in particular a new ESC always starts afresh.
    if (c < 0x20 || c > 0x7e) return {i, false};
    if (i >= kMaxSequence) {
      skip_ = Skip::Csi;
      return {i, false};
    }
  }
  if (i == s.size()) return {0, true};

  const unsigned char final = at(s, i);
  std::size_t used = i + 1;
  const std::string_view body = s.substr(2, i - 2);
  std::size_t n = 0;
  while (n < body.size() && is_param(at(body, n))) ++n;
  const std::string_view params = body.substr(0, n), inter = body.substr(n);
  for (char c : inter) {
    if (is_param(static_cast<unsigned char>(c))) return {used, false};  // out of order: junk
  }
  if (final == '[' && body.empty()) {
    // Linux console function keys, ESC [ [ A: the letter belongs to it.
    if (used == s.size()) return {0, true};
    if (is_final(at(s, used))) ++used;
    return {used, false};
  }
  csi_key(params, inter, final);
  return {used, false};
}

void InputDecoder::csi_key(std::string_view params, std::string_view inter, unsigned char final) {
  if (!inter.empty()) return;
  if ((final == 'M' || final == 'm') && !params.empty() && params[0] == '<') {
    sgr_mouse(params.substr(1), final == 'M');
    return;
  }
  // Private reports (ESC [ ? ..., ESC [ > ...) and sub-parameters are no keys.
  if (params.find_first_not_of("0123456789;") != std::string_view::npos) return;
  switch (final) {
    case 'A':
      key(InputEvent::of(Key::Up));
      return;
    case 'B':
      key(InputEvent::of(Key::Down));
      return;
    case 'C':
      key(InputEvent::of(Key::Right));
      return;
    case 'D':
      key(InputEvent::of(Key::Left));
      return;
    case 'H':
      key(InputEvent::of(Key::Home));
      return;
    case 'F':
      key(InputEvent::of(Key::End));
      return;
    case 'Z':
      key(InputEvent::of(Key::BackTab));
      return;
    case '~':
      break;
    default:
      return;
  }
  std::string_view rest = params;
  switch (number(take_field(rest))) {
    case 1:
    case 7:
      key(InputEvent::of(Key::Home));
      break;
    case 4:
    case 8:
      key(InputEvent::of(Key::End));
      break;
    case 3:
      key(InputEvent::of(Key::Delete));
      break;
    case 200:
      if (!in_paste_) {
        in_paste_ = true;
        paste_full_ = false;
        paste_.clear();
      }
      break;
    case 201:
      if (in_paste_) end_paste();
      break;
    default:
      break;
  }
}

void InputDecoder::sgr_mouse(std::string_view params, bool press) {
  if (std::count(params.begin(), params.end(), ';') != 2) return;
  const int b = number(take_field(params));
  const int x = number(take_field(params));
  const int y = number(take_field(params));
  if (b < 0 || b > 255) return;
  mouse(b, x, y, press, false);
}

InputDecoder::Step InputDecoder::x10_mouse(std::string_view s) {
  // ESC [ M and three bytes, each a value plus 32. Control bytes (ESC among
  // them) can never be part of it.
  for (std::size_t i = 3; i < 6; ++i) {
    if (i >= s.size()) return {0, true};
    if (at(s, i) < 0x20) return {i, false};
  }
  const int b = at(s, 3) - 32, x = at(s, 4) - 32, y = at(s, 5) - 32;
  mouse(b, x, y, (b & 3) != 3 || (b & 64), true);
  return {6, false};
}

void InputDecoder::mouse(int b, int x, int y, bool press, bool legacy) {
  if (x < 1 || y < 1) return;  // also the -1 of a bad number
  if (b & (32 | 128)) return;  // motion, extra buttons
  InputEvent e = InputEvent::of(Key::Mouse);
  if (b & 64) {
    e.button = 64 + (b & 3);
  } else if ((b & 3) == 3) {
    if (!legacy) return;  // no such button
    e.button = 0;         // a legacy release does not say which button
  } else {
    e.button = b & 3;
  }
  e.row = y - 1;
  e.col = x - 1;
  e.press = press;
  key(std::move(e));
}

InputDecoder::Step InputDecoder::ss3(std::string_view s) {
  std::size_t i = 2;
  for (; i < s.size() && is_param(at(s, i)); ++i) {
    if (i >= kMaxSequence) {
      skip_ = Skip::Csi;
      return {i, false};
    }
  }
  if (i == s.size()) return {0, true};
  const unsigned char c = at(s, i);
  if (!is_final(c)) return {i, false};
  // Keypad keys carry no parameters, and inside a paste they are no text.
  const bool plain = i == 2 && !in_paste_;
  switch (c) {
    case 'A':
      key(InputEvent::of(Key::Up));
      break;
    case 'B':
      key(InputEvent::of(Key::Down));
      break;
    case 'C':
      key(InputEvent::of(Key::Right));
      break;
    case 'D':
      key(InputEvent::of(Key::Left));
      break;
    case 'H':
      key(InputEvent::of(Key::Home));
      break;
    case 'F':
      key(InputEvent::of(Key::End));
      break;
    case 'M':  // keypad Enter in application keypad mode
      if (plain) key(InputEvent::of(Key::Enter));
      break;
    default: {
      // Keypad digits and operators in application keypad mode: pupils type
      // numbers there.
      constexpr std::string_view kKeypad = "*+,-./0123456789";
      if (plain && c >= 'j' && c <= 'y')
        key(InputEvent::character(static_cast<unsigned char>(kKeypad[c - 'j'])));
      if (plain && c == 'X') key(InputEvent::character('='));
      break;
    }
  }
  return {i + 1, false};
}

InputDecoder::Step InputDecoder::skip(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = at(s, i);
    if (skip_ == Skip::Csi) {
      if (is_final(c)) {
        skip_ = Skip::None;
        return {i + 1, false};
      }
      if (c < 0x20 || c > 0x7e) {
        skip_ = Skip::None;
        return {i, false};
      }
    } else if (c == kBel) {
      skip_ = Skip::None;
      return {i + 1, false};
    } else if (c == kEsc) {
      if (i + 1 == s.size()) return {i, true};  // ESC \ may follow
      skip_ = Skip::None;
      return {at(s, i + 1) == '\\' ? i + 2 : i, false};
    }
  }
  return {s.size(), false};
}

void InputDecoder::key(InputEvent e) {
  if (!in_paste_) {
    emit(std::move(e));
    return;
  }
  // Inside a paste only printable text counts; it is never acted on as keys.
  if (e.key != Key::Char || paste_full_) return;
  const std::size_t before = paste_.size();
  append_utf8(paste_, e.ch);
  if (paste_.size() > kMaxPaste) {
    paste_.resize(before);  // never half a character
    paste_full_ = true;
    emit(InputEvent::paste(std::move(paste_)));
    paste_.clear();
  }
}

void InputDecoder::emit(InputEvent e) {
  if (out_.size() < kMaxQueued) out_.push_back(std::move(e));
}

}  // namespace rt
