// The mistakes pupils make factorising (x＋a)(x＋b): the table a wrong
// 展開 of this drill is named by, the first fitting row winning.
#pragma once

#include "drill/misconception.h"

namespace case1 {

drill::PatternTable mistakes();

}  // namespace case1
