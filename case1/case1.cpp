#include "case1/case1.h"

#include <cstdlib>

#include "drill/number_text.h"

namespace case1 {

Case1::Case1(rt::Runtime& r, rt::Form& f) : DrillForm(r, f) {
  on_click("up", [this] { up(); });
  on_click("up2", [this] { up2(); });
}

void register_case1(rt::Runtime& rt) { drill::DrillForm::register_form<Case1>(rt, case1_spec()); }

Case1::Constants Case1::draw_constants(bool load_variant) {
  Constants r;
  do {
    r.r1 = draw_constant();
    r.r2 = draw_constant();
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
  pa = static_cast<std::int16_t>(g * k1 * k1);
  pb = static_cast<std::int16_t>(g * (k1 * r.r2 + k1 * r.r1));
  pc = static_cast<std::int16_t>(g * r.r1 * r.r2);
}

void Case1::load() {
  level = 1;
  show_level();
  qnum1 = 1;
  qnum2 = qnum3 = 0;
  for (int i : {0, 2}) {
    c("d", i).enabled = false;
    c("d", i).visible = false;
  }
  sign1 = sign2 = ksign1 = ksign2 = 1;
  seed_from_clock();
  set_problem(1, 1, draw_constants(true));
  c("aone").caption.clear();
  show_problem_row();
  show_question();
  rt().refresh();
}

void Case1::syutudai() {
  hide_check_row();
  clear_boxes();
  reset_signs();
  seed_from_clock();
  Constants r = draw_constants(false);
  count_question();
  std::int16_t g = 1, k1 = 1;
  if (level == 2) {
    k1 = draw_k1_level2(r);
  } else if (level == 3) {
    g = draw_g_level3();
    k1 = draw_k1_level3(r);
  }
  set_problem(g, k1, r);
  c("aone").caption = level == 1 ? "" : drill::leading_coefficient_text(pa);
  show_problem_row();
  c("na").visible = false;
  rt().refresh();
}

void Case1::kenzan() {
  drill::Expansion e = read_answer_row().expand();
  write_check_row(e, level >= 2);
  colour_check_row(judge(e));
  announce(*last_verdict());
}

}  // namespace case1
