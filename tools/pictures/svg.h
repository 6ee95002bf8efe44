// A screen of the program as an SVG picture: the 25x80 cell grid in its
// text-mode colours, wide characters over two cells, frames drawn as lines.
#pragma once

#include <string>

#include "runtime/screen.h"

namespace pictures {

// Pixels of one cell.
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;

// `title` names the picture for readers of the SVG (its <title>).
std::string screen_svg(const rt::ScreenBuffer& screen, const std::string& title);

}  // namespace pictures
