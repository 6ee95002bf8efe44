// The mistakes pupils make factorising (x＋a)(x－a): the table a wrong
// 展開 of this drill is named by, the first fitting row winning.
#pragma once

#include "drill/misconception.h"

namespace case3 {

drill::PatternTable mistakes();

}  // namespace case3
