// Glyphs a program defines for itself: private-use code points that a form's
// captions write as markup (such as <EBAE>), that take `width` cells in the
// screen buffer and that every display shows as an ordinary character. The
// run time knows none of its own; a layer above registers them (the drills
// register theirs in drill/glyphs.h) before the first form that uses them is
// shown.
#pragma once

#include <cstddef>
#include <string_view>

namespace rt {

struct Glyph {
  char32_t code = 0;        // in the private-use area U+E000..U+F8FF
  std::string_view markup;  // how a template writes it, e.g. "<EBAE>"
  char32_t shown = 0;       // the character displays show for it
  int width = 2;            // cells it takes in the screen buffer
};

// Adds a glyph; registering the same code point again changes nothing (and
// is true). False when the table is full or the glyph is not one: a code
// point outside the private area, no markup or shown character, a width
// other than 1 or 2. Any thread may register; the markup must live as long
// as the program (a literal).
bool register_glyph(const Glyph& g);

// The registered glyph on code point c, or nullptr. Cheap for every other
// character: only the private-use area is looked up.
const Glyph* find_glyph_slow(char32_t c);
inline const Glyph* find_glyph(char32_t c) {
  if (c < 0xE000 || c > 0xF8FF) return nullptr;
  return find_glyph_slow(c);
}

// Every glyph registered so far, for expanding markup.
std::size_t glyph_count();
const Glyph& glyph_at(std::size_t i);

}  // namespace rt
