// Every form of the program, registered with a run time: the start menu and
// the four drills.
#pragma once

#include "runtime/runtime.h"

namespace forms {

void register_forms(rt::Runtime& rt);

}  // namespace forms
