// A control of a loaded form, with the properties handlers read and write.
#pragma once

#include <string>

#include "runtime/form_spec.h"

namespace rt {

struct Control {
  std::string name;
  int index = -1;  // position in its control array, -1 for a single control
  ControlKind kind = ControlKind::Label;
  int top = 0, left = 0, height = 1, width = 1;
  std::string caption;  // labels and buttons
  std::string text;     // text boxes
  int fore = kDefaultFore, back = kDefaultBack;
  Border border = Border::None;
  Align align = Align::Left;
  bool visible = true, enabled = true;
  int tab_index = 0;
  bool tab_stop = false;

  // Where a text box's cursor stands, in characters.
  std::size_t cursor = 0;

  bool is(std::string_view n, int i = -1) const { return name == n && index == i; }
  bool can_focus() const { return tab_stop && visible && enabled; }
  bool can_click() const { return kind != ControlKind::Label && visible && enabled; }
  // The access-key letter marked by "&" in the caption, upper case; 0 if none.
  char32_t access_key() const;
};

}  // namespace rt
