#include "menu/kaisi.h"

#include <stdexcept>

namespace menu {

namespace {

constexpr int kMenuColour = 3;  // cyan: the frame and the title

// The buttons stand in one column, spread evenly from the first row to that
// of 終了, a half row rounded up the screen.
constexpr int kFirstRow = 2, kEndRow = 19, kLeft = 24, kHeight = 3, kWidth = 28;

int row_of(int i, int gaps) {
  const int span = kEndRow - kFirstRow;
  return kFirstRow + (2 * span * i + gaps - 1) / (2 * gaps);
}

class Kaisi : public rt::FormModule {
 public:
  Kaisi(rt::Runtime& r, rt::Form& f, const std::vector<DrillButton>& drills) : FormModule(r, f) {
    for (const DrillButton& d : drills) on_click(d.button, [this, form = d.form] { open(form); });
    on_click_end("OWARI");
  }

 private:
  // The menu keeps its state while hidden; a drill not yet built does nothing.
  void open(const std::string& drill) {
    // Must come before hide: otherwise a missing drill would leave the menu hidden with nothing
    // shown in its place.
    if (!rt().has_form(drill)) return;
    rt().hide("Kaisi");
    rt().show(drill);
  }
};

}  // namespace

rt::FormSpec kaisi_screen(std::span<const DrillButton> drills) {
  const int gaps = static_cast<int>(drills.size());
  if (gaps == 0 || (kEndRow - kFirstRow) / gaps < kHeight)
    throw std::length_error("the start menu has no room for " + std::to_string(drills.size()) + " drills");
  rt::FormSpec spec{.name = "Kaisi",
                    .caption = "ソルニカ",
                    .fore = kMenuColour,
                    .frame = rt::Frame::Double,
                    .controls = {}};
  int i = 0;
  for (const DrillButton& d : drills) {
    spec.controls.push_back(rt::button(d.button, row_of(i, gaps), kLeft, kHeight, kWidth, d.caption).tab(i));
    ++i;
  }
  spec.controls.push_back(
      rt::button("OWARI", kEndRow, kLeft, kHeight, kWidth, "         終   了       (&X)").tab(i));
  return spec;
}

void register_kaisi(rt::Runtime& rt, rt::Runtime::SpecSource screen, std::vector<DrillButton> drills) {
  rt.register_form("Kaisi", screen, [drills = std::move(drills)](rt::Runtime& r, rt::Form& f) {
    return std::make_unique<Kaisi>(r, f, drills);
  });
}

}  // namespace menu
