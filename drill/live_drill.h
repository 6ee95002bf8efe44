// The drill a run time has loaded, followed through its changes: what the
// page's live region and a view of the pupil read, instead of the screen.
#pragma once

#include "drill/drill_form.h"

namespace drill {

// It must outlive the run time whose forms tell it of their changes.
class LiveDrill : public StateWatcher {
 public:
  void state_changed(const DrillForm& drill) override { drill_ = &drill; }
  void drill_closed(const DrillForm& drill) override {
    if (drill_ == &drill) drill_ = nullptr;
  }
  // The drill `runtime` shows, or null on the menu.
  const DrillForm* drill(rt::Runtime& runtime) const {
    rt::Form* form = runtime.active();
    return drill_ && form && form->name() == drill_->form_name() ? drill_ : nullptr;
  }
  const DrillState* shown(rt::Runtime& runtime) const {
    const DrillForm* d = drill(runtime);
    return d ? &d->state() : nullptr;
  }

 private:
  const DrillForm* drill_ = nullptr;
};

}  // namespace drill
