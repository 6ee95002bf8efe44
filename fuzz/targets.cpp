/*
 * Feeds arbitrary bytes to five parts of the program (the input decoder, the music parser, the
 * number reading, the first drill and the web session) and checks properties that must hold for
 * any input. Each target cuts its bytes into the input its part takes, runs it on objects made for
 * that call, and states its properties through require, which aborts on the first broken one. The
 * event checks are shared by the decoder and web targets, so that both sources of events meet the
 * same rules.
 */
#include "fuzz/targets.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "backends/headless.h"
#include "drill/live_drill.h"
#include "drill/number_text.h"
#include "forms/catalogue.h"
#include "forms/registry.h"
#include "runtime/input_decoder.h"
#include "runtime/music.h"
#include "runtime/screen.h"
#include "runtime/text.h"
#include "session/protocol.h"
#include "session/web_session.h"

namespace fuzz {

namespace {

// A broken property is a finding: say which and stop, so that libFuzzer
// keeps the input and the corpus replay test fails.
void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  std::abort();
}

std::string_view bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Decoding and encoding again gives the same bytes only if the decoder had nothing to replace or
// drop.
bool valid_utf8(const std::string& s) { return rt::utf8_encode(rt::utf8_decode(s)) == s; }

bool printable_text(const std::string& s) {
  if (!valid_utf8(s)) return false;
  for (char32_t c : rt::utf8_decode(s))
    if (!rt::is_printable(c)) return false;
  return true;
}

// Splits the input at NUL bytes into at most `n` pieces (the last keeps the rest).
std::vector<std::string> pieces(std::string_view in, std::size_t n) {
  // The loop stops one short of n so that the last piece can take the rest, further NULs included;
  // the resize then pads with empty strings. Callers can index all n pieces: "a", NUL, "b" with n
  // = 4 gives "a", "b", "", "".
  std::vector<std::string> out;
  while (out.size() + 1 < n) {
    std::size_t nul = in.find('\0');
    if (nul == std::string_view::npos) break;
    out.emplace_back(in.substr(0, nul));
    in.remove_prefix(nul + 1);
  }
  out.emplace_back(in);
  out.resize(n);
  return out;
}

void check_event(const rt::InputEvent& e) {
  require(e.key <= rt::Key::EndOfInput, "known key");
  switch (e.key) {
    case rt::Key::Char:
      require(rt::is_printable(e.ch) && e.ch <= 0x10FFFF && e.ch != rt::kWideTail, "printable character");
      break;
    case rt::Key::Alt:
      require(e.ch != 0 && e.ch <= 0x10FFFF, "Alt with a character");
      break;
    case rt::Key::Paste:
      require(printable_text(e.text), "paste is printable UTF-8");
      break;
    case rt::Key::Mouse:
      // The bound is far wider than the screen, since a decoder knows no screen size;
      // check_message adds the stricter limit for clicks from the page.
      require(e.row >= 0 && e.col >= 0 && e.row <= 10000 && e.col <= 10000, "mouse cell in range");
      break;
    default:
      break;
  }
}

// A field added to InputEvent has to be compared here too, or a difference in it goes unnoticed.
bool same_event(const rt::InputEvent& a, const rt::InputEvent& b) {
  return a.key == b.key && a.ch == b.ch && a.text == b.text && a.row == b.row && a.col == b.col &&
         a.button == b.button && a.press == b.press;
}

// Takes out the events that are complete so far and checks each. Bytes of an unfinished sequence
// may stay in the decoder until more input or a flush.
std::vector<rt::InputEvent> drain(rt::InputDecoder& d) {
  std::vector<rt::InputEvent> out;
  rt::InputEvent e;
  while (d.next(e)) {
    check_event(e);
    out.push_back(e);
  }
  return out;
}

}  // namespace

