// The mixed drill, form nii: general products, perfect squares and
// differences of squares drawn at random, at three levels, answered as two
// factors or as one squared factor.
#pragma once

#include "drill/drill_form.h"

namespace nii {

const rt::FormSpec& nii_spec();
void register_nii(rt::Runtime& rt);

class Nii : public drill::DrillForm {
 public:
  Nii(rt::Runtime& r, rt::Form& f);
  drill::Layout layout() const override;

  // Answer form: ansform +1 with two factors, -1 with one squared factor;
  // sqans is 1 exactly when ansform is -1.
  std::int16_t ansform = 1, sqans = 0;
  // 1 while the problem is a perfect square (both factors equal).
  std::int16_t sqprob = 0;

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
  void show_problem();

  void load() override;
  void syutudai() override;
  void kenzan() override;
  void nijyou();
  void up();
  void up2();
  void show_ordinary_form();
  void show_squared_form();
  void show_x_boxes();
  void enter_higher_level(std::int16_t new_level);
  void clear_for_level_change();
};

}  // namespace nii
