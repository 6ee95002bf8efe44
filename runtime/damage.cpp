#include "runtime/damage.h"

#include "runtime/placement.h"

namespace rt {

// Asked of every control on every key: kept inline in the loop that asks.
inline bool Damage::same(const Drawn& l, const Control& c, bool focused) {
  // A control hidden then and now draws nothing, whatever else changed.
  if (!l.properties.visible && !c.visible) return true;
  return l.focused == focused && l.cursor == c.cursor && l.properties == c && l.text == c.text;
}

void Damage::note(Drawn& l, const Control& c, bool focused) {
  l.properties = c;
  if (l.text != c.text) l.text = c.text;
  l.focused = focused;
  l.cursor = c.cursor;
}

// The cells to draw again for a control whose look changed. A text box
// whose only change is its text or cursor changes on its text row alone.
void Damage::add_cells(Clip& clip, const Drawn& l, const Control& c, bool focused, int top, int left) {
  if (c.kind == ControlKind::TextBox && c.visible && l.focused == focused && l.properties == c) {
    if (c.border != Border::None && c.height >= 3 && c.width >= 2) {
      // Inside its frame: the clip's column either side is the frame's own
      // (narrow, unchanged), so no neighbour is drawn again.
      clip.add(top + c.top + c.height / 2, left + c.left + 1, 1, c.width - 2);
    } else {
      clip.add(top + c.top, left + c.left, 1, c.width);
    }
    return;
  }
  if (l.properties.visible)
    clip.add(top + l.properties.top, left + l.properties.left, l.properties.height, l.properties.width);
  if (c.visible) clip.add(top + c.top, left + c.left, c.height, c.width);
}

bool Damage::changes(Form* form, bool modal, Clip& clip) {
  checked_ = false;
  changed_.clear();
  if (!valid_ || modal || modal_ || form != form_ || !form) return false;
  if (&form->spec() != spec_ || form->caption != caption_ || form->controls.size() != drawn_.size())
    return false;
  const Control* focused = form->focused();
  const CellPos origin = frame_origin(form->spec());
  const int top = origin.row, left = origin.col;
  for (std::size_t i = 0; i < drawn_.size(); ++i) {
    const Control& c = form->controls[i];
    const Drawn& l = drawn_[i];
    if (same(l, c, &c == focused)) continue;
    add_cells(clip, l, c, &c == focused, top, left);
    changed_.push_back(i);
  }
  checked_ = true;
  return true;
}

void Damage::remember(Form* form, bool modal) {
  if (checked_ && valid_ && form == form_ && form && modal == modal_) {
    // Drawing changes nothing render() does not draw: the others look as noted.
    const Control* focused = form->focused();
    for (std::size_t i : changed_) note(drawn_[i], form->controls[i], &form->controls[i] == focused);
    checked_ = false;
    return;
  }
  checked_ = false;
  valid_ = true;
  modal_ = modal;
  form_ = form;
  if (!form) return;
  spec_ = &form->spec();
  if (caption_ != form->caption) caption_ = form->caption;
  drawn_.resize(form->controls.size());
  const Control* focused = form->focused();
  for (std::size_t i = 0; i < drawn_.size(); ++i)
    note(drawn_[i], form->controls[i], &form->controls[i] == focused);
}

}  // namespace rt