void input_decoder(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  // The first byte sets the size of the pieces the rest arrives in.
  const std::size_t piece = 1 + data[0] % 17;
  // Pieces are 1 to 17 bytes long: a first byte of 20 gives 1 + 20 % 17 = 4. Short pieces cut
  // escape sequences and multibyte characters in the middle.
  const std::string_view in = bytes(data + 1, size - 1);

  rt::InputDecoder whole;
  whole.feed(in);
  std::vector<rt::InputEvent> at_once = drain(whole);
  // The flush can release events that were held back for more bytes, hence the second drain.
  whole.flush();
  for (rt::InputEvent& e : drain(whole)) at_once.push_back(e);

  rt::InputDecoder split;
  std::vector<rt::InputEvent> in_pieces;
  for (std::size_t i = 0; i < in.size(); i += piece) {
    split.feed(in.substr(i, piece));
    for (rt::InputEvent& e : drain(split)) in_pieces.push_back(e);
  }
  // Flush only after the last piece: between pieces it would settle a sequence that the next piece
  // completes, and the two lists would differ for no fault of the decoder.
  split.flush();
  for (rt::InputEvent& e : drain(split)) in_pieces.push_back(e);

  // Without a pause longer than the escape delay, how the bytes were split
  // into reads must not matter.
  require(at_once.size() == in_pieces.size(), "same events however the bytes are split");
  for (std::size_t i = 0; i < at_once.size(); ++i)
    require(same_event(at_once[i], in_pieces[i]), "same events however the bytes are split");

  // After the paste pause a key is a key again, whatever came before: a
  // paste whose end never came included.
  for (rt::InputDecoder* d : {&whole, &split}) {
    // What the pause releases is drained and dropped, so that the Alt key fed next must be the one
    // event that comes out.
    d->quiet();
    drain(*d);
    require(!d->in_paste() && !d->pending(), "nothing open after the pause");
    d->feed("\x1bx");
    std::vector<rt::InputEvent> after = drain(*d);
    require(after.size() == 1 && after[0].key == rt::Key::Alt && after[0].ch == U'x',
            "keys read after the pause");
  }
}

void music(const std::uint8_t* data, std::size_t size) {
  // Up to four strings; byte 0x10+i in any of them plays string i.
  std::vector<std::string> raw = pieces(bytes(data, size), 4);
  rt::Music m;
  for (int round = 0; round < 2; ++round) {
    // The tokens are made from the addresses of the still empty strings, and the text is filled in
    // afterwards, so a string can play a later one or itself. vars must not be resized once the
    // tokens exist. The same Music serves both rounds, so the second runs on an object already
    // used.
    std::vector<std::string> vars(raw.size());
    std::vector<std::string> tokens;
    for (const std::string& v : vars) tokens.push_back("X" + m.ref(&v));
    for (std::size_t i = 0; i < raw.size(); ++i)
      for (char ch : raw[i]) {
        unsigned char u = static_cast<unsigned char>(ch);
        if (u >= 0x10 && u < 0x10 + tokens.size())
          vars[i] += tokens[u - 0x10];
        else
          vars[i] += ch;
      }
    bool background = round == 1;
    std::vector<rt::Note> notes = m.parse(vars[0], background);
    // A string that plays itself would have no end of its own; the work limit is what bounds the
    // list.
    require(notes.size() <= rt::Music::kMaxWork, "notes bounded by the work limit");
    for (const rt::Note& n : notes) {
      require(std::isfinite(n.hz) && n.hz >= 0 && n.hz < 32000, "pitch finite, up to N84, or a rest");
      require(std::isfinite(n.seconds) && n.seconds > 0 && n.seconds < 3600, "length finite and positive");
      require(std::isfinite(n.sounding) && n.sounding >= 0 && n.sounding <= n.seconds, "sounding part");
    }
    require(m.octave() >= 0 && m.octave() <= 6, "octave 0-6");
    require(m.length() >= 1 && m.length() <= 64, "length 1-64");
    require(m.tempo() >= 32 && m.tempo() <= 255, "tempo 32-255");
    require(background == m.background(), "mode reported");
  }
}

namespace {

// How a factor box reads after its normalisation: empty is 1, a lone minus -1.
long long factor_reading(const std::string& t) {
  if (t.empty()) return 1;
  if (t == "－" || t == "-") return -1;
  return drill::round_half_even(drill::numval(t));
}

void check_box_text(const std::string& out) {
  require(printable_text(out), "box text printable UTF-8");
  // A character takes at least one byte and at most two cells, so the width can't pass twice the
  // byte count.
  require(rt::text_width(out) <= 2 * static_cast<int>(out.size()), "width bounded");
}

}  // namespace

