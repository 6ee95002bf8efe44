// A control of a loaded form, with the properties handlers read and write.
#pragma once

#include <string>

#include "runtime/form_spec.h"

namespace rt {

// The caption of ControlProperties is that of a label or a button.
struct Control : ControlProperties {
  std::string name;
  int index = -1;    // position in its control array, -1 for a single control
  std::string text;  // text boxes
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
