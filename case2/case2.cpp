#include "case2/case2.h"

#include "drill/number_text.h"

namespace case2 {

Case2::Case2(rt::Runtime& r, rt::Form& f) : DrillForm(r, f) {
  on_click("up", [this] { up(); });
  on_click("up2", [this] { up2(); });
}

void register_case2(rt::Runtime& rt) { drill::DrillForm::register_form<Case2>(rt, case2_spec()); }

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
  level = 1;
  show_level();
  qnum1 = 1;
  qnum2 = qnum3 = 0;
  c("d", 0).enabled = false;
  c("d", 0).visible = false;
  sign1 = ksign1 = ksign2 = 1;
  seed_from_clock();
  std::int16_t a = draw_a();
  pa = 1;
  pb = static_cast<std::int16_t>(2 * a);
  pc = static_cast<std::int16_t>(a * a);
  c("aone").caption.clear();
  show_problem_row(false);
  show_question();
  rt().refresh();
}

void Case2::syutudai() {
  hide_check_row();
  clear_boxes();
  reset_signs();
  seed_from_clock();
  // The draws come in the order a, k, m.
  std::int16_t a = draw_a();
  std::int16_t k = 1, m = 1;
  count_question();
  if (level == 1) {
    pa = 1;
    c("aone").caption.clear();
  } else if (level == 2) {
    m = draw_m_level2(a);
    pa = static_cast<std::int16_t>(m * m);
    c("aone").caption = drill::zenkaku(drill::signed_form(pa));
  } else {
    k = draw_k_level3();
    m = draw_m_level3(a);
    pa = static_cast<std::int16_t>(k * m * m);
    c("aone").caption = drill::leading_coefficient_text(pa);
  }
  pb = static_cast<std::int16_t>(k * (a * m + m * a));
  pc = static_cast<std::int16_t>(k * a * a);
  show_problem_row(false);
  c("na").visible = false;
  rt().refresh();
}

void Case2::kenzan() {
  long long k = read_factor(ui.kake2);
  long long p = read_factor(*ui.d[0], true);
  long long q = read_constant(*ui.d[1], sign1);
  // k(px + q)² = k·p² x² + 2·k·p·q x + k·q²
  drill::Expansion e = drill::expand(k, p, q, p, q);
  write_check_row(e, level > 1);
  colour_check_row(judge_captions(e));
  announce(*last_verdict());
}

}  // namespace case2
