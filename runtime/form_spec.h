// Form templates as data: a form's caption and frame, and a table of its
// controls with their initial properties. Small builders fill in the
// defaults, so that each row of a template says only what differs:
//
//   rt::label("kekka1", 13, 0, 3, 11).framed().aligned(rt::Align::Right).hidden().tab(23)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rt {

enum class ControlKind { Label, TextBox, CommandButton };
enum class Border : std::uint8_t { None, Single, Double };
enum class Align : std::uint8_t { Left, Right, Centre };
enum class Frame : std::uint8_t { Single, Double };

// The text-mode colours a control has unless its template says otherwise.
inline constexpr int kDefaultFore = 7, kDefaultBack = 0;

// What a control looks like: the properties a template gives it, which
// handlers change and drawing reads. A new property goes here (with a
// builder below if templates set it) and into the drawing of render.cpp.
struct ControlProperties {
  ControlKind kind = ControlKind::Label;
  int top = 0, left = 0, height = 1, width = 1;
  std::string caption;  // Caption, or Text of a text box; in a template, glyphs as <EBAE> markup
  int fore = kDefaultFore, back = kDefaultBack;
  Border border = Border::None;
  Align align = Align::Left;
  bool visible = true, enabled = true;

  bool operator==(const ControlProperties&) const = default;
};

struct ControlSpec : ControlProperties {
  std::string name;  // "syutudai", or "d(0)" for a member of a control array
  int tab_index = 0;

  ControlSpec& colours(int f, int b) {
    fore = f;
    back = b;
    return *this;
  }
  ControlSpec& framed(Border b = Border::Single) {
    border = b;
    return *this;
  }
  ControlSpec& aligned(Align a) {
    align = a;
    return *this;
  }
  ControlSpec& hidden() {
    visible = false;
    return *this;
  }
  ControlSpec& disabled() {
    enabled = false;
    return *this;
  }
  ControlSpec& tab(int index) {
    tab_index = index;
    return *this;
  }
};

// A control at (top, left) of height × width cells.
inline ControlSpec control(ControlKind kind, std::string name, int top, int left, int height, int width,
                           std::string caption) {
  ControlSpec c;
  c.name = std::move(name);
  c.kind = kind;
  c.top = top;
  c.left = left;
  c.height = height;
  c.width = width;
  c.caption = std::move(caption);
  return c;
}
inline ControlSpec label(std::string name, int top, int left, int height, int width,
                         std::string caption = "") {
  return control(ControlKind::Label, std::move(name), top, left, height, width, std::move(caption));
}
inline ControlSpec text_box(std::string name, int top, int left, int height, int width) {
  return control(ControlKind::TextBox, std::move(name), top, left, height, width, "");
}
inline ControlSpec button(std::string name, int top, int left, int height, int width, std::string caption) {
  return control(ControlKind::CommandButton, std::move(name), top, left, height, width, std::move(caption));
}

struct FormSpec {
  std::string name;
  std::string caption;
  int top = 0, left = 0, height = 25, width = 78;
  int fore = kDefaultFore, back = kDefaultBack;
  Frame frame = Frame::Single;
  std::vector<ControlSpec> controls;
};

}  // namespace rt
