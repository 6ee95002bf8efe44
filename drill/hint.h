// The hint a pupil may be shown after answering one problem wrong twice:
// what the pattern of the last wrong answer calls for, written with the
// problem's own numbers (texts/texts.h keeps the words).
#pragma once

#include <string>

#include "drill/drill_state.h"

namespace drill {

// The hint for the last 展開 of `s`; "" when it was right or there was none.
std::string hint_for(const DrillState& s);

}  // namespace drill
