// What a drill's rules make of its state: for each control, the properties
// they set (shown, enabled, caption, colour). The form puts the look on its
// controls after every step; the stress test checks the controls against
// the same look.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "drill/controls.h"
#include "runtime/form_spec.h"

namespace drill {

// The properties the rules set of one control.
struct Settings {
  bool sets_visible = false, sets_enabled = false, sets_caption = false, sets_fore = false;
  bool visible = false, enabled = false;
  std::string caption;
  int fore = 0;

  bool sets_any() const { return sets_visible || sets_enabled || sets_caption || sets_fore; }
  // Puts what the rules set on the control `c`.
  void apply_to(rt::ControlProperties& c) const {
    if (sets_visible) c.visible = visible;
    if (sets_enabled) c.enabled = enabled;
    if (sets_caption && c.caption != caption) c.caption = caption;
    if (sets_fore) c.fore = fore;
  }
};

class StateLook {
 public:
  StateLook& show(Id id, bool shown = true) {
    at(id).sets_visible = true;
    at(id).visible = shown;
    return *this;
  }
  StateLook& enable(Id id, bool enabled = true) {
    at(id).sets_enabled = true;
    at(id).enabled = enabled;
    return *this;
  }
  // Shown and enabled, or hidden and disabled.
  StateLook& offer(Id id, bool offered) { return show(id, offered).enable(id, offered); }
  StateLook& caption(Id id, std::string_view text) {
    at(id).sets_caption = true;
    at(id).caption.assign(text);
    return *this;
  }
  StateLook& fore(Id id, int colour) {
    at(id).sets_fore = true;
    at(id).fore = colour;
    return *this;
  }
  const Settings& of(Id id) const { return controls_[static_cast<std::size_t>(id)]; }
  // Sets nothing again; the texts keep their room, so a look made anew in
  // the same StateLook allocates nothing.
  void reset() {
    for (Settings& s : controls_) s.sets_visible = s.sets_enabled = s.sets_caption = s.sets_fore = false;
  }

 private:
  Settings& at(Id id) { return controls_[static_cast<std::size_t>(id)]; }
  std::array<Settings, kControlCount> controls_;
};

}  // namespace drill
