#include "session/plain_text.h"
#include "session/pupil_events.h"

namespace web {

std::string pupil_identity(const Pupil& who) {
  if (who.listed != 0) return "pupil:" + std::to_string(who.listed);
  // Names that look the same are one pupil's, as --report counts them.
  return "name:" + who.class_code + "\n" + name_as_shown(who.name);
}

}  // namespace web
