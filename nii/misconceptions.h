// The mistakes pupils make with the three kinds mixed: the table a wrong
// 展開 of this drill is named by, the first fitting row winning.
#pragma once

#include "drill/misconception.h"

namespace nii {

drill::PatternTable mistakes();

}  // namespace nii
