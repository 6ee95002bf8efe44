// Form templates as data: a form's caption and frame, and a table of its
// controls with their initial properties.
#pragma once

#include <string>
#include <vector>

namespace rt {

enum class ControlKind { Label, TextBox, CommandButton };

struct ControlSpec {
  std::string name;  // "syutudai", or "d(0)" for a member of a control array
  ControlKind kind;
  int top, left, height, width;
  std::string caption;  // Caption, or Text of a text box; glyphs as <EBAE> markup
  int fore, back;
  int border;  // 0 none, 1 single, 2 double line
  int align;   // 0 left, 1 right, 2 centred
  bool visible, enabled;
  int tab_index;
};

struct FormSpec {
  std::string name;
  std::string caption;
  int top, left, height, width;
  int fore, back;
  int frame;  // 3 double line, otherwise single line
  std::vector<ControlSpec> controls;
};

}  // namespace rt
