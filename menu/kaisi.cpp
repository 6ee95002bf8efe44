/*
 * Builds the start menu from two parts: a form spec that lays out the five buttons, and a module
 * that wires four of them to drill forms and the last to the end of the program. register_kaisi
 * gives the runtime the spec and a factory under one name, by which the form is later shown and
 * hidden.
 */
#include "menu/kaisi.h"

namespace menu {

namespace {

constexpr int kMenuColour = 3;  // cyan: the frame and the title

class Kaisi : public rt::FormModule {
 public:
  Kaisi(rt::Runtime& r, rt::Form& f) : FormModule(r, f) {
    on_click("Command1", [this] { open("case1"); });
    on_click("Command2", [this] { open("case2"); });
    on_click("Command3", [this] { open("case3"); });
    on_click("NII2", [this] { open("nii"); });
    on_click_end("OWARI");
  }

 private:
  // The menu keeps its state while hidden; a drill not yet built does nothing.
  void open(const std::string& drill) {
    // Must come before hide: otherwise a missing drill would leave the menu hidden with nothing
    // shown in its place.
    if (!rt().has_form(drill)) return;
    rt().hide("Kaisi");
    rt().show(drill);
  }
};

}  // namespace

const rt::FormSpec& kaisi_spec() {
  // Command3 is listed before Command2, which stands higher; the tab numbers keep the focus going
  // top to bottom.
  static const rt::FormSpec spec{
      .name = "Kaisi",
      .caption = "ソルニカ",
      .fore = kMenuColour,
      .frame = rt::Frame::Double,
      .controls = {
          rt::button("Command1", 2, 24, 3, 28, "（<EBAE>＋<EBE9>）（<EBAE>＋<EBEA>）型(&A)").tab(0),
          rt::button("Command3", 10, 24, 3, 28, "（<EBAE>＋<EBE9>）（<EBAE>－<EBE9>）型(&C)").tab(2),
          rt::button("Command2", 6, 24, 3, 28, "     （<EBAE>＋<EBE9>）<EBA0>型   (&B)").tab(1),
          rt::button("NII2", 15, 24, 3, 28, "        混合問題       (&D)").tab(3),
          rt::button("OWARI", 19, 24, 3, 28, "         終   了       (&X)").tab(4),
      }};
  return spec;
}

void register_kaisi(rt::Runtime& rt) {
  rt.register_form("Kaisi", &kaisi_spec,
                   [](rt::Runtime& r, rt::Form& f) { return std::make_unique<Kaisi>(r, f); });
}

}  // namespace menu
