/*
 * Hands a fixed glyph table to the run time, row by row.
 */
#include "drill/glyphs.h"

#include "runtime/glyphs.h"

namespace drill {

void register_glyphs() {
  // Each row: code point, template spelling, character shown, width in cells.
  static constexpr rt::Glyph kGlyphs[] = {
      {kGlyphX, "<EBAE>", U'ｘ', 2},
      {kGlyphSq, "<EBA0>", U'²', 2},
      {kGlyphA, "<EBE9>", U'ａ', 2},
      {kGlyphB, "<EBEA>", U'ｂ', 2},
  };
  for (const rt::Glyph& g : kGlyphs) rt::register_glyph(g);
}

}  // namespace drill
