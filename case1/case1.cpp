/*
 * Makes the problems g(k1·x＋r1)(k1·x＋r2) and takes in the answers typed for them. load and
 * syutudai draw the numbers and pass them to set_problem, which multiplies them out into state_
 * and keeps the factors beside the coefficients. kenzan then expands the typed row, has it checked
 * and looks for a known mistake before it announces the verdict.
 */
#include "case1/case1.h"

#include <cstdlib>

#include "case1/misconceptions.h"

namespace case1 {

// Two brackets, each with its x coefficient from level 2 on.
const drill::Shape Case1::kShape{.name = "case1", .wide_buttons = true};

Case1::Case1(rt::Runtime& r, rt::Form& f, drill::StateWatcher* watcher) : DrillForm(r, f, kShape, watcher) {
  bind_level_buttons(LevelChange::KeepsCheckColours);
}

Case1::Constants Case1::draw_constants(bool load_variant) {
  Constants r;
  do {
    r.r1 = draw_constant();
    r.r2 = draw_constant();
    // The order decides what is redrawn. From (2, 0) Load gets (2, 2) and loops, while 出題 gets (2,
    // 3). From (1, -1) Load gets (1, 2), while 出題 gets (1, 0) and loops.
    if (load_variant) {
      if (std::abs(r.r1) == std::abs(r.r2)) ++r.r2;
      if (r.r2 == 0) r.r2 += 2;
    } else {
      if (r.r2 == 0) r.r2 += 2;
      if (std::abs(r.r1) == std::abs(r.r2)) ++r.r2;
    }
    if (r.r1 == 0) ++r.r1;
  } while (r.r1 == 0 || r.r2 == 0 || std::abs(r.r1) == std::abs(r.r2));
  return r;
}

std::int16_t Case1::draw_k1_level2(const Constants& r) {
  return draw_coprime(7, 2, {2, 3, 5, 7}, {r.r1, r.r2});
}

std::int16_t Case1::draw_g_level3() {
  return draw_until(6, -2, [](int g) { return g == 0 || g == 1; });
}

std::int16_t Case1::draw_k1_level3(const Constants& r) { return draw_coprime(3, 1, {2, 3}, {r.r1, r.r2}); }

void Case1::set_problem(std::int16_t g, std::int16_t k1, const Constants& r) {
  // Both brackets share k1: g = 2, k1 = 1 and constants 2 and 3 give 2, 10, 12.
  state_.pa = static_cast<std::int16_t>(g * k1 * k1);
  state_.pb = static_cast<std::int16_t>(g * (k1 * r.r2 + k1 * r.r1));
  state_.pc = static_cast<std::int16_t>(g * r.r1 * r.r2);
  state_.factors = {g, k1, r.r1, r.r2};
}

void Case1::load() {
  state_.qnum1 = 1;
  seed_from_clock();
  set_problem(1, 1, draw_constants(true));
}

void Case1::syutudai() {
  clear_for_new_problem();
  seed_from_clock();
  Constants r = draw_constants(false);
  count_question();
  std::int16_t g = 1, k1 = 1;
  if (state_.level == 2) {
    k1 = draw_k1_level2(r);
  } else if (state_.level == 3) {
    g = draw_g_level3();
    k1 = draw_k1_level3(r);
  }
  set_problem(g, k1, r);
}

void Case1::kenzan() {
  AnswerRow a = read_answer_row();
  drill::Verdict v = check(a.expand());
  name_mistake(mistakes(), a);
  announce(v);
}

}  // namespace case1
