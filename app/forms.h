// Every form of the program, registered with a run time.
#pragma once

#include "runtime/runtime.h"

namespace app {

void register_forms(rt::Runtime& rt);

}  // namespace app
