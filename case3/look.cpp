// What case3 shows of its state.
#include "case3/case3.h"
#include "drill/number_text.h"

namespace case3 {

// The x² coefficient at both levels, in its signed form; the check row's too.
void Case3::rules(drill::StateLook& look) const {
  look_counters(look);
  look_problem_row(look, drill::zenkaku(drill::signed_form(state_.pa)));
  look_signs(look);
  look_levels(look);
  look_check_row(look, true);
}

}  // namespace case3