void numbers(const std::uint8_t* data, std::size_t size) {
  const std::string text(bytes(data, size));
  const double v = drill::numval(text);
  require(std::isfinite(v) && std::fabs(v) <= drill::kNumvalLimit, "numval finite and capped");
  require(v == std::trunc(v), "numval reads whole numbers");
  require(drill::numval(drill::zenkaku(text)) == v, "full width reads the same");

  // The rounding of any double, taken from the first eight bytes too.
  std::vector<double> xs = {v, -v, v / 2, v + 0.5, v - 0.5};
  // Raw bits bring NaN, infinities and huge values, which the capped numval never yields. They are
  // copied with memcpy because data need not be aligned for a double.
  if (size >= sizeof(double)) {
    double raw;
    std::memcpy(&raw, data, sizeof raw);
    xs.push_back(raw);
  }
  for (double x : xs) {
    long long r = drill::round_half_even(x);
    long long f = drill::int_floor(x);
    if (std::isnan(x)) {
      require(r == 0 && f == 0, "NaN gives 0");
      continue;
    }
    // Below 9e15, just under 2^53, a double holds every whole number exactly, so casting the
    // results back loses nothing and they can be compared with x. Beyond that only the sign is
    // checked.
    if (std::fabs(x) < 9e15) {
      require(std::fabs(static_cast<double>(r) - x) <= 0.5, "nearest integer");
      // A distance of exactly one half is a tie: 2.5 must give 2 and 3.5 must give 4.
      if (std::fabs(static_cast<double>(r) - x) == 0.5) require(r % 2 == 0, "halves to even");
      require(static_cast<double>(f) <= x && x < static_cast<double>(f) + 1, "floor");
    } else {
      require((x > 0) == (r > 0) || r == 0, "saturates with the sign");
    }
  }

  // A box only ever holds printable characters: tidy what it could hold.
  std::u32string kept;
  for (char32_t c : rt::utf8_decode(text))
    if (rt::is_printable(c)) kept += c;
  const std::string box = rt::utf8_encode(kept);

  for (bool one : {false, true})
    for (bool minus_one : {false, true}) {
      std::string out = drill::normalize_a(box, one, minus_one);
      check_box_text(out);
      // The readings are compared, not the strings: a second tidy may respell the text but must
      // not change its value.
      require(factor_reading(drill::normalize_a(out, one, minus_one)) == factor_reading(out),
              "kind A reading survives a second tidy");
    }
  for (int i = 0; i < 4; ++i) {
    std::string out = drill::normalize_d(box, i);
    check_box_text(out);
    std::string again = drill::normalize_d(out, i);
    // Even indices are x coefficients, where an empty box or a lone minus stands for 1 or -1, so
    // they go through factor_reading. Odd ones are constants, read by numval alone, and these must
    // also keep the number of the untidied box.
    if (i % 2 == 0)
      require(factor_reading(again) == factor_reading(out), "kind D factor reading survives a second tidy");
    else
      require(drill::numval(out) == drill::numval(box) && drill::numval(again) == drill::numval(box),
              "kind D constant keeps its number");
  }
}

void case1_answer(const std::uint8_t* data, std::size_t size) {
  // kake2, d(0), d(1), d(3) and d(2) typed, then the two sign buttons.
  std::vector<std::string> texts = pieces(bytes(data, size), 5);
  drill::LiveDrill live;  // outlives the forms it follows
  rt::HeadlessRig rig;
  forms::register_forms(rig.rt, &live);
  rig.rt.show("Kaisi");
  rig.term.alt(U'a');  // the first drill of the catalogue, (x＋a)(x＋b)
  rt::Form* f = rig.rt.active();
  require(f && f->name() == forms::drills().front().form(), "the first drill opens");
  // Level 2 or 3 shows the x coefficient boxes.
  if (size > 0 && data[0] % 3 != 0) rig.term.alt(U'u');
  // The remainder picks the level keys: 'c' (99) presses none, 'a' (97) only U, 'b' (98) U and
  // then T. The bytes that steer the run are not taken out of the texts, so they also count as
  // typed input.
  if (size > 0 && data[0] % 3 == 2) rig.term.alt(U't');
  const char* boxes[] = {"kake2", "d", "d", "d", "d"};
  const int index[] = {-1, 0, 1, 3, 2};
  for (int i = 0; i < 5; ++i) {
    rt::Control* box = f->find(boxes[i], index[i]);
    // A box that is missing, hidden or disabled at the chosen level is passed over and its text
    // goes unused.
    if (!box || !box->can_focus()) continue;
    rig.term.click(*box);
    // Half of each text is pasted, the rest typed.
    std::string& t = texts[i];
    // The cut falls between bytes, not characters, so a multibyte character may be split between
    // the paste and the typing, and both must cope with broken UTF-8.
    rig.term.send({rt::InputEvent::paste(t.substr(0, t.size() / 2))});
    rig.term.type(t.substr(t.size() / 2));
  }
  // The two low bits of the second byte choose the signs to flip: 3 clicks both buttons, 0
  // neither.
  if (size > 1 && (data[1] & 1)) rig.term.click((*f)("FUGOU1"));
  if (size > 1 && (data[1] & 2)) rig.term.click((*f)("FUGOU2"));
  rig.term.alt(U'c');
  require(!rig.rt.ended(), "still running");
  const drill::DrillState* state = live.shown(rig.rt);
  require(state && state->verdict.has_value(), "展開 keeps a verdict");
  const drill::Verdict& v = *state->verdict;
  const drill::Mark marks[] = {v.x2, v.x, v.constant};
  const char* labels[] = {"kekka1", "kekka2", "kekka3"};
  for (int i = 0; i < 3; ++i) {
    const rt::Control& c = (*f)(labels[i]);
    require(c.fore == drill::colour_of(marks[i]), "check row coloured by its mark");
    // The two cells taken off the width are the label's frame, which build_drill_screen adds round
    // the room of a coefficient.
    require(printable_text(c.caption) && rt::text_width(c.caption) <= c.width - 2, "caption fits its label");
  }
  // The x² mark is left out at level 1, where the x coefficient boxes that could change it are not
  // shown.
  bool all_right = v.x == drill::Mark::Right && v.constant == drill::Mark::Right &&
                   (state->level == 1 || v.x2 == drill::Mark::Right);
  require(all_right == v.right, "the answer is right exactly when every shown coefficient is");
  require(v.right == !rig.sound.played.empty(), "the scale plays exactly when the answer is right");
  for (const rt::Control& c : f->controls)
    if (c.kind == rt::ControlKind::TextBox) require(printable_text(c.text), "box text printable UTF-8");
}

