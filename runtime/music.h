// Music strings: the little language a program plays, turned into notes.
//
//   C D E F G A B   a note; then # or + (sharp) or - (flat), a length, dots
//   P n, R n        a rest of length n (the default length without n)
//   L n             default length, 1-64 (4 is a quarter note)
//   O n, < >        octave 0-6 (0 starts at middle C), down, up
//   T n             tempo, 32-255 quarter notes a minute
//   N n             note number 1-84 (C of octave 0 is 1), 0 is a rest
//   MF MB           foreground, background
//   MN ML MS        normal (7/8 of the length sounds), legato (all), staccato (3/4)
//   X ref           plays the string variable `ref` stands for (see ref())
//
// Each dot after a length adds half of what the one before added (1.5,
// 1.75, ...). A length, tempo or note number out of range is ignored (a
// note then takes the default length); an octave is clamped. Letters may be
// of either case, blanks are ignored, and whatever does not make sense is
// skipped: any byte string is safe to play.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/sound.h"

namespace rt {

class Music {
 public:
  // How deep X may nest; a string that plays itself stops there.
  static constexpr int kMaxNesting = 8;
  // Bytes looked at in one parse() with all its X strings, so that strings
  // playing each other many times over still end quickly.
  static constexpr std::size_t kMaxWork = 1 << 18;
  // A reference is kRefMark followed by 4 bytes of id.
  static constexpr char kRefMark = '\x01';
  static constexpr std::size_t kRefSize = 5;

  // The notes of `music`, played with the octave, length, tempo and style
  // left by earlier calls. `background` is set to the mode after the string
  // (MB or MF, whichever came last, or as it was before).
  //
  // References made by ref() are forgotten when parse() returns: make them
  // right before the parse that uses them. Ids are not reused, so a stale
  // token kept in some string never names a newer variable: it plays
  // nothing, like any unknown or cut-off token.
  std::vector<Note> parse(std::string_view music, bool& background);

  // A token for the string variable `*var`, to be put after "X". Only
  // the pointer is kept: `*var` is read during parse(), so it must live
  // until then. Null gives an empty token.
  std::string ref(const std::string* var);

  // Back to O0 L4 T120 MN MF; references are forgotten too.
  void reset();

  int octave() const { return octave_; }
  int length() const { return length_; }
  int tempo() const { return tempo_; }
  bool background() const { return background_; }

 private:
  enum class Style { kNormal, kLegato, kStaccato };

  class Cursor;
  void run(std::string_view s, int depth, std::vector<Note>& out);
  void command(Cursor& c, int depth, std::vector<Note>& out);
  void add_note(std::optional<int> semitone, int length, int dots, std::vector<Note>& out) const;

  int octave_ = 0;
  int length_ = 4;
  int tempo_ = 120;
  Style style_ = Style::kNormal;
  bool background_ = false;

  std::unordered_map<std::uint32_t, const std::string*> refs_;
  std::uint32_t next_id_ = 1;
  std::size_t work_ = 0;
};

}  // namespace rt
