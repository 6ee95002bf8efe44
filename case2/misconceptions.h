// The mistakes pupils make factorising (x＋a)²: the table a wrong
// 展開 of this drill is named by, the first fitting row winning.
#pragma once

#include "drill/misconception.h"

namespace case2 {

drill::PatternTable mistakes();

}  // namespace case2
