// The mixed drill, form nii: general products, perfect squares and
// differences of squares drawn at random, at three levels, answered as two
// factors or as one squared factor.
#pragma once

#include "drill/drill_form.h"

namespace nii {

class Nii : public drill::DrillForm {
 public:
  static const drill::Shape kShape;
  Nii(rt::Runtime& r, rt::Form& f, drill::StateWatcher* watcher);

 private:
  struct Constants {
    std::int16_t a, b;
  };
  Constants draw_load_constants();
  Constants draw_syutudai_constants();
  std::int16_t draw_k_level2(const Constants& r);
  std::int16_t draw_m_level3();
  std::int16_t draw_k_level3(const Constants& r);
  void set_problem(std::int16_t m, std::int16_t k, const Constants& r);

  void load() override;
  void syutudai() override;
  void kenzan() override;
  void nijyou();
  void rules(drill::StateLook& look) const override;
};

}  // namespace nii
