// A drill of the catalogue as gtest names it in its messages: by its form.
#pragma once

#include <ostream>

#include "forms/catalogue.h"

namespace forms {

inline void PrintTo(const DrillEntry& d, std::ostream* out) { *out << d.form(); }

}  // namespace forms
