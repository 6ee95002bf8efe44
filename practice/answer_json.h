// One 展開 as the practice page keeps it in the browser: a JSON object with
// the fields of the class record's answer (when, the drill and level, 第N問,
// the problem, the answer as shown and multiplied out, the verdict, the mistake's pattern).
#pragma once

#include <string>

#include "session/pupil_events.h"

namespace practice {

std::string answer_json(const web::Judged& j);

}  // namespace practice
