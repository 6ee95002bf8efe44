// What case1 shows of its state.
#include "case1/case1.h"

namespace case1 {

void Case1::rules(drill::StateLook& look) const {
  look_counters(look);
  // The x² coefficient from level 2 on.
  look_problem_row(look, state_.level == 1 ? "" : drill::leading_coefficient_text(state_.pa));
  look_signs(look);
  look_levels(look);
  look_check_row(look, state_.level >= 2);
}

}  // namespace case1
