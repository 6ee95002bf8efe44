// What case2 shows of its state.
#include "case2/case2.h"
#include "drill/number_text.h"

namespace case2 {

namespace {

// Level 2 writes the x² coefficient in its signed form, level 3 as a leading coefficient.
std::string x2_coefficient(int level, long long pa) {
  if (level == 1) return "";
  return level == 2 ? drill::zenkaku(drill::signed_form(pa)) : drill::leading_coefficient_text(pa);
}

}  // namespace

void Case2::rules(drill::StateLook& look) const {
  look_counters(look);
  look_problem_row(look, x2_coefficient(state_.level, state_.pa));
  look_signs(look);
  look_levels(look);
  look_check_row(look, state_.level > 1);
}

}  // namespace case2