namespace {

// Keeps what the session sends, in order, until the target has decoded it.
struct Collected : web::Outbox {
  void send(std::string m) override { sent.push_back(std::move(m)); }
  std::vector<std::string> sent;
};

// Encoding must give back the exact bytes, so an accepted message has only one spelling on the
// wire. One message may stand for several events; each of them must in turn have a message that
// yields that single event and no other.
void check_message(const web::ClientMessage& m, std::string_view wire) {
  require(web::encode_client(m) == wire, "a decoded message encodes to its bytes");
  for (const rt::InputEvent& e : web::to_events(m)) {
    check_event(e);
    if (e.key == rt::Key::Mouse) require(e.row < rt::kRows && e.col < rt::kCols, "click on the screen");
    std::optional<web::ClientMessage> back = web::message_for(e);
    require(back.has_value(), "every event of a message has a message");
    std::vector<rt::InputEvent> again = web::to_events(*back);
    require(again.size() == 1 && same_event(again[0], e), "event and message agree");
  }
}

}  // namespace

void client_message(const std::uint8_t* data, std::size_t size) {
  Collected out;
  rt::FixedClock* clock = new rt::FixedClock;
  // A seeded random source and a fixed clock keep a run repeatable, so that a saved input fails
  // again in the same way.
  web::WebSession session(
      out, web::SessionDeps{std::make_unique<rt::SeededRandom>(), std::unique_ptr<rt::Clock>(clock)}, false);
  // Messages sent by start wait in out until the first accepted client message; refused ones leave
  // them there, so the grid still gets everything in order.
  session.start();
  web::WireGrid grid;
  std::string_view in = bytes(data, size);
  while (!in.empty() && !session.ended()) {
    // Each message is a length byte and up to that many bytes, cut to what is left: a 3 followed
    // by only two bytes gives n = 2. A length of 0 gives an empty message, and the length byte is
    // still consumed, so the loop moves on.
    std::size_t n = std::min<std::size_t>(static_cast<unsigned char>(in[0]), in.size() - 1);
    std::string_view wire = in.substr(1, n);
    in.remove_prefix(1 + n);
    web::Decoded d = web::decode_client(wire);
    if (!d) {
      require(d.error != web::DecodeError::None, "a refusal names its reason");
      continue;
    }
    check_message(d.message, wire);
    session.receive(d.message);
    for (const std::string& m : out.sent) {
      web::ServerMessage s = web::decode_server(m);
      require(!std::holds_alternative<std::monostate>(s), "the server sends only well-formed messages");
      grid.apply(s);
    }
    out.sent.clear();
    // Messages sent while ending were decoded above; only the comparison with the screen is
    // skipped.
    if (session.ended()) break;
    // The grid is built from the messages alone, so a cell that was drawn but never sent shows up
    // here, after the very message that caused it.
    const rt::ScreenBuffer& screen = session.runtime().screen();
    for (int r = 0; r < rt::kRows; ++r)
      for (int c = 0; c < rt::kCols; ++c)
        require(grid.cells[r * rt::kCols + c] == web::wire_cell(screen.at(r, c)),
                "the page shows the screen");
  }
}

}  // namespace fuzz
