// The pupil's page in a browser tab as the tests drive it: its name prompt.
#pragma once

#include <chrono>

#include "tests/support/chromium.h"

namespace pupil_page {

// Waits for the name prompt and goes on without a name, as a pupil may;
// false when the prompt never showed within `timeout`.
bool skip_name_prompt(cdp::Tab& tab, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

}  // namespace pupil_page
