// The drills' own glyphs: x, the superscript 2, a and b of the problems and
// the start menu's buttons, each two cells wide on a private code point and
// written <EBAE>, <EBA0>, <EBE9>, <EBEA> in the templates.
#pragma once

namespace drill {

inline constexpr char32_t kGlyphX = 0xE0AE;   // shown as ｘ
inline constexpr char32_t kGlyphSq = 0xE0A0;  // shown as ², with a blank
inline constexpr char32_t kGlyphA = 0xE0E9;   // shown as ａ
inline constexpr char32_t kGlyphB = 0xE0EA;   // shown as ｂ

// Registers the four with the run time; before any form that writes them is
// shown. Calling it again changes nothing.
void register_glyphs();

}  // namespace drill
