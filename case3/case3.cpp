#include "case3/case3.h"

#include "case3/misconceptions.h"
#include "drill/number_text.h"

namespace case3 {

// Two levels; no x term in the problem or the factor-out row; both x
// coefficient boxes at every level; a new answer row starts as (x＋ )(x－ ).
const drill::Shape Case3::kShape{.name = "case3",
                                 .levels = 2,
                                 .x_term = false,
                                 .x_boxes_from_level2 = false,
                                 .second_sign_minus = true,
                                 .width = 80};

Case3::Case3(rt::Runtime& r, rt::Form& f, drill::StateWatcher* watcher) : DrillForm(r, f, kShape, watcher) {
  bind_level_buttons(LevelChange::KeepsCheckColours);
}

std::int16_t Case3::draw_r1() {
  // Rounded, not floored: -8 and 10 come up half as often, and 1 also stands in for 0.
  std::int16_t r1 = draw_constant();
  return r1 == 0 ? 1 : r1;
}

std::int16_t Case3::draw_k1_level1(std::int16_t r1) { return draw_coprime(8, 2, {2, 3, 5, 7}, {r1}); }

std::int16_t Case3::draw_g_level2() {
  return draw_until(6, -2, [](int g) { return g == 0 || g == 1 || g == -1; });
}

std::int16_t Case3::draw_k1_level2(std::int16_t r1) { return draw_coprime(3, 1, {2, 3}, {r1}); }

// Unlike the other drills, Load has no first-problem rule of its own: the
// counters start at 0 and 出題 counts the first problem.
void Case3::load() {
  state_.kind = drill::ProblemKind::DifferenceOfSquares;
  syutudai();
}

void Case3::syutudai() {
  clear_for_new_problem();
  seed_from_clock();
  std::int16_t r1 = draw_r1();
  auto r2 = static_cast<std::int16_t>(-r1);
  std::int16_t g = 1, k1;
  count_question();
  if (state_.level == 1) {
    k1 = draw_k1_level1(r1);
    state_.pa = static_cast<std::int16_t>(k1 * k1);
  } else {
    g = draw_g_level2();
    k1 = draw_k1_level2(r1);
    state_.pa = static_cast<std::int16_t>(k1 * k1 * g);
  }
  // pb is never set: a difference of squares has no x term.
  state_.pc = static_cast<std::int16_t>(r2 * r1 * g);
  state_.factors = {g, k1, r1, r2};
}

void Case3::kenzan() {
  AnswerRow a = read_answer_row();
  drill::Verdict v = check(a.expand());
  name_mistake(mistakes(), a);
  announce(v);
}

}  // namespace case3
