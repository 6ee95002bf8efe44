// The start menu, form Kaisi: a button for each drill it is given, and the
// end of the program.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace menu {

// A drill's button on the menu: its name, its caption (the access key after
// "&") and the form it opens.
struct DrillButton {
  std::string button, caption, form;
};

// The menu's screen: the drills' buttons in the order given, one above the
// other, then 終了. Throws std::length_error when they do not fit.
rt::FormSpec kaisi_screen(std::span<const DrillButton> drills);

// Registers the menu with its screen `screen` (made by kaisi_screen from
// `drills`, once) and the drills its buttons open.
void register_kaisi(rt::Runtime& rt, rt::Runtime::SpecSource screen, std::vector<DrillButton> drills);

}  // namespace menu
