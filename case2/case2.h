// The (x＋a)² drill, form case2: perfect squares k(mx＋a)² at three levels.
#pragma once

#include "drill/drill_form.h"

namespace case2 {

class Case2 : public drill::DrillForm {
 public:
  static const drill::Shape kShape;
  Case2(rt::Runtime& r, rt::Form& f, drill::StateWatcher* watcher);

 private:
  // Each draw repeats only its own number until it is admissible.
  std::int16_t draw_a();
  std::int16_t draw_m_level2(std::int16_t a);
  std::int16_t draw_k_level3();
  std::int16_t draw_m_level3(std::int16_t a);

  void load() override;
  void syutudai() override;
  void kenzan() override;
  void rules(drill::StateLook& look) const override;
};

}  // namespace case2
