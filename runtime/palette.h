// The 16 text-mode colours, by the index a cell's fg and bg hold: their
// colour on the page and in the pictures, their number on a terminal, and
// how light they look where a terminal has no colours. The terminal writer
// (backends/), the page's styles (made from this table at build time by
// tools/page_tables/) and the README's pictures all read it here.
//
// Another palette (say a high-contrast one for the page) is another table of
// the same shape beside kTextColours, with the generator told to write it
// too; a cell keeps its indices whichever palette shows it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rt {

struct TextColour {
  const char* name;
  std::uint32_t rgb;  // 0xRRGGBB, as text
  // As a cell's background: the grounds the drills put text on (cyan, brown)
  // are darker shades of the same hue, so that their texts stand out.
  std::uint32_t ground;
  // Its number in a terminal's colours (setaf/setab): the text-mode order
  // (black, blue, green, cyan, red, ...) is not the terminal's (black, red,
  // green, yellow, ...); the light half is 8 on from the dark one.
  short terminal;
  // How light it looks, in steps: without colours a cell whose background
  // is lighter than its text is shown in reverse video.
  int lightness;
};

inline constexpr std::array<TextColour, 16> kTextColours = {{
    {"black", 0x000000, 0x000000, 0, 0},
    {"blue", 0x0000AA, 0x0000AA, 4, 1},
    {"green", 0x33DD33, 0x00AA00, 2, 3},
    {"cyan", 0x00AAAA, 0x004B4B, 6, 4},
    {"red", 0xAA0000, 0xAA0000, 1, 2},
    {"magenta", 0xAA00AA, 0xAA00AA, 5, 3},
    {"brown", 0xE8A860, 0x4A2500, 3, 4},
    {"light grey", 0xAAAAAA, 0xAAAAAA, 7, 6},
    {"dark grey", 0x555555, 0x555555, 8, 5},
    {"light blue", 0x7070FF, 0x5555FF, 12, 5},
    {"light green", 0x55FF55, 0x55FF55, 10, 7},
    {"light cyan", 0x55FFFF, 0x55FFFF, 14, 7},
    {"light red", 0xFF5555, 0xFF5555, 9, 6},
    {"light magenta", 0xFF55FF, 0xFF55FF, 13, 6},
    {"yellow", 0xFFFF55, 0xFFFF55, 11, 8},
    {"white", 0xFFFFFF, 0xFFFFFF, 15, 9},
}};

// The high-contrast palette (--contrast, and the page's switch): the index
// each text colour and each background is shown as instead, so that every
// text of the drills is at least 4.5:1 against its ground with the layout as
// it is. The dim green, cyan and brown of text become light green, light
// cyan and yellow; the cyan and brown grounds of the labels become black.
inline constexpr std::array<int, 16> kContrastText = {0, 1, 10, 11, 4,  5,  14, 7,
                                                      8, 9, 10, 11, 12, 13, 14, 15};
inline constexpr std::array<int, 16> kContrastGround = {0, 1, 2, 0, 4, 5, 0, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// "#rrggbb" of an 0xRRGGBB, NUL-terminated.
constexpr std::array<char, 8> hex_rgb(std::uint32_t rgb) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::array<char, 8> out{'#'};
  for (int i = 0; i < 6; ++i) out[static_cast<std::size_t>(1 + i)] = kDigits[(rgb >> (20 - 4 * i)) & 15];
  return out;
}

// The colour of index & 15 as text, and as a background.
constexpr std::array<char, 8> hex_colour(int index) {
  return hex_rgb(kTextColours[static_cast<std::size_t>(index & 15)].rgb);
}
constexpr std::array<char, 8> hex_ground(int index) {
  return hex_rgb(kTextColours[static_cast<std::size_t>(index & 15)].ground);
}

}  // namespace rt
