#include "tools/pictures/pictures.h"

#include <stdexcept>

#include "app/scenes.h"

namespace pictures {

std::vector<Picture> all_pictures() {
  struct Shown {
    const char* file;
    const char* title;
    app::Scene scene;
  };
  const Shown shown[] = {
      // x² ＋ ２x － １５ = (x ＋ ５)(x － ３)
      {"case1.svg",
       "(x＋a)(x＋b), level 1: a right answer checked",
       {"case1", U'a', {}, 16, {{"d(1)", "5"}, {"d(3)", "3"}}, {"FUGOU2"}, true}},
      // x² － ８x ＋ １６ = (x － ４)²
      {"case2.svg",
       "(x＋a)², level 1: a right answer checked",
       {"case2", U'b', {}, 57, {{"d(1)", "4"}}, {"FUGOU1"}, true}},
      // ４x² － ２５ answered (２x － ５)(２x － ５)
      {"case3.svg",
       "(x＋a)(x－a), level 1: a wrong answer checked",
       {"case3", U'c', {}, 24, {{"d(0)", "2"}, {"d(1)", "5"}, {"d(2)", "2"}, {"d(3)", "5"}}, {"FUGOU1"}}},
      // ４x² ＋ ２８x ＋ ４９ = (２x ＋ ７)²
      {"nii.svg",
       "混合問題, level 2: a right answer in the squared form checked",
       {"nii", U'd', {U'u', U'p'}, 7, {{"d(0)", "2"}, {"d(1)", "7"}}, {}, true}},
  };
  std::vector<Picture> all = {{"menu.svg", "ソルニカ: the start menu", app::play_start_menu().screen}};
  for (const Shown& s : shown) {
    app::Played p = app::play(s.scene);
    // A picture said to show a right answer must show one, and a wrong one a wrong one.
    if (p.messages != (s.scene.right ? std::vector<std::string>{"正解です。"} : std::vector<std::string>{}))
      throw std::runtime_error(std::string(s.file) + ": the answer is not " +
                               (s.scene.right ? "right" : "wrong"));
    all.push_back({s.file, s.title, p.screen});
  }
  return all;
}

}  // namespace pictures
