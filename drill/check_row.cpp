// The check row under 検算 and the verdict, alike on every drill form.
#include <cstdlib>

#include "drill/drill_form.h"
#include "drill/number_text.h"
#include "runtime/text.h"

namespace drill {

namespace {

// Shown for a coefficient beyond the 32-bit range of the drills' arithmetic,
// or too long for its label.
constexpr const char* kOutOfRange = "桁あふれ";

long long magnitude(const Coefficient& c) { return c.value < 0 ? -c.value : c.value; }

std::string x2_caption(const Coefficient& a) {
  if (!a.in_range) return kOutOfRange;
  if (a.value == 1) return "";
  if (a.value == -1) return "－";
  std::string t = signed_form(a.value);
  return t.size() <= 4 ? zenkaku(t) : t;
}

std::string magnitude_caption(const Coefficient& c, bool one_is_empty) {
  if (!c.in_range) return kOutOfRange;
  long long m = magnitude(c);
  if (one_is_empty && m == 1) return "";
  return m <= 9999 ? numtext(m) : signed_form(m);
}

// The caption as the label can show it: a large number drops the blank
// before its digits when they need the room, and one that still does not
// fit is shown as the overflow mark, never cut into another number. Such a
// number is beyond any problem's coefficient, so it is always marked wrong.
std::string fitted(const rt::Control& label, std::string caption) {
  const int room = label.border != rt::Border::None ? label.width - 2 : label.width;
  if (rt::text_width(caption) > room && !caption.empty() && caption.front() == ' ') caption.erase(0, 1);
  return rt::text_width(caption) <= room ? caption : kOutOfRange;
}

Mark mark(bool right) { return right ? Mark::Right : Mark::Wrong; }

// A result label's mark from its caption: the overflow mark is never right.
Mark mark_of_caption(const rt::Control& label, bool right) {
  return label.caption == kOutOfRange ? Mark::Overflow : mark(right);
}

}  // namespace

void DrillForm::write_check_row(const Expansion& e, bool with_x2) {
  if (with_x2) ui.kekka1.visible = true;
  for (rt::Control* k : {&ui.kekka2, &ui.kekka3}) k->visible = true;
  for (rt::Control* k : {&ui.kekka1, &ui.kekka2, &ui.kekka3}) k->enabled = true;
  for (rt::Control* k : {&ui.xxx, &ui.xx, &ui.tasi, &ui.tase}) k->visible = true;
  ui.tasi.caption = e.b.value >= 0 ? "＋" : "－";
  ui.tase.caption = e.c.value >= 0 ? "＋" : "－";
  ui.kekka1.caption = fitted(ui.kekka1, x2_caption(e.a));
  ui.kekka2.caption = fitted(ui.kekka2, magnitude_caption(e.b, true));
  ui.kekka3.caption = fitted(ui.kekka3, magnitude_caption(e.c, false));
}

Verdict DrillForm::judge(const Expansion& e) const {
  return {mark_of_caption(ui.kekka1, e.a == pa), mark_of_caption(ui.kekka2, e.b == pb),
          mark_of_caption(ui.kekka3, e.c == pc), e.equals(pa, pb, pc)};
}

Verdict DrillForm::judge_captions(const Expansion& e) const {
  const std::string& k1 = ui.kekka1.caption;
  const std::string& k2 = ui.kekka2.caption;
  const std::string& k3 = ui.kekka3.caption;
  bool x2 = numval(k1) == pa || (pa == 1 && k1.empty()) || (pa == -1 && k1 == "－");
  long long s1 = ui.tasi.caption == "＋" ? 1 : -1;
  long long v = k2.empty() ? 1 : round_half_even(numval(k2));
  long long s0 = ui.tase.caption == "＋" ? 1 : -1;
  return {mark_of_caption(ui.kekka1, x2), mark_of_caption(ui.kekka2, s1 * v == pb),
          mark_of_caption(ui.kekka3, numval(k3) * s0 == pc), e.equals(pa, pb, pc)};
}

void DrillForm::colour_check_row(const Verdict& v) {
  ui.kekka1.fore = colour_of(v.x2);
  ui.kekka2.fore = colour_of(v.x);
  ui.kekka3.fore = colour_of(v.constant);
  verdict_ = v;
}

void DrillForm::play_fanfare() {
  std::string scale = "CDEFGAB";
  rt().play("L16");
  for (int i = 0; i <= 2; ++i) {
    rt().play("MBO" + signed_form(i));
    rt().play("X" + rt().varptr(scale));
  }
}

void DrillForm::wrong_tone() { rt().tone(220, 5); }

void DrillForm::announce(const Verdict& v) {
  ui.na.visible = true;
  if (v.right) {
    play_fanfare();
    rt().msgbox("正解です。", [this] { rt().set_focus(ui.syutudai); });
  } else {
    wrong_tone();
    rt().set_focus(ui.syutudai);
  }
}

}  // namespace drill
