#include "nii/nii.h"

#include <cstdlib>

#include "drill/number_text.h"
#include "nii/misconceptions.h"
#include "texts/texts.h"

namespace nii {

// Two brackets or one squared, chosen by ２乗型/通常型; the problem's x label
// goes with a difference of squares.
const drill::Shape Nii::kShape{.name = "nii", .answer = drill::Answer::Either, .x_label_hides = true};

// A level change gives the check row its plain colours again.
Nii::Nii(rt::Runtime& r, rt::Form& f, drill::StateWatcher* watcher) : DrillForm(r, f, kShape, watcher) {
  on_click(drill::Id::NIJYOU, [this] { nijyou(); });
  bind_level_buttons(LevelChange::ResetsCheckColours);
}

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
  state_.pa = static_cast<std::int16_t>(m * k * k);
  state_.pb = static_cast<std::int16_t>(m * k * (r.a + r.b));
  state_.pc = static_cast<std::int16_t>(m * r.a * r.b);
  state_.sqprob = r.b == r.a ? 1 : 0;
  state_.factors = {m, k, r.a, r.b};
  state_.kind = r.b == r.a    ? drill::ProblemKind::Square
                : r.b == -r.a ? drill::ProblemKind::DifferenceOfSquares
                              : drill::ProblemKind::Product;
}

void Nii::load() {
  state_.qnum1 = 1;
  seed_from_clock();
  set_problem(1, 1, draw_load_constants());
}

// Every new problem is answered in the ordinary form first.
void Nii::syutudai() {
  state_.ansform = 1;
  state_.sqans = 0;
  state_.answer_form_captioned = true;
  clear_for_new_problem();
  seed_from_clock();
  Constants r = draw_syutudai_constants();
  std::int16_t m = 1, k = 1;
  if (state_.level == 2) {
    k = draw_k_level2(r);
  } else if (state_.level == 3) {
    m = draw_m_level3();
    k = draw_k_level3(r);
  }
  count_question();
  set_problem(m, k, r);
}

// The boxes keep their texts, the problem and the check row stay.
void Nii::nijyou() {
  state_.ansform = static_cast<std::int16_t>(-state_.ansform);
  state_.sqans = state_.ansform == -1 ? 1 : 0;
  state_.answer_form_captioned = true;
}

void Nii::kenzan() {
  AnswerRow a = read_answer_row();
  drill::Verdict v = check(a.expand());
  // A perfect square is to be answered in the squared form: right in every
  // coefficient as two factors, it is the wrong form.
  const bool wrong_form = state_.sqprob == 1 && state_.sqans == 0;
  v.right = v.every_mark_right() && !wrong_form;
  state_.verdict = v;
  name_mistake(mistakes(), a);
  if (v.every_mark_right() && wrong_form) {
    wrong_tone();
    message_then_title(texts::kWrongForm);
    return;
  }
  // 検算 comes once 正解です。 is dismissed.
  announce(v, true);
}

}  // namespace nii
