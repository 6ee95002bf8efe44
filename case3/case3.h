// The (x＋a)(x－a) drill, form case3: differences of two squares, at a
// plain level and a level with a common factor.
#pragma once

#include "drill/drill_form.h"

namespace case3 {

class Case3 : public drill::DrillForm {
 public:
  static const drill::Shape kShape;
  Case3(rt::Runtime& r, rt::Form& f, drill::StateWatcher* watcher);

 private:
  std::int16_t draw_r1();
  std::int16_t draw_k1_level1(std::int16_t r1);
  std::int16_t draw_g_level2();
  std::int16_t draw_k1_level2(std::int16_t r1);

  void load() override;
  void syutudai() override;
  void kenzan() override;
  void rules(drill::StateLook& look) const override;
};

}  // namespace case3
