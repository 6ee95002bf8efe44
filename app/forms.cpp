#include "app/forms.h"

#include "menu/kaisi.h"

namespace app {

void register_forms(rt::Runtime& rt) { menu::register_kaisi(rt); }

}  // namespace app
