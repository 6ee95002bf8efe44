/*
 * Registers the glyphs, the start menu and the four drill forms with a run time, handing the same
 * optional watcher to each drill but not to the menu.
 */
#include "forms/registry.h"

#include "case1/case1.h"
#include "case2/case2.h"
#include "case3/case3.h"
#include "drill/glyphs.h"
#include "menu/kaisi.h"
#include "nii/nii.h"

namespace forms {

void register_forms(rt::Runtime& rt, drill::StateWatcher* watcher) {
  drill::register_glyphs();  // the menu's captions use them too
  menu::register_kaisi(rt);
  drill::DrillForm::register_form<case1::Case1>(rt, watcher);
  drill::DrillForm::register_form<case2::Case2>(rt, watcher);
  drill::DrillForm::register_form<case3::Case3>(rt, watcher);
  drill::DrillForm::register_form<nii::Nii>(rt, watcher);
}

}  // namespace forms
