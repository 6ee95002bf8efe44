#include "case3/case3.h"

#include "drill/number_text.h"

namespace case3 {

Case3::Case3(rt::Runtime& r, rt::Form& f) : DrillForm(r, f) {
  on_click("up2", [this] { up2(); });
}

void register_case3(rt::Runtime& rt) { drill::DrillForm::register_form<Case3>(rt, case3_spec()); }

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
  level = 1;
  show_level();
  qnum1 = 0;
  qnum2 = 0;
  syutudai();
}

void Case3::syutudai() {
  hide_check_row();
  std::int16_t g = 1;
  clear_boxes();
  // A new answer row starts as (x＋ )(x－ ).
  set_sign(*ui.fugou1, 1);
  set_sign(*ui.fugou2, -1);
  set_sign(*ui.kigou2, -1);
  seed_from_clock();
  std::int16_t r1 = draw_r1();
  auto r2 = static_cast<std::int16_t>(-r1);
  std::int16_t k1;
  count_question();
  if (level == 1) {
    k1 = draw_k1_level1(r1);
    pa = static_cast<std::int16_t>(k1 * k1);
  } else {
    g = draw_g_level2();
    k1 = draw_k1_level2(r1);
    pa = static_cast<std::int16_t>(k1 * k1 * g);
  }
  c("aone").caption = drill::zenkaku(drill::signed_form(pa));
  // pb is never set: a difference of squares has no x term.
  pc = static_cast<std::int16_t>(r2 * r1 * g);
  show_problem_row();
  c("na").visible = false;
  rt().refresh();
}

void Case3::kenzan() {
  drill::Expansion e = read_answer_row().expand();
  write_check_row(e, true);  // kekka1 at every level of this drill
  colour_check_row(judge_captions(e));
  announce(*last_verdict());
}

}  // namespace case3
