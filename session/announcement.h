// What the page's live regions say, for screen readers and for pupils who
// cannot tell green from red: the verdict of 展開 in words, the text of a
// message box, and the control that has the focus.
#pragma once

#include <optional>
#include <string>

#include "drill/live_drill.h"
#include "drill/verdict.h"
#include "runtime/runtime.h"

namespace web {

// "正解です。", or which coefficients are wrong.
std::string verdict_text(const drill::Verdict& v);

// What a screen reader says for the control with the focus: a button's
// caption and that it is a button, a box by what it is for and what it
// holds; "" when nothing has the focus.
std::string focus_text(rt::Runtime& runtime);

// The verdict of the drill form the run time shows, if it is a drill and
// 展開 has been pressed since its last problem.
std::optional<drill::Verdict> shown_verdict(rt::Runtime& runtime, const drill::LiveDrill& live);

}  // namespace web
