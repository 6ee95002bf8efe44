// Every form of the program, registered with a run time: the start menu and
// the drills of forms/catalogue.h.
#pragma once

#include "drill/drill_form.h"
#include "runtime/runtime.h"

namespace forms {

// `watcher`, if any, hears of every change of a drill's state.
void register_forms(rt::Runtime& rt, drill::StateWatcher* watcher = nullptr);

}  // namespace forms
