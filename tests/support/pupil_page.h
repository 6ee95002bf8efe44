// The pupil's page in a browser tab as the tests drive it: its name prompt.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/chromium.h"

namespace pupil_page {

// Waits for the page to load and, when it asks for a name (not when the
// browser keeps one for the class), goes on without one, as a pupil may;
// false when the page did not load within `timeout`.
bool skip_name_prompt(cdp::Tab& tab, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

// Waits until `expression` gives `want` in `tab`.
testing::AssertionResult becomes(cdp::Tab& tab, const std::string& expression, const cdp::json& want,
                                 std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

}  // namespace pupil_page
