#include "tools/pictures/scenes.h"

#include "app/forms.h"
#include "drill/drill_form.h"
#include "runtime/headless.h"

namespace pictures {
namespace {

// The draw u that makes a drill's number come out as v: where it takes the
// nearest integer of 18u - 8, and where it takes INT(span·u) + low.
double nearest_18(int v) { return (v + 8) / 18.0; }
double floor_of(int v, int span, int low) { return (v - low + 0.5) / span; }

// Plays a drill from the start menu the way a pupil does.
class Drill {
 public:
  Drill(char32_t menu_key, std::vector<double> draws) {
    app::register_forms(rig_.rt);
    rig_.rt.show("Kaisi");
    rig_.random.script(std::move(draws));
    rig_.term.alt(menu_key);
  }
  // Clicks into a box, types and presses Enter.
  Drill& box(const char* name, int index, const std::string& text) {
    rig_.term.enter((*rig_.rt.active())(name, index), text);
    return *this;
  }
  // Clicks a sign button until it shows `sign` (1 ＋, -1 －).
  Drill& sign(const char* button, int sign) {
    auto& module = dynamic_cast<drill::DrillForm&>(*rig_.rt.active()->module());
    if (module.sign_of(button) != sign) rig_.term.click((*rig_.rt.active())(button));
    return *this;
  }
  // Presses a button by its access key, with `draws` for what it draws.
  Drill& press(char32_t key, std::vector<double> draws = {}) {
    rig_.random.script(std::move(draws));
    rig_.term.alt(key);
    return *this;
  }
  // 展開; a message box it opens is closed with Enter.
  rt::ScreenBuffer expand() {
    press(U'c');
    return rig_.rt.screen();
  }

 private:
  rt::HeadlessRig rig_;
};

rt::ScreenBuffer start_menu() {
  rt::HeadlessRig rig;
  app::register_forms(rig.rt);
  rig.rt.show("Kaisi");
  return rig.rt.screen();
}

}  // namespace

std::vector<Picture> all_pictures() {
  std::vector<Picture> p;
  p.push_back({"menu.svg", "ソルニカ: the start menu", start_menu()});
  // x² + x − 12 = (x + 4)(x − 3), right.
  p.push_back({"case1.svg", "(x＋a)(x＋b), level 1: a right answer checked",
               Drill(U'a', {nearest_18(4), nearest_18(-3)})
                   .box("d", 1, "4")
                   .sign("FUGOU1", 1)
                   .box("d", 3, "3")
                   .sign("FUGOU2", -1)
                   .expand()});
  // x² − 8x + 16 = (x − 4)², right.
  p.push_back({"case2.svg", "(x＋a)², level 1: a right answer checked",
               Drill(U'b', {floor_of(-4, 18, -8)}).box("d", 1, "4").sign("FUGOU1", -1).expand()});
  // 4x² − 9 = (2x + 3)(2x − 3), answered with the second sign wrong.
  p.push_back({"case3.svg", "(x＋a)(x－a), level 1: a wrong answer checked",
               Drill(U'c', {nearest_18(3), floor_of(2, 8, 2)})
                   .box("d", 0, "2")
                   .box("d", 1, "3")
                   .sign("FUGOU1", 1)
                   .box("d", 2, "2")
                   .box("d", 3, "3")
                   .sign("FUGOU2", 1)
                   .expand()});
  // Mixed, level 2: 4x² + 12x + 9 = (2x + 3)², in the squared form.
  p.push_back({"nii.svg", "混合問題, level 2: a right answer in the squared form checked",
               Drill(U'd', {})
                   .press(U'u', {nearest_18(3), nearest_18(-7), floor_of(1, 7, 0), floor_of(3, 7, 2),
                                 floor_of(2, 7, 2)})
                   .box("d", 0, "2")
                   .box("d", 1, "3")
                   .sign("FUGOU1", 1)
                   .press(U'p')
                   .expand()});
  return p;
}

}  // namespace pictures
