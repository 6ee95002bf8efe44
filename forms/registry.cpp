#include "forms/registry.h"

#include "drill/glyphs.h"
#include "forms/catalogue.h"
#include "menu/kaisi.h"

namespace forms {

namespace {

std::vector<menu::DrillButton> menu_buttons() {
  std::vector<menu::DrillButton> buttons;
  for (const DrillEntry& d : drills()) buttons.push_back({d.button, d.caption, d.form()});
  return buttons;
}

// Made once, when the menu is first shown.
const rt::FormSpec& menu_screen() {
  static const rt::FormSpec screen = menu::kaisi_screen(menu_buttons());
  return screen;
}

}  // namespace

void register_forms(rt::Runtime& rt, drill::StateWatcher* watcher) {
  drill::register_glyphs();  // the menu's captions use them too
  menu::register_kaisi(rt, &menu_screen, menu_buttons());
  for (const DrillEntry& d : drills()) d.register_form(rt, watcher);
}

}  // namespace forms
