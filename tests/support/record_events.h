// The events a record is given in its tests: answers of every kind, at
// fixed times.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "drill/verdict.h"
#include "session/pupil_events.h"

namespace recordtest {

inline constexpr std::int64_t kNoon = 1767268800000;  // 2026-01-01 12:00:00 UTC

inline drill::Verdict verdict(drill::Mark x2, drill::Mark x, drill::Mark c, bool right) {
  return {x2, x, c, right};
}

inline web::Judged judged(std::int64_t at, std::string drill, int level, int question, int pa, int pb, int pc,
                          std::string answer, drill::Verdict v, std::string mistake = "") {
  web::Judged j;
  j.unix_ms = at;
  j.drill = std::move(drill);
  j.level = level;
  j.question = question;
  j.pa = pa;
  j.pb = pb;
  j.pc = pc;
  j.answer = std::move(answer);
  j.verdict = v;
  j.wrong = {v.x2 != drill::Mark::Right, v.x != drill::Mark::Right, v.constant != drill::Mark::Right};
  j.mistake = std::move(mistake);
  return j;
}

using drill::Mark;
inline const drill::Verdict kRight = verdict(Mark::Right, Mark::Right, Mark::Right, true);
inline const drill::Verdict kWrongX = verdict(Mark::Right, Mark::Wrong, Mark::Right, false);
// The mixed drill's perfect square answered as two factors: every mark
// right, the answer not.
inline const drill::Verdict kWrongForm = verdict(Mark::Right, Mark::Right, Mark::Right, false);
inline const drill::Verdict kOverflow = verdict(Mark::Overflow, Mark::Wrong, Mark::Right, false);

}  // namespace recordtest
