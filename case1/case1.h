// The (x＋a)(x＋b) drill, form case1: trinomials that factorise into two
// first-degree factors, at three levels.
#pragma once

#include "drill/drill_form.h"

namespace case1 {

class Case1 : public drill::DrillForm {
 public:
  static const drill::Shape kShape;
  Case1(rt::Runtime& r, rt::Form& f, drill::StateWatcher* watcher);

 private:
  struct Constants {
    std::int16_t r1, r2;
  };
  // Load draws with the zero test of r2 after the equal-magnitude test, 出題 before it.
  Constants draw_constants(bool load_variant);
  std::int16_t draw_k1_level2(const Constants& r);
  std::int16_t draw_g_level3();
  std::int16_t draw_k1_level3(const Constants& r);
  void set_problem(std::int16_t g, std::int16_t k1, const Constants& r);

  void load() override;
  void syutudai() override;
  void kenzan() override;
  void rules(drill::StateLook& look) const override;
};

}  // namespace case1
