#include "tests/one_level_drill/single.h"

namespace single {

// One squared bracket; one level, so no level button and no factor-out row.
const drill::Shape Single::kShape{.name = "single", .levels = 1, .answer = drill::Answer::Square};

// One level: no level buttons to bind.
Single::Single(rt::Runtime& r, rt::Form& f, drill::StateWatcher* watcher)
    : DrillForm(r, f, kShape, watcher) {}

void Single::draw_problem() {
  const std::int16_t a = draw_until(9, 1, [](int) { return false; });
  state_.kind = drill::ProblemKind::Square;
  state_.pa = 1;
  state_.pb = static_cast<std::int16_t>(-2 * a);
  state_.pc = static_cast<std::int16_t>(a * a);
}

void Single::load() {
  state_.qnum1 = 1;
  seed_from_clock();
  draw_problem();
}

void Single::syutudai() {
  clear_for_new_problem();
  seed_from_clock();
  count_question();
  draw_problem();
}

void Single::kenzan() { announce(check(read_answer_row().expand())); }

void Single::rules(drill::StateLook& look) const {
  look_counters(look);
  look_problem_row(look, "");
  look_signs(look);
  look_levels(look);
  look_check_row(look, false);
}

}  // namespace single
