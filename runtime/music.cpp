/*
 * Turns a music string into a list of timed notes. parse() starts run(), which lets command() take
 * one command at a time from a Cursor; command() either changes the octave, length, tempo, style
 * or mode kept in the object, or has add_note() append a Note built from that state. For X,
 * command() calls run() again one level deeper, with the same state and the same output list. A
 * token from ref() has to be made before the parse() that plays it, as parse() empties the table
 * when it ends.
 */
#include "runtime/music.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "runtime/plain_math.h"

namespace rt {

namespace {
// 83, the semitone that N84 gives, since note numbers start at 1.
constexpr int kTopSemitone = 6 * 12 + 11;  // B of octave 6
}  // namespace
namespace {

constexpr int kMinOctave = 0;
constexpr int kMaxOctave = 6;
constexpr int kMaxNoteNumber = 84;  // 7 octaves of 12
// Digit runs stop growing here: big enough to be out of every range.
constexpr int kNumberCap = 1000000;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Reads the music string a byte at a time; blanks never count.
class Music::Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}

  bool done() {
    skip_blanks();
    return i_ >= s_.size();
  }
  char peek() {
    skip_blanks();
    return i_ < s_.size() ? upper(s_[i_]) : '\0';
  }
  char next() {
    // At the end this gives '\0' and stays put; a zero byte inside the string also gives '\0' but
    // is stepped over.
    char c = peek();
    if (i_ < s_.size()) ++i_;
    return c;
  }
  // Letters are compared in upper case, so `c` must be upper case too. Blanks are passed even when
  // the answer is no.
  bool accept(char c) {
    if (done() || peek() != c) return false;
    ++i_;
    return true;
  }
  // Blanks may come before the digits but not between them: "1 6" gives 1 and leaves the 6.
  std::optional<int> number() {
    if (done() || s_[i_] < '0' || s_[i_] > '9') return std::nullopt;
    int n = 0;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
      // With n at most 1000000, n * 10 + 9 is 10000009 and fits an int.
      n = std::min(kNumberCap, n * 10 + (s_[i_] - '0'));
      ++i_;
    }
    return n;
  }
  int dots() {
    int n = 0;
    while (accept('.')) ++n;
    return n;
  }
  // The raw bytes of a reference, blanks included; fewer at the end.
  std::string_view raw(std::size_t n) {
    // Blanks are not skipped, because an id byte can look like one: id 32 starts with a space.
    std::string_view r = s_.substr(i_, n);
    i_ += r.size();
    return r;
  }
  std::size_t pos() const { return i_; }

 private:
  void skip_blanks() {
    while (i_ < s_.size() && is_blank(s_[i_])) ++i_;
  }
  std::string_view s_;
  std::size_t i_ = 0;
};

namespace {

// Semitones of the naturals above C.
int natural(char letter) {
  switch (letter) {
    case 'C':
      return 0;
    case 'D':
      return 2;
    case 'E':
      return 4;
    case 'F':
      return 5;
    case 'G':
      return 7;
    case 'A':
      return 9;
    case 'B':
      return 11;
    default:
      return -1;
  }
}

// Lowest byte first, as ref() writes it: 2, 1, 0, 0 after the mark give 258. `b` must hold all
// five bytes. Without the unsigned cast a byte above 0x7f could set the higher bits as well.
std::uint32_t decode_id(std::string_view b) {
  std::uint32_t id = 0;
  for (int k = 3; k >= 0; --k) id = (id << 8) | static_cast<unsigned char>(b[1 + k]);
  return id;
}

}  // namespace

std::vector<Note> Music::parse(std::string_view music, bool& background) {
  std::vector<Note> out;
  work_ = 0;
  run(music, 0, out);
  refs_.clear();
  background = background_;
  return out;
}

std::string Music::ref(const std::string* var) {
  if (var == nullptr) return {};
  std::uint32_t id = next_id_++;
  if (next_id_ == 0) next_id_ = 1;  // 0 never names anything
  refs_[id] = var;
  std::string token(1, kRefMark);
  for (int k = 0; k < 4; ++k) token += static_cast<char>((id >> (8 * k)) & 0xff);
  return token;
}

// next_id_ keeps counting, so a token from before the reset does not match the next one made.
void Music::reset() {
  octave_ = 0;
  length_ = 4;
  tempo_ = 120;
  style_ = Style::kNormal;
  background_ = false;
  refs_.clear();
}

