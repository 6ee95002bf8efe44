#include "case2/case2.h"

#include "case2/misconceptions.h"
#include "drill/number_text.h"

namespace case2 {

// One squared bracket, its x coefficient from level 2 on.
const drill::Shape Case2::kShape{.name = "case2", .answer = drill::Answer::Square};

// A level change gives the check row its plain colours again.
Case2::Case2(rt::Runtime& r, rt::Form& f, drill::StateWatcher* watcher) : DrillForm(r, f, kShape, watcher) {
  bind_level_buttons(LevelChange::ResetsCheckColours);
}

// a = INT(18r) - 8: the floor, so each of -8..9 but 0 is equally likely.
std::int16_t Case2::draw_a() {
  std::int16_t a;
  do a = static_cast<std::int16_t>(drill::int_floor(18 * draw()) - 8);
  while (a == 0);
  return a;
}

std::int16_t Case2::draw_m_level2(std::int16_t a) { return draw_coprime(7, 2, {2, 3, 5, 7}, {a}); }

std::int16_t Case2::draw_k_level3() {
  return draw_until(6, -2, [](int k) { return k == 0 || k == 1; });
}

std::int16_t Case2::draw_m_level3(std::int16_t a) { return draw_coprime(3, 1, {2, 3}, {a}); }

void Case2::load() {
  state_.qnum1 = 1;
  state_.kind = drill::ProblemKind::Square;
  seed_from_clock();
  std::int16_t a = draw_a();
  state_.pa = 1;
  state_.pb = static_cast<std::int16_t>(2 * a);
  state_.pc = static_cast<std::int16_t>(a * a);
  state_.factors = {1, 1, a, a};
}

void Case2::syutudai() {
  clear_for_new_problem();
  seed_from_clock();
  // The draws come in the order a, k, m.
  std::int16_t a = draw_a();
  std::int16_t k = 1, m = 1;
  count_question();
  if (state_.level == 2) {
    m = draw_m_level2(a);
  } else if (state_.level == 3) {
    k = draw_k_level3();
    m = draw_m_level3(a);
  }
  state_.pa = static_cast<std::int16_t>(k * m * m);
  state_.pb = static_cast<std::int16_t>(k * (a * m + m * a));
  state_.pc = static_cast<std::int16_t>(k * a * a);
  state_.factors = {k, m, a, a};
}

// k(px + q)² = k·p² x² + 2·k·p·q x + k·q²
void Case2::kenzan() {
  AnswerRow a = read_answer_row();
  drill::Verdict v = check(a.expand());
  name_mistake(mistakes(), a);
  announce(v);
}

}  // namespace case2
