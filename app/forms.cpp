/*
 * Hands the run time to the menu and case1 to register forms.
 */
#include "app/forms.h"

#include "case1/case1.h"
#include "menu/kaisi.h"

namespace app {

void register_forms(rt::Runtime& rt) {
  menu::register_kaisi(rt);
  case1::register_case1(rt);
}

}  // namespace app
