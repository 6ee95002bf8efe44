/*
 * Translates between the bytes of the page's connection and typed messages, in both directions,
 * and between those messages and the run time's input events and screen cells. Bytes from a page
 * go through decode_client, which checks lengths and ranges, and then to_events; message_for and
 * encode_client make the same trip backwards. For the page, the encode functions and RunsEncoder
 * write messages that decode_server reads back and WireGrid applies to a grid of cells. Each
 * message starts with one type byte, numbers are little-endian, and a text or key of variable
 * presence comes last, because it runs to the message's end. A layout changed in an encoder must
 * be changed in its decoder too.
 */
#include "session/protocol.h"

#include <algorithm>
#include <cstring>

#include "runtime/text.h"

namespace web {

namespace {

// Little-endian writing and reading.
void put8(std::string& out, unsigned v) { out.push_back(static_cast<char>(v & 0xFF)); }
// The low byte goes first: 0x1234 is written as 34 12. Bits above the sixteenth are dropped by
// put8's mask, so a caller whose value may be larger has to clamp it first, as encode_task does.
void put16(std::string& out, unsigned v) {
  put8(out, v);
  put8(out, v >> 8);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
// Sends the float's own bit pattern, copied with memcpy because reading it through a pointer of
// another type is undefined in C++. 1.0f is 0x3F800000 in IEEE form, so it goes out as 00 00 80
// 3F.
void put_float(std::string& out, float f) {
  std::uint32_t v = 0;
  std::memcpy(&v, &f, sizeof v);
  put32(out, v);
}

// Walks once through a message's bytes. A getter that finds too few bytes returns false and leaves
// both the position and its argument as they were. It holds a view, not a copy, so the bytes must
// outlive the reader and whatever rest() returned.
class Reader {
 public:
  explicit Reader(std::string_view b) : b_(b) {}
  std::size_t left() const { return b_.size() - at_; }
  bool get8(unsigned& v) {
    if (left() < 1) return false;
    v = static_cast<unsigned char>(b_[at_++]);
    return true;
  }
  bool get16(unsigned& v) {
    unsigned lo = 0, hi = 0;
    // Checked for both bytes before either is read, so a lone last byte is not consumed. It also
    // means the two get8 calls below cannot fail.
    if (left() < 2) return false;
    get8(lo);
    get8(hi);
    v = lo | hi << 8;
    return true;
  }
  bool get32(std::uint32_t& v) {
    unsigned lo = 0, hi = 0;
    if (left() < 4) return false;
    get16(lo);
    get16(hi);
    v = lo | static_cast<std::uint32_t>(hi) << 16;
    return true;
  }
  bool get_signed8(int& v) {
    unsigned u = 0;
    if (!get8(u)) return false;
    // The cast through int8_t brings negative values back: put8 writes a cursor row of -1 as 0xFF,
    // and this reads 0xFF as -1. A plain get8 would give 255.
    v = static_cast<std::int8_t>(u);
    return true;
  }
  bool get_float(float& f) {
    std::uint32_t v = 0;
    if (!get32(v)) return false;
    std::memcpy(&f, &v, sizeof f);
    return true;
  }
  // Takes all that is left, possibly nothing, and leaves left() at 0. The result points into the
  // message, so decoders copy it into a string before returning it.
  std::string_view rest() {
    std::string_view r = b_.substr(at_);
    at_ = b_.size();
    return r;
  }

 private:
  std::string_view b_;
  std::size_t at_ = 0;
};

}  // namespace

// Strict decoding: a malformed sequence fails the whole text instead of being replaced. Characters
// are appended to `out`, and those decoded before the bad sequence stay there after a false
// return, so use `out` only on true.
bool decode_utf8(std::string_view s, std::u32string& out) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    int n;
    char32_t c;
    if (b < 0x80) {
      n = 1;
      c = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 2;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3;
      c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4;
      c = b & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text fails here, before the loop below would read past
    // it.
    if (i + n > s.size()) return false;
    for (int k = 1; k < n; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      // Each following byte adds six bits. For 山, bytes E5 B1 B1: the lead leaves 0x5, then 0x5 <<
      // 6 | 0x31 is 0x171, then 0x171 << 6 | 0x31 is 0x5C71.
      c = c << 6 | (t & 0x3F);
    }
    // Refuses longer spellings of characters that fit in fewer bytes (E0 80 AF would give 0x2F),
    // values past U+10FFFF, and surrogates (ED A0 80 would give 0xD800). The test needs the
    // finished value, so it stands after the loop.
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
      return false;
    out.push_back(c);
    i += n;
  }
  return true;
}

namespace {

// Lower-case letters and digits only; message_for folds capitals before it asks, while
// decode_client refuses them.
bool valid_alt(unsigned ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'); }

Decoded fail(DecodeError e) {
  Decoded d;
  d.error = e;
  return d;
}
Decoded ok(ClientMessage m) {
  Decoded d;
  d.message = std::move(m);
  return d;
}

// Indexed by a KeyCode's number, so the order here must be that of the enum, and the table must
// reach kLastKeyCode. to_events looks keys up by index, and message_for searches the table for the
// way back.
const rt::Key kKeys[] = {rt::Key::None,      rt::Key::Tab,    rt::Key::BackTab, rt::Key::Enter,
                         rt::Key::Backspace, rt::Key::Delete, rt::Key::Left,    rt::Key::Right,
                         rt::Key::Up,        rt::Key::Down,   rt::Key::Home,    rt::Key::End,
                         rt::Key::Escape,    rt::Key::Redraw, rt::Key::Alt};

// A cell on the wire: its character (32 bits, low byte first), then its colours and attributes.
constexpr std::size_t kWireCellBytes = 7;
// Writes kWireCellBytes bytes at `p`, four of character and three of colours and attributes, and
// returns the place after them so that calls can be chained. The caller must have made the room.
char* put_cell(char* p, const WireCell& c) {
  for (int shift = 0; shift < 32; shift += 8) *p++ = static_cast<char>(c.ch >> shift);
  *p++ = static_cast<char>(c.fg);
  *p++ = static_cast<char>(c.bg);
  *p++ = static_cast<char>(c.attr);
  return p;
}
void put_cell(std::string& out, const WireCell& c) {
  std::size_t at = out.size();
  out.resize(at + kWireCellBytes);
  put_cell(out.data() + at, c);
}

// `c` is set only once all seven bytes have been read; after a failure the reader may already
// stand inside the cell, so the caller has to give up the message.
bool get_cell(Reader& r, WireCell& c) {
  std::uint32_t ch = 0;
  unsigned fg = 0, bg = 0, attr = 0;
  if (!r.get32(ch) || !r.get8(fg) || !r.get8(bg) || !r.get8(attr)) return false;
  c = WireCell{static_cast<char32_t>(ch), static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg),
               static_cast<std::uint8_t>(attr)};
  return true;
}

}  // namespace

// Every branch settles the message's length before it trusts a field, which is why the fixed-size
// branches ignore what the getters return. Lengths are exact: trailing bytes are an error, not
// skipped.
Decoded decode_client(std::string_view bytes) {
  Reader r(bytes);
  unsigned type = 0;
  if (!r.get8(type)) return fail(DecodeError::Empty);
  switch (static_cast<ClientType>(type)) {
    case ClientType::Key: {
      unsigned code = 0, alt = 0;
      // Counts the type byte as well: type, key code, Alt letter.
      if (bytes.size() != 3) return fail(DecodeError::BadLength);
      r.get8(code);
      r.get8(alt);
      // Code 0 stands for Key::None in kKeys and is no key press. The upper bound keeps the later
      // index into kKeys inside the table.
      if (code == 0 || code > kLastKeyCode) return fail(DecodeError::BadKey);
      KeyMessage k{static_cast<KeyCode>(code), 0};
      if (k.code == KeyCode::Alt) {
        if (!valid_alt(alt)) return fail(DecodeError::BadKey);
        k.alt = static_cast<char>(alt);
      } else if (alt != 0) {
        // For other keys the third byte must be zero, so that each key has one spelling only.
        return fail(DecodeError::BadKey);
      }
      return ok(k);
    }
    case ClientType::Text: {
      std::string_view s = r.rest();
      // The byte limit comes before decoding, so an overlong message costs no decoding; the limit
      // in characters can be tested only afterwards.
      if (s.empty() || s.size() > kMaxTextBytes) return fail(DecodeError::BadLength);
      TextMessage t;
      if (!decode_utf8(s, t.text) || t.text.size() > kMaxTextChars) return fail(DecodeError::BadText);
      for (char32_t c : t.text)
        if (!rt::fits_text_box(c)) return fail(DecodeError::BadText);
      return ok(t);
    }
    case ClientType::Click: {
      unsigned row = 0, col = 0;
      if (bytes.size() != 3) return fail(DecodeError::BadLength);
      r.get8(row);
      r.get8(col);
      // The values are unsigned, so an upper bound is enough; after it the position is a cell of
      // the screen.
      if (row >= static_cast<unsigned>(rt::kRows) || col >= static_cast<unsigned>(rt::kCols))
        return fail(DecodeError::OutOfRange);
      return ok(ClickMessage{static_cast<int>(row), static_cast<int>(col)});
    }
    case ClientType::Resize: {
      unsigned w = 0, h = 0;
      if (bytes.size() != 5) return fail(DecodeError::BadLength);
      r.get16(w);
      r.get16(h);
      if (w < 1 || h < 1 || w > kMaxPixels || h > kMaxPixels) return fail(DecodeError::OutOfRange);
      return ok(ResizeMessage{static_cast<int>(w), static_cast<int>(h)});
    }
    case ClientType::AudioReady:
      if (bytes.size() != 1) return fail(DecodeError::BadLength);
      return ok(AudioReadyMessage{});
    case ClientType::Session: {
      SessionMessage m;
      // The type byte alone is a page without a key to resume by, and `resume` stays empty.
      // Otherwise exactly a whole key must follow.
      if (bytes.size() == 1) return ok(m);
      if (bytes.size() != 1 + kResumeKeyBytes) return fail(DecodeError::BadLength);
      m.resume.emplace();
      std::memcpy(m.resume->data(), bytes.data() + 1, kResumeKeyBytes);
      return ok(m);
    }
    case ClientType::Name: {
      std::string_view s = r.rest();
      if (s.size() > kMaxNameBytes) return fail(DecodeError::BadLength);
      // Decoded only to learn whether the bytes are well-formed; the message carries them on
      // unchanged. An empty name passes, and what characters it holds is not judged here.
      std::u32string ignored;
      if (!decode_utf8(s, ignored)) return fail(DecodeError::BadText);
      return ok(NameMessage{std::string(s)});
    }
    case ClientType::Join: {
      std::string_view s = r.rest();
      if (s.size() > kMaxJoinCodeBytes) return fail(DecodeError::BadLength);
      std::u32string ignored;
      if (!decode_utf8(s, ignored)) return fail(DecodeError::BadText);
      return ok(JoinMessage{std::string(s)});
    }
  }
  // Reached by type bytes that match no case above.
  return fail(DecodeError::UnknownType);
}

// The inverse of decode_client for messages within its limits. Nothing is checked here: numbers
// are cut to their width and text goes out at any length, so a caller unsure of its message should
// decode the result, as message_for does for a paste.
std::string encode_client(const ClientMessage& m) {
  std::string out;
  struct Visit {
    std::string& out;
    void operator()(const KeyMessage& k) {
      put8(out, static_cast<unsigned>(ClientType::Key));
      put8(out, static_cast<unsigned>(k.code));
      put8(out, static_cast<unsigned char>(k.alt));
    }
    void operator()(const TextMessage& t) {
      put8(out, static_cast<unsigned>(ClientType::Text));
      out += rt::utf8_encode(t.text);
    }
    void operator()(const ClickMessage& c) {
      put8(out, static_cast<unsigned>(ClientType::Click));
      put8(out, c.row);
      put8(out, c.col);
    }
    void operator()(const ResizeMessage& r) {
      put8(out, static_cast<unsigned>(ClientType::Resize));
      put16(out, r.width);
      put16(out, r.height);
    }
    void operator()(const AudioReadyMessage&) { put8(out, static_cast<unsigned>(ClientType::AudioReady)); }
    void operator()(const SessionMessage& m) {
      put8(out, static_cast<unsigned>(ClientType::Session));
      // Without a key the message is its type byte alone, which decode_client reads back as an
      // empty `resume`.
      if (m.resume) out.append(reinterpret_cast<const char*>(m.resume->data()), m.resume->size());
    }
    void operator()(const NameMessage& m) {
      put8(out, static_cast<unsigned>(ClientType::Name));
      out += m.utf8;
    }
    void operator()(const JoinMessage& m) {
      put8(out, static_cast<unsigned>(ClientType::Join));
      out += m.code;
    }
  };
  std::visit(Visit{out}, m);
  return out;
}

const char* describe(DecodeError e) {
  switch (e) {
    case DecodeError::None:
      return "no error";
    case DecodeError::Empty:
      return "empty message";
    case DecodeError::UnknownType:
      return "unknown message type";
    case DecodeError::BadLength:
      return "wrong message length";
    case DecodeError::BadKey:
      return "unknown key";
    case DecodeError::BadText:
      return "text not printable UTF-8";
    case DecodeError::OutOfRange:
      return "value out of range";
  }
  return "?";
}

// Only an unknown type has a close code of its own; every other error shares kProtocol.
std::uint16_t protocol_close_code(DecodeError e) {
  return e == DecodeError::UnknownType ? close_code::kUnsupported : close_code::kProtocol;
}

// Text becomes one event per character, in order. Messages that are not input, such as a resize or
// a name, give an empty list.
std::vector<rt::InputEvent> to_events(const ClientMessage& m) {
  std::vector<rt::InputEvent> out;
  if (const auto* k = std::get_if<KeyMessage>(&m)) {
    // The code is used as an index without a check, so the message must have come from
    // decode_client or message_for, which keep it within the table.
    rt::Key key = kKeys[static_cast<unsigned>(k->code)];
    out.push_back(key == rt::Key::Alt ? rt::InputEvent::alt(static_cast<char32_t>(k->alt))
                                      : rt::InputEvent::of(key));
  } else if (const auto* t = std::get_if<TextMessage>(&m)) {
    for (char32_t c : t->text) out.push_back(rt::InputEvent::character(c));
  } else if (const auto* c = std::get_if<ClickMessage>(&m)) {
    out.push_back(rt::InputEvent::click(c->row, c->col));
  }
  return out;
}

// The way back from to_events: the message a page would send for this event, or nothing where the
// protocol has none.
std::optional<ClientMessage> message_for(const rt::InputEvent& e) {
  switch (e.key) {
    case rt::Key::Char:
      if (!rt::fits_text_box(e.ch)) return std::nullopt;
      return TextMessage{std::u32string(1, e.ch)};
    case rt::Key::Paste: {
      // Going through the bytes and back applies decode_client's own limits on length and
      // characters. A paste that breaks one of them, or an empty one, gives no message at all; it
      // is not shortened.
      Decoded d = decode_client(encode_client(TextMessage{rt::utf8_decode(e.text)}));
      if (!d) return std::nullopt;
      return d.message;
    }
    case rt::Key::Alt: {
      // Capitals and small letters lie 32 apart: 'A' is 65, 'a' is 97.
      char32_t c = e.ch >= U'A' && e.ch <= U'Z' ? e.ch + 32 : e.ch;
      if (!valid_alt(static_cast<unsigned>(c))) return std::nullopt;
      return KeyMessage{KeyCode::Alt, static_cast<char>(c)};
    }
    case rt::Key::Mouse:
      // Only a press of button 0 on a cell of the screen counts; releases, other buttons and
      // positions outside have no message.
      if (!e.press || e.button != 0 || e.row < 0 || e.row >= rt::kRows || e.col < 0 || e.col >= rt::kCols)
        return std::nullopt;
      return ClickMessage{e.row, e.col};
    default:
      // Starts at 1, so Key::None finds no code and falls through to nothing, as does a key that
      // is not in the table.
      for (unsigned code = 1; code <= kLastKeyCode; ++code)
        if (kKeys[code] == e.key && e.key != rt::Key::Alt) return KeyMessage{static_cast<KeyCode>(code), 0};
      return std::nullopt;
  }
}

// The second cell of a wide character goes out as character 0, which WireGrid::row_text relies on
// to skip it. Other characters pass through shown_char, so the page gets the character to draw;
// colours and attributes are kept.
WireCell wire_cell(const rt::Cell& c) {
  WireCell w{c.ch, c.fg, c.bg, c.attr};
  if (c.ch == rt::kWideTail) {
    w.ch = 0;
  } else {
    w.ch = rt::shown_char(c.ch);
  }
  return w;
}

// Judges by the type byte alone, without decoding the rest. The three types are those that
// WireGrid::apply acts on.
bool draws_screen(std::string_view m) {
  if (m.empty()) return false;
  auto t = static_cast<ServerType>(static_cast<unsigned char>(m[0]));
  return t == ServerType::Screen || t == ServerType::Runs || t == ServerType::Cursor;
}

// Sends every cell, row by row, with no positions: cell (r, c) starts at byte 3 + 7 * (r * kCols +
// c), so (0, 2) is at byte 17. A negative cursor position goes out in two's complement and is read
// back with get_signed8.
std::string encode_screen(const rt::ScreenBuffer& s, int cursor_row, int cursor_col) {
  std::string out;
  out.reserve(3 + rt::kRows * rt::kCols * 7);
  put8(out, static_cast<unsigned>(ServerType::Screen));
  put8(out, static_cast<unsigned>(cursor_row));
  put8(out, static_cast<unsigned>(cursor_col));
  for (int r = 0; r < rt::kRows; ++r)
    for (int c = 0; c < rt::kCols; ++c) put_cell(out, wire_cell(s.at(r, c)));
  return out;
}

// A key's runs are some hundred cells: room for them at once, not grown a
// cell at a time.
constexpr std::size_t kRunsRoom = 2048;

RunsEncoder::RunsEncoder() {
  out_.reserve(kRunsRoom);
  put8(out_, static_cast<unsigned>(ServerType::Runs));
  // Holds bytes 1 and 2, which take() overwrites. Anything put before the count would move it and
  // break take().
  put16(out_, 0);  // the count, once known
}

// Appends one run: row, column and cell count in a byte each, then the cells, so a run may hold at
// most 255. A run of 3 cells takes 3 + 21 = 24 bytes.
void RunsEncoder::add(int row, int col, const rt::Cell* cells, int count) {
  // Written in place, all of a run's room taken at once: a key's runs are
  // hundreds of cells, each seven bytes.
  std::size_t at = out_.size();
  out_.resize(at + 3 + kWireCellBytes * static_cast<std::size_t>(count));
  // Taken after the resize, which may move the string's storage.
  char* p = out_.data() + at;
  *p++ = static_cast<char>(row);
  *p++ = static_cast<char>(col);
  *p++ = static_cast<char>(count);
  for (int i = 0; i < count; ++i) p = put_cell(p, wire_cell(cells[i]));
  ++count_;
}

// Fills in the count, low byte first (300 runs give 2C 01), and moves the string out. This ends
// the encoder's use: neither add() nor take() may follow.
std::string RunsEncoder::take() {
  out_[1] = static_cast<char>(count_ & 0xFF);
  out_[2] = static_cast<char>(count_ >> 8);
  return std::move(out_);
}

// An empty list still gives a message, of three bytes with a count of zero.
std::string encode_runs(const std::vector<rt::CellRun>& runs) {
  RunsEncoder out;
  for (const rt::CellRun& run : runs)
    out.add(run.row, run.col, run.cells.data(), static_cast<int>(run.cells.size()));
  return out.take();
}

std::string encode_cursor(int row, int col) {
  std::string out;
  put8(out, static_cast<unsigned>(ServerType::Cursor));
  put8(out, static_cast<unsigned>(row));
  put8(out, static_cast<unsigned>(col));
  return out;
}

// Notes follow one another, and each is sent with its own start time in seconds from the beginning
// of the tune, so the page need not add up lengths.
std::string encode_notes(const std::vector<rt::Note>& notes, bool background) {
  std::string out;
  put8(out, static_cast<unsigned>(ServerType::Notes));
  put8(out, background ? 1 : 0);
  put16(out, static_cast<unsigned>(notes.size()));
  double start = 0;
  for (const rt::Note& n : notes) {
    put_float(out, static_cast<float>(n.hz));
    put_float(out, static_cast<float>(start));
    put_float(out, static_cast<float>(n.seconds));
    put_float(out, static_cast<float>(n.sounding));
    // The next start depends on `seconds` alone, not on `sounding`. Notes of 0.5, 0.25 and 1
    // second start at 0, 0.5 and 0.75. The sum is kept as a double and narrowed only when written,
    // so rounding to float does not build up over a long tune.
    start += n.seconds;
  }
  return out;
}

std::string encode_bell() { return std::string(1, static_cast<char>(ServerType::Bell)); }
std::string encode_hush() { return std::string(1, static_cast<char>(ServerType::Hush)); }

std::string encode_announce(std::string_view utf8) {
  std::string out(1, static_cast<char>(ServerType::Announce));
  out += utf8;
  return out;
}

// The reason has its fixed byte before the text, since the text has no length of its own and takes
// all that remains.
std::string encode_end(EndReason reason, std::string_view utf8) {
  std::string out(1, static_cast<char>(ServerType::End));
  put8(out, static_cast<unsigned>(reason));
  out += utf8;
  return out;
}

std::string encode_session(const ResumeKey& key) {
  std::string out(1, static_cast<char>(ServerType::Session));
  out.append(reinterpret_cast<const char*>(key.data()), key.size());
  return out;
}

std::string encode_focus(std::string_view utf8) {
  std::string out(1, static_cast<char>(ServerType::Focus));
  out += utf8;
  return out;
}

std::string encode_teacher(std::string_view utf8) {
  std::string out(1, static_cast<char>(ServerType::Teacher));
  out += utf8;
  return out;
}

// No task is sent as the type byte alone, and decode_server tells the two cases apart by whether
// anything follows.
std::string encode_task(const std::optional<TaskProgress>& task) {
  std::string out(1, static_cast<char>(ServerType::Task));
  if (!task) return out;
  // Clamped because put16 would wrap: 65537 right answers would arrive as 1, whereas now they
  // arrive as 65535. The level is held to its single byte in the same way.
  auto clamped = [](int n) { return static_cast<unsigned>(std::clamp(n, 0, 0xFFFF)); };
  put8(out, static_cast<unsigned>(std::clamp(task->level, 0, 0xFF)));
  put16(out, clamped(task->right));
  put16(out, clamped(task->done));
  out += task->drill;
  return out;
}

std::string encode_hint(std::string_view utf8) {
  std::string out(1, static_cast<char>(ServerType::Hint));
  out += utf8;
  return out;
}

std::string encode_pupil(PupilState state, int number, std::string_view name) {
  std::string out(1, static_cast<char>(ServerType::Pupil));
  put8(out, static_cast<unsigned>(state));
  // Number and name belong to the Listed state only; in other states the message ends after the
  // state, and decode_server refuses anything more.
  if (state == PupilState::Listed) {
    put16(out, static_cast<unsigned>(number));
    out += name;
  }
  return out;
}

// Reads what the encoders above write. A message that is cut short, carries extra bytes or has an
// unknown type gives a default ServerMessage, which has no error code with it.
ServerMessage decode_server(std::string_view bytes) {
  Reader r(bytes);
  unsigned type = 0;
  if (!r.get8(type)) return {};
  switch (static_cast<ServerType>(type)) {
    case ServerType::Screen: {
      ScreenMessage m;
      if (!r.get_signed8(m.cursor_row) || !r.get_signed8(m.cursor_col)) return {};
      // The message carries no cell count; the screen's size is the same on both sides, and any
      // other number of cells is refused.
      m.cells.resize(rt::kRows * rt::kCols);
      for (WireCell& c : m.cells)
        if (!get_cell(r, c)) return {};
      if (r.left() != 0) return {};
      return m;
    }
    case ServerType::Runs: {
      RunsMessage m;
      unsigned count = 0;
      if (!r.get16(count)) return {};
      for (unsigned i = 0; i < count; ++i) {
        RunsMessage::Run run;
        unsigned row = 0, col = 0, n = 0;
        if (!r.get8(row) || !r.get8(col) || !r.get8(n)) return {};
        // Keeps each run within one row of the screen, so that WireGrid::apply can compute its
        // indices without checks. A run starting in the last column may hold one cell.
        if (row >= rt::kRows || col + n > rt::kCols) return {};
        run.row = static_cast<int>(row);
        run.col = static_cast<int>(col);
        run.cells.resize(n);
        for (WireCell& c : run.cells)
          if (!get_cell(r, c)) return {};
        m.runs.push_back(std::move(run));
      }
      if (r.left() != 0) return {};
      return m;
    }
    case ServerType::Cursor: {
      CursorMessage m;
      if (!r.get_signed8(m.row) || !r.get_signed8(m.col) || r.left() != 0) return {};
      return m;
    }
    case ServerType::Notes: {
      NotesMessage m;
      unsigned bg = 0, count = 0;
      if (!r.get8(bg) || !r.get16(count)) return {};
      m.background = bg & 1;
      for (unsigned i = 0; i < count; ++i) {
        WireNote n;
        if (!r.get_float(n.hz) || !r.get_float(n.start) || !r.get_float(n.length) || !r.get_float(n.sounding))
          return {};
        m.notes.push_back(n);
      }
      if (r.left() != 0) return {};
      return m;
    }
    case ServerType::Bell:
      if (r.left() != 0) return {};
      return BellMessage{};
    case ServerType::Hush:
      if (r.left() != 0) return {};
      return HushMessage{};
    case ServerType::Announce:
      return AnnounceMessage{std::string(r.rest())};
    case ServerType::Focus:
      return FocusMessage{std::string(r.rest())};
    case ServerType::Teacher:
      return TeacherNoteMessage{std::string(r.rest())};
    case ServerType::Hint:
      return HintMessage{std::string(r.rest())};
    case ServerType::Task: {
      TaskMessage m;
      if (r.left() == 0) return m;
      unsigned level = 0, right = 0, done = 0;
      // The drill's name must not be empty: a task that ends after its numbers is refused.
      if (!r.get8(level) || !r.get16(right) || !r.get16(done) || r.left() == 0) return {};
      m.task = TaskProgress{std::string(r.rest()), static_cast<int>(level), static_cast<int>(right),
                            static_cast<int>(done)};
      return m;
    }
    case ServerType::Pupil: {
      unsigned state = 0, number = 0;
      // The range is checked before the byte is cast to a PupilState.
      if (!r.get8(state) || state > static_cast<unsigned>(PupilState::ListOnly)) return {};
      PupilMessage m{static_cast<PupilState>(state), 0, {}};
      if (m.state != PupilState::Listed) {
        if (r.left() != 0) return {};
        return m;
      }
      if (!r.get16(number)) return {};
      m.number = static_cast<int>(number);
      m.name = std::string(r.rest());
      return m;
    }
    case ServerType::End: {
      unsigned reason = 0;
      if (!r.get8(reason)) return {};
      return EndMessage{static_cast<EndReason>(reason), std::string(r.rest())};
    }
    case ServerType::Session: {
      if (r.left() != kResumeKeyBytes) return {};
      SessionKeyMessage m;
      std::memcpy(m.key.data(), bytes.data() + 1, kResumeKeyBytes);
      return m;
    }
  }
  return {};
}

// Brings the grid up to date and returns true, or returns false and changes nothing for a message
// that does not draw. Runs are written over existing cells, so `cells` must already have the full
// screen's size. Runs leave the cursor where it was, and a cursor message leaves the cells.
bool WireGrid::apply(const ServerMessage& m) {
  if (const auto* s = std::get_if<ScreenMessage>(&m)) {
    cells = s->cells;
    cursor_row = s->cursor_row;
    cursor_col = s->cursor_col;
  } else if (const auto* runs = std::get_if<RunsMessage>(&m)) {
    for (const RunsMessage::Run& run : runs->runs)
      for (std::size_t i = 0; i < run.cells.size(); ++i)
        cells[run.row * rt::kCols + run.col + i] = run.cells[i];
  } else if (const auto* c = std::get_if<CursorMessage>(&m)) {
    cursor_row = c->row;
    cursor_col = c->col;
  } else {
    return false;
  }
  return true;
}

// Turns one row back into text, reading characters only and ignoring colours. `row` must lie on
// the screen.
std::string WireGrid::row_text(int row) const {
  std::u32string s;
  for (int c = 0; c < rt::kCols; ++c) {
    char32_t ch = cells[row * rt::kCols + c].ch;
    // The second half of a wide character, whose first half has already been added, so 山 in two
    // cells gives one character.
    if (ch == 0) continue;
    s.push_back(ch);
    // A narrow character standing in two cells (the glyph ²) and a blank, as the run time reads a row.
    if (c + 1 < rt::kCols && cells[row * rt::kCols + c + 1].ch == 0 && rt::char_width(ch) == 1)
      s.push_back(U' ');
  }
  return rt::utf8_encode(s);
}

}  // namespace web
