/*
 * Both waits poll the tab every 20 ms by evaluating JavaScript in it, and give up by a steady
 * clock that changes of the wall clock don't move.
 */
#include "tests/support/pupil_page.h"

#include <thread>

namespace pupil_page {

bool skip_name_prompt(cdp::Tab& tab, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // Until the page has loaded, the tab may still be the blank one before it.
    cdp::json done = tab.eval(
        "(() => { const a = document.getElementById('ask'); if (!a || document.readyState !== 'complete') "
        "return false; if (!a.hidden) document.getElementById('name-skip').click(); return true; })()");
    // The script is false until the prompt element exists and loading is complete; a hidden prompt
    // is true without a click.
    if (done == true) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

testing::AssertionResult becomes(cdp::Tab& tab, const std::string& expression, const cdp::json& want,
                                 std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  cdp::json got;
  // Evaluated before the deadline is looked at, so even a zero timeout gets one try.
  while ((got = tab.eval(expression)) != want) {
    if (std::chrono::steady_clock::now() > deadline)
      return testing::AssertionFailure() << expression << " is " << got.dump() << ", not " << want.dump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return testing::AssertionSuccess();
}

}  // namespace pupil_page
