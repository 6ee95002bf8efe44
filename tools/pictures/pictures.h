// The README's pictures: the start menu, and a checked answer on each drill,
// chosen from the program's played scenes.
#pragma once

#include <string>
#include <vector>

#include "runtime/screen.h"

namespace pictures {

struct Picture {
  std::string file;   // "menu.svg"
  std::string title;  // what it shows
  rt::ScreenBuffer screen;
};

std::vector<Picture> all_pictures();

}  // namespace pictures
