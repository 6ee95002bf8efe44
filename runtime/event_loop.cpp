/*
 * Checks for the end before each wait, so an ended program never blocks on input.
 */
#include "runtime/event_loop.h"

namespace rt {

void run_until_ended(Runtime& runtime, EventSource& events) {
  runtime.present();
  while (!runtime.ended()) runtime.dispatch(events.wait_event());
}

}  // namespace rt
