// The screens the README shows: the start menu, and each drill with an
// answer typed in and checked, played through the headless run time.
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