void Music::add_note(std::optional<int> semitone, int length, int dots, std::vector<Note>& out) const {
  // Each dot adds half of what the one before it added.
  double factor = 1, add = 0.5;
  // The 30th dot would add 2^-30, which is below 1e-9, so the loop ends after 29 and factor stays
  // under 2.
  for (int d = 0; d < dots && add > 1e-9; ++d, add /= 2) factor += add;
  Note n;
  // Quarter notes times seconds per quarter: a dotted eighth at T120 is 0.5 * 0.5 * 1.5 = 0.375 s.
  n.seconds = 4.0 / length * 60.0 / tempo_ * factor;
  if (semitone) {
    // Semitone 0 is middle C; A above it (9) is 440 Hz. A sharp on the top
    // B stays at that B, as octaves stop at 6.
    n.hz = 440.0 * semitone_ratio(std::min(*semitone, kTopSemitone) - 9);
    switch (style_) {
      case Style::kNormal:
        n.sounding = n.seconds * 7 / 8;
        break;
      case Style::kLegato:
        n.sounding = n.seconds;
        break;
      case Style::kStaccato:
        n.sounding = n.seconds * 3 / 4;
        break;
    }
  }
  out.push_back(n);
}

void Music::run(std::string_view s, int depth, std::vector<Note>& out) {
  Cursor c(s);
  while (work_ < kMaxWork) {
    std::size_t before = c.pos();
    bool end = c.done();
    if (!end) command(c, depth, out);
    // Nested runs add to the same count, so reaching the limit ends the loops at every level.
    work_ += c.pos() - before;
    if (end) break;
  }
}

void Music::command(Cursor& c, int depth, std::vector<Note>& out) {
  auto valid_length = [](std::optional<int> n) { return n && *n >= 1 && *n <= 64; };
  char cmd = c.next();
  if (int nat = natural(cmd); nat >= 0) {
    int semi = octave_ * 12 + nat;
    if (c.accept('#') || c.accept('+')) {
      ++semi;
    } else if (c.accept('-')) {
      --semi;
    }
    std::optional<int> n = c.number();
    int dots = c.dots();
    // Dots still apply when the length is out of range: "C99." is a dotted note of the default
    // length.
    add_note(semi, valid_length(n) ? *n : length_, dots, out);
  } else if (cmd == 'P' || cmd == 'R') {
    std::optional<int> n = c.number();
    int dots = c.dots();
    add_note(std::nullopt, valid_length(n) ? *n : length_, dots, out);
  } else if (cmd == 'N') {
    std::optional<int> n = c.number();
    int dots = c.dots();
    if (n && *n <= kMaxNoteNumber)
      add_note(*n == 0 ? std::nullopt : std::optional<int>(*n - 1), length_, dots, out);
  } else if (cmd == 'L') {
    std::optional<int> n = c.number();
    if (valid_length(n)) length_ = *n;
  } else if (cmd == 'O') {
    if (std::optional<int> n = c.number()) octave_ = std::clamp(*n, kMinOctave, kMaxOctave);
  } else if (cmd == '<') {
    octave_ = std::max(kMinOctave, octave_ - 1);
  } else if (cmd == '>') {
    octave_ = std::min(kMaxOctave, octave_ + 1);
  } else if (cmd == 'T') {
    std::optional<int> n = c.number();
    if (n && *n >= 32 && *n <= 255) tempo_ = *n;
  } else if (cmd == 'M') {
    // Only a peek, so that in "MC" the C is still played.
    switch (c.peek()) {
      case 'F':
        background_ = false;
        break;
      case 'B':
        background_ = true;
        break;
      case 'N':
        style_ = Style::kNormal;
        break;
      case 'L':
        style_ = Style::kLegato;
        break;
      case 'S':
        style_ = Style::kStaccato;
        break;
      default:
        return;  // a lone M: what follows is read afresh
    }
    c.next();
  } else if (cmd == 'X') {
    if (c.peek() != kRefMark) return;
    std::string_view token = c.raw(kRefSize);
    if (token.size() < kRefSize) return;
    auto it = refs_.find(decode_id(token));
    // The variable's text is read now, not when ref() was called. Depth 0 is the string given to
    // parse(), so the deepest run has depth kMaxNesting.
    if (it != refs_.end() && depth < kMaxNesting) run(*it->second, depth + 1, out);
  } else if (cmd == kRefMark) {
    // A reference without X: its id bytes are not music.
    c.raw(kRefSize - 1);
  }
}

}  // namespace rt
