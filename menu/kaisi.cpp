#include "menu/kaisi.h"

namespace menu {

namespace {

using rt::ControlKind;
constexpr auto Button = ControlKind::CommandButton;

class Kaisi : public rt::FormModule {
 public:
  Kaisi(rt::Runtime& r, rt::Form& f) : FormModule(r, f) {
    on_click("Command1", [this] { open("case1"); });
    on_click("Command2", [this] { open("case2"); });
    on_click("Command3", [this] { open("case3"); });
    on_click("NII2", [this] { open("nii"); });
    on_click("OWARI", [this] { rt().end(); });
  }

 private:
  // The menu keeps its state while hidden; a drill not yet built does nothing.
  void open(const std::string& drill) {
    if (!rt().has_form(drill)) return;
    rt().hide("Kaisi");
    rt().show(drill);
  }
};

}  // namespace

const rt::FormSpec& kaisi_spec() {
  static const rt::FormSpec spec{
      "Kaisi",
      "ソルニカ",
      0,
      0,
      25,
      78,
      3,
      0,
      3,
      {
          // name, kind, top, left, height, width, caption, fore, back, border, align, visible, enabled,
          // TabIndex
          {"Command1", Button, 2, 24, 3, 28, "（<EBAE>＋<EBE9>）（<EBAE>＋<EBEA>）型(&A)", 7, 0, 0, 0, true,
           true, 0},
          {"Command3", Button, 10, 24, 3, 28, "（<EBAE>＋<EBE9>）（<EBAE>－<EBE9>）型(&C)", 7, 0, 0, 0, true,
           true, 2},
          {"Command2", Button, 6, 24, 3, 28, "     （<EBAE>＋<EBE9>）<EBA0>型   (&B)", 7, 0, 0, 0, true, true,
           1},
          {"NII2", Button, 15, 24, 3, 28, "        混合問題       (&D)", 7, 0, 0, 0, true, true, 3},
          {"OWARI", Button, 19, 24, 3, 28, "         終   了       (&X)", 7, 0, 0, 0, true, true, 4},
      }};
  return spec;
}

void register_kaisi(rt::Runtime& rt) {
  rt.register_form(kaisi_spec(), [](rt::Runtime& r, rt::Form& f) { return std::make_unique<Kaisi>(r, f); });
}

}  // namespace menu
