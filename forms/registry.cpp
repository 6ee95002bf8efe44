#include "forms/registry.h"

#include "case1/case1.h"
#include "case2/case2.h"
#include "case3/case3.h"
#include "menu/kaisi.h"
#include "nii/nii.h"

namespace forms {

void register_forms(rt::Runtime& rt, drill::StateWatcher* watcher) {
  menu::register_kaisi(rt);
  case1::register_case1(rt, watcher);
  case2::register_case2(rt, watcher);
  case3::register_case3(rt, watcher);
  nii::register_nii(rt, watcher);
}

}  // namespace forms
