// One 展開 of the practice page as it comes home: the id the page gave it
// (the same however often it is sent) and the answer, judged again here.
#pragma once

#include <string>

#include "session/pupil_events.h"

namespace web {

struct PracticeAnswer {
  std::string id;  // 32 hex digits
  Judged judged;
};

}  // namespace web
