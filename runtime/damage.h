// What an event changed on screen: the look of every control as it was last
// drawn, compared with the controls now, gives the cells to draw again.
// Drawing only those, instead of the whole form, is most of the cost of a
// key saved.
#pragma once

#include <string>
#include <vector>

#include "runtime/form.h"
#include "runtime/screen.h"

namespace rt {

class Damage {
 public:
  // Adds to `clip` the cells of every control whose look changed since
  // remember(); false when the whole screen is to be drawn (another form,
  // its caption, a message box, or nothing remembered).
  bool changes(Form* form, bool modal, Clip& clip);
  // Notes how `form` looks as just drawn: after changes() said true for it,
  // only the controls it found changed are noted again.
  void remember(Form* form, bool modal);

 private:
  // What drawing a control depends on.
  struct Drawn {
    ControlProperties properties;
    std::string text;
    bool focused;
    std::size_t cursor;
  };
  static bool same(const Drawn& drawn, const Control& c, bool focused);
  static void note(Drawn& drawn, const Control& c, bool focused);
  static void add_cells(Clip& clip, const Drawn& drawn, const Control& c, bool focused, int top, int left);

  bool valid_ = false;
  bool modal_ = false;
  const Form* form_ = nullptr;
  const FormSpec* spec_ = nullptr;
  std::string caption_;
  std::vector<Drawn> drawn_;
  // The controls that changes() last found changed, while its answer holds.
  std::vector<std::size_t> changed_;
  bool checked_ = false;
};

}  // namespace rt
