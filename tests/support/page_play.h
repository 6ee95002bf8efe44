// A pupil's page playing a drill over the protocol, as the classroom tests
// need it: open a drill, answer wrong, answer right. Each step waits for
// what the page shows; a failure is a gtest failure of the caller
// (wrap the call in ASSERT_NO_FATAL_FAILURE).
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "tests/support/drill_answers.h"
#include "tests/support/ws_client.h"

namespace wstest {

// From the menu, Alt+`drill` ('a' to 'd'): waits for 第１問.
void open_drill(PageClient& page, char drill);
// 出題, then 展開 with the constants typed as 0 in the (x＋a)(x＋b) drill
// ('a'): waits for 「不正解です。…」.
void answer_wrong(PageClient& page);
// 出題 until a problem comes that right_answer_keys answers, then its right
// answer: waits for 「正解です。」 and leaves its message box open.
void answer_right(PageClient& page, char drill);
// 出題 until a problem (x＋r1)(x＋r2) of the (x＋a)(x＋b) drill ('a') for
// which `constants` gives the pair to type, then 展開 with them: waits for
// the verdict (a right one's message box is closed). For the mistakes
// pupils make: `constants` gives nothing for a problem it cannot get wrong
// its way.
void answer_with(PageClient& page,
                 const std::function<std::optional<std::pair<int, int>>(int r1, int r2)>& constants);
// 出題 until a problem comes that mistaken_answer_keys answers, then that
// wrong answer: waits for 「不正解です。…」.
void answer_mistaken(PageClient& page, e2e::Slip slip);
// Enter on the open message box saying `text`: waits for it to go.
void close_box(PageClient& page, const std::string& text);
// Whether some row of the page's screen shows `text`.
bool shows(const PageClient& page, const std::string& text);

}  // namespace wstest
