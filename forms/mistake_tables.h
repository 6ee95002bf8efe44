// Each drill's table of mistakes by its form's name: the one place that
// knows which table goes with which drill.
#pragma once

#include <string_view>

#include "drill/misconception.h"

namespace forms {

// The table of the drill form `form`; empty for a form that is no drill.
drill::PatternTable mistakes_of(std::string_view form);

}  // namespace forms
