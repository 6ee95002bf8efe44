// What the page's live region says, for screen readers and for pupils who
// cannot tell green from red: the verdict of 展開 in words, and the text of
// a message box.
#pragma once

#include <optional>
#include <string>

#include "drill/live_drill.h"
#include "drill/verdict.h"
#include "runtime/runtime.h"

namespace web {

// "正解です。", or which coefficients are wrong.
std::string verdict_text(const drill::Verdict& v);

// The verdict of the drill form the run time shows, if it is a drill and
// 展開 has been pressed since its last problem.
std::optional<drill::Verdict> shown_verdict(rt::Runtime& runtime, const drill::LiveDrill& live);

}  // namespace web
