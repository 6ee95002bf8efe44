// What nii shows of its state: the levels' boxes and rows, and the answer
// form: two factors, or one squared factor with ² for the second bracket.
#include "drill/number_text.h"
#include "nii/nii.h"

namespace nii {

namespace {

using drill::Id;

// Level 2 writes the x² coefficient in its signed form, level 3 as a leading coefficient.
std::string x2_coefficient(int level, long long pa) {
  if (level == 1) return "";
  return level == 2 ? drill::zenkaku(drill::signed_form(pa)) : drill::leading_coefficient_text(pa);
}

// ２乗型/通常型 names the form a press switches to; until the first press or
// 出題 it reads as the screen starts it, with a blank before it.
const char* answer_form_caption(const drill::DrillState& s) {
  if (s.ansform == -1) return "通常型(&P)";
  return s.answer_form_captioned ? "２乗型(&P)" : " ２乗型(&P)";
}

}  // namespace

void Nii::rules(drill::StateLook& look) const {
  const drill::DrillState& s = state_;
  look_counters(look);
  look_problem_row(look, x2_coefficient(s.level, s.pa));
  // A difference of squares has no x term: neither in the problem nor in
  // the factor-out row.
  const bool x_term = s.pb != 0;
  if (!x_term) look.caption(Id::b1, "").caption(Id::wa, "");
  look.show(Id::kkkk, x_term);
  look_signs(look);
  look_levels(look, x_term);

  const bool two_factors = s.ansform == 1;
  look.show(Id::d2, s.level >= 2 && two_factors).enable(Id::d2, s.level >= 2);
  for (Id id : {Id::FR, Id::XXXX, Id::BK, Id::d3}) look.show(id, two_factors);
  look.offer(Id::FUGOU2, two_factors);
  look.show(Id::TWO, !two_factors);
  look.caption(Id::NIJYOU, answer_form_caption(s));

  look_check_row(look, s.level > 1);
}

}  // namespace nii
