// What a classroom hears of its pupils' drills: the teacher's view and the
// records listen here. A session calls its listeners on its own strand, so
// a listener that keeps state across sessions guards that state itself and
// returns quickly; `judged` returns only once the listener has kept what it
// keeps, since the pupil's page gets the verdict after it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "drill/verdict.h"

namespace web {

// Who a session is.
struct Pupil {
  std::uint64_t session = 0;  // unique among the sessions of one server's run
  std::string class_code;     // "" for the default class
  std::string name;           // as the pupil gave it, or the class list's; may be empty
  // The pupil of the class list the page joined as (with the pupil's own
  // join code), the same on every device; 0 for a pupil not on the list.
  std::int64_t listed = 0;
  int number = 0;  // 出席番号 of the listed pupil
};

// What one pupil is known by across sessions and devices, for whatever
// groups a class's sessions by pupil: the class list's pupil when the
// session joined as one, else the class and the name given.
std::string pupil_identity(const Pupil& who);
// What the teacher asked of the class: `right` right answers at one drill
// and level. Each task set is a new id, so a session counts afresh.
struct ClassTask {
  std::uint64_t id = 0;
  std::string drill;  // the form, as forms/catalogue.h names the drill
  int level = 1;
  int right = 0;
  bool operator==(const ClassTask&) const = default;
};

// One 展開 the pupil saw judged.
struct Judged {
  std::int64_t unix_ms = 0;  // when, by the server's wall clock
  std::string drill;         // the form, as forms/catalogue.h names the drill
  int level = 1;
  int question = 0;            // 第N問 of that level
  int pa = 0, pb = 0, pc = 0;  // the problem pa x² + pb x + pc
  std::string answer;          // the answer row as the screen shows it, e.g. "(x＋3)(x－2)"
  drill::Verdict verdict;
  // The answer multiplied out (x², x, constant): what the verdict compares
  // with the problem; a coefficient beyond the drills' range is beyond any
  // problem's.
  std::array<std::int64_t, 3> expansion{};
  // Which coefficients of the expansion (x², x, constant) were not right.
  std::array<bool, 3> wrong{};
  // The id of the pattern of the drill's table a wrong answer fits; "" when right.
  std::string mistake;
  // The hint the page was given after this answer; "" when none.
  std::string hint;
  // The class's task the session had (0: none) and its right answers toward
  // it, this one counted.
  std::uint64_t task = 0;
  int task_done = 0;
};

// The problem a pupil has before it: a new one after 出題, another level or
// another drill.
struct Posed {
  std::string drill;  // the form, as forms/catalogue.h names the drill
  int level = 1;
  int question = 0;            // 第N問 of that level
  int pa = 0, pb = 0, pc = 0;  // the problem pa x² + pb x + pc
  bool operator==(const Posed&) const = default;
};

class PupilEvents {
 public:
  virtual ~PupilEvents() = default;
  virtual void joined(const Pupil& /*who*/, std::int64_t /*unix_ms*/) {}
  virtual void judged(const Pupil& /*who*/, const Judged& /*what*/) {}
  virtual void left(const Pupil& /*who*/, std::int64_t /*unix_ms*/) {}
  // The problem on the pupil's screen changed (told once per change).
  virtual void posed(const Pupil& /*who*/, const Posed& /*what*/) {}
  // The pupil gave a name (or another one); `who` has it.
  virtual void renamed(const Pupil& /*who*/, std::int64_t /*unix_ms*/) {}
  // Whether some of what it heard still waits to be kept (the records'
  // file is full, say): the teacher's page says so. Safe from any thread.
  virtual bool behind() const { return false; }
};

}  // namespace web
