// The loop of a program with one screen and one source of events, as the
// terminal program is: the run time itself never waits.
#pragma once

#include "runtime/display.h"
#include "runtime/runtime.h"

namespace rt {

// Shows the first screen, then hands every event to the run time until the
// program ends.
void run_until_ended(Runtime& runtime, EventSource& events);

}  // namespace rt
