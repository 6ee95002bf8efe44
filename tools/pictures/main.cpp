// solnika_pictures DIR: writes the README's pictures of the program's
// screens into DIR, one SVG each.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "tools/pictures/pictures.h"
#include "tools/pictures/svg.h"

// Plays every screen before opening any file, so an exception there leaves DIR untouched, while a
// failed write stops the loop and keeps the pictures already written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: solnika_pictures DIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<pictures::Picture> all;
  try {
    all = pictures::all_pictures();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "solnika_pictures: %s\n", e.what());
    return 1;
  }
  for (const pictures::Picture& p : all) {
    const std::string path = dir + "/" + p.file;
    // Replaces an existing file but does not create DIR.
    std::ofstream out(path, std::ios::binary);
    out << pictures::screen_svg(p.screen, p.title);
    // Flushing here brings out errors the destructor would swallow; a failed open also ends up
    // here.
    if (!out.flush()) {
      std::fprintf(stderr, "solnika_pictures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
