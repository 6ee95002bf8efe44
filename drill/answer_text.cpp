#include <string_view>

#include "drill/drill_form.h"
#include "runtime/text.h"

namespace drill {

std::string DrillForm::answer_as_shown() const {
  // The answer row's controls from the common factor to the square's 2, in
  // the order they stand on the screen; the ＝ before them is not part of
  // it, and blanks only space the row out.
  std::string shown;
  for (auto i = static_cast<std::size_t>(Id::kake2); i <= static_cast<std::size_t>(Id::TWO); ++i) {
    const rt::Control* c = controls_[i];
    if (!c || !c->visible) continue;
    const std::string& t = c->kind == rt::ControlKind::TextBox ? c->text : c->caption;
    for (char32_t ch : rt::utf8_decode(rt::expand_glyphs(t)))
      if (ch != U' ' && ch != U'　') shown += rt::display_text(ch);
  }
  return shown;
}

}  // namespace drill
