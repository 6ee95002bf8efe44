// The drills of the program's own build; alone in its file so that a test
// build that defines drills() itself never links this one.
#include "forms/catalogue.h"

namespace forms {

std::span<const DrillEntry> drills() { return program_drills(); }

}  // namespace forms
