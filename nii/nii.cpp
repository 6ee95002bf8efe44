#include "nii/nii.h"

#include <cstdlib>

#include "drill/number_text.h"

namespace nii {

Nii::Nii(rt::Runtime& r, rt::Form& f) : DrillForm(r, f) {
  on_click("NIJYOU", [this] { nijyou(); });
  on_click("up", [this] { up(); });
  on_click("up2", [this] { up2(); });
}

void register_nii(rt::Runtime& rt) { drill::DrillForm::register_form<Nii>(rt, nii_spec()); }

// The first problem of a visit is always an ordinary product with an x term:
// both constants non-zero and of different size.
Nii::Constants Nii::draw_load_constants() {
  Constants r;
  do {
    r.a = draw_constant();
    r.b = draw_constant();
    if (std::abs(r.a) == std::abs(r.b)) ++r.b;
    if (r.b == 0) r.b += 2;
    if (r.a == 0) ++r.a;
  } while (std::abs(r.a) == std::abs(r.b));
  return r;
}

// Any two non-zero constants; then the kind selector t forces a perfect
// square (t = 1) or a difference of squares (t = 2) one time in seven each.
Nii::Constants Nii::draw_syutudai_constants() {
  Constants r;
  r.a = draw_constant();
  r.b = draw_constant();
  if (r.b == 0) r.b += 2;
  if (r.a == 0) ++r.a;
  std::int16_t t = static_cast<std::int16_t>(drill::int_floor(7 * draw()));
  if (t == 1) r.b = r.a;
  if (t == 2) r.b = static_cast<std::int16_t>(-r.a);
  return r;
}

// 2 to 8, sharing none of 2, 3, 5, 7 with a or b, so no common factor can be
// taken out of a bracket.
std::int16_t Nii::draw_k_level2(const Constants& r) { return draw_coprime(7, 2, {2, 3, 5, 7}, {r.a, r.b}); }

// -2, -1, 2 or 3.
std::int16_t Nii::draw_m_level3() {
  return draw_until(6, -2, [](int m) { return m == 0 || m == 1; });
}

// 1 to 3; 1 always passes.
std::int16_t Nii::draw_k_level3(const Constants& r) { return draw_coprime(3, 1, {2, 3}, {r.a, r.b}); }

void Nii::set_problem(std::int16_t m, std::int16_t k, const Constants& r) {
  pa = static_cast<std::int16_t>(m * k * k);
  pb = static_cast<std::int16_t>(m * k * (r.a + r.b));
  pc = static_cast<std::int16_t>(m * r.a * r.b);
}

void Nii::show_problem() {
  show_problem_row();
  // A difference of squares has no x term: neither in the problem nor in
  // the factor-out row.
  if (pb == 0) {
    c("b1").caption.clear();
    c("wa").caption.clear();
    for (const char* name : {"kkkk", "kigou1", "a3", "x"}) c(name).visible = false;
  }
}

void Nii::load() {
  sqans = 0;
  ansform = 1;
  sqprob = 0;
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
  set_problem(1, 1, draw_load_constants());
  c("aone").caption.clear();
  show_problem();
  show_question();
  rt().refresh();
}

void Nii::syutudai() {
  sqans = 0;
  sqprob = 0;
  ansform = 1;
  show_ordinary_form();
  hide_check_row();
  clear_boxes();
  c("kkkk").visible = true;
  reset_signs();
  seed_from_clock();
  Constants r = draw_syutudai_constants();
  std::int16_t m = 1, k = 1;
  if (level == 2) {
    k = draw_k_level2(r);
  } else if (level == 3) {
    for (const char* name : {"kigou1", "a3", "x"}) c(name).visible = true;
    m = draw_m_level3();
    k = draw_k_level3(r);
  }
  count_question();
  set_problem(m, k, r);
  if (level == 1) c("aone").caption.clear();
  if (level == 2) c("aone").caption = drill::zenkaku(drill::signed_form(pa));
  if (level == 3) c("aone").caption = drill::leading_coefficient_text(pa);
  if (r.b == r.a) sqprob = 1;
  show_problem();
  c("na").visible = false;
  rt().refresh();
}

void Nii::kenzan() {
  AnswerRow a = read_answer_row();
  // The squared form has one bracket: the hidden second one is not read.
  if (ansform == -1) {
    a.p2 = a.p0;
    a.p3 = a.p1;
  }
  drill::Expansion e = a.expand();
  write_check_row(e, level > 1);
  drill::Verdict v = judge_captions(e);
  // Here the answer is right when every coefficient is, as its caption reads,
  // and a perfect square is answered in the squared form.
  const bool wrong_form = sqprob == 1 && sqans == 0;
  v.right = v.every_mark_right() && !wrong_form;
  colour_check_row(v);
  if (v.every_mark_right() && wrong_form) {
    // Right, but a perfect square is to be answered in the squared form.
    wrong_tone();
    rt().msgbox("型が違います", [this] {
      ui.na.visible = true;
      rt().set_focus(ui.syutudai);
    });
    return;
  }
  announce(v);
}

}  // namespace nii
