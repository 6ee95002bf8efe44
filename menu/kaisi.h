// The start menu, form Kaisi: the four drills and the end of the program.
#pragma once

#include "runtime/runtime.h"

namespace menu {

const rt::FormSpec& kaisi_spec();
void register_kaisi(rt::Runtime& rt);

}  // namespace menu
