// The check row under 検算 and the verdict, alike on every drill form.
#include <cstdlib>

#include "drill/drill_form.h"
#include "drill/number_text.h"
#include "runtime/text.h"

namespace drill {

namespace {

constexpr int kGreen = 2;
constexpr int kLightRed = 12;
// Shown for a coefficient beyond the 32-bit range of the drills' arithmetic.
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
  const int room = label.border != 0 ? label.width - 2 : label.width;
  if (rt::text_width(caption) > room && !caption.empty() && caption.front() == ' ') caption.erase(0, 1);
  return rt::text_width(caption) <= room ? caption : kOutOfRange;
}

// Whether a result label shows a number (not the overflow mark).
bool shows_number(const rt::Control& label) { return label.caption != kOutOfRange; }

}  // namespace

void DrillForm::write_check_row(const Expansion& e, bool with_x2) {
  if (with_x2) c("kekka1").visible = true;
  for (const char* name : {"kekka2", "kekka3"}) c(name).visible = true;
  for (const char* name : {"kekka1", "kekka2", "kekka3"}) c(name).enabled = true;
  for (const char* name : {"xxx", "xx", "tasi", "tase"}) c(name).visible = true;
  c("tasi").caption = e.b.value >= 0 ? "＋" : "－";
  c("tase").caption = e.c.value >= 0 ? "＋" : "－";
  c("kekka1").caption = fitted(c("kekka1"), x2_caption(e.a));
  c("kekka2").caption = fitted(c("kekka2"), magnitude_caption(e.b, true));
  c("kekka3").caption = fitted(c("kekka3"), magnitude_caption(e.c, false));
}

void DrillForm::colour_check_row(const Expansion& e) {
  c("kekka1").fore = e.a == pa ? kGreen : kLightRed;
  c("kekka2").fore = e.b == pb ? kGreen : kLightRed;
  c("kekka3").fore = e.c == pc ? kGreen : kLightRed;
}

void DrillForm::colour_check_row_from_captions() {
  const std::string& k1 = c("kekka1").caption;
  const std::string& k2 = c("kekka2").caption;
  const std::string& k3 = c("kekka3").caption;
  bool x2 = numval(k1) == pa || (pa == 1 && k1.empty()) || (pa == -1 && k1 == "－");
  long long s1 = c("tasi").caption == "＋" ? 1 : -1;
  long long v = k2.empty() ? 1 : round_half_even(numval(k2));
  long long s0 = c("tase").caption == "＋" ? 1 : -1;
  c("kekka1").fore = shows_number(c("kekka1")) && x2 ? kGreen : kLightRed;
  c("kekka2").fore = shows_number(c("kekka2")) && s1 * v == pb ? kGreen : kLightRed;
  c("kekka3").fore = shows_number(c("kekka3")) && numval(k3) * s0 == pc ? kGreen : kLightRed;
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

void DrillForm::verdict(bool right) {
  c("na").visible = true;
  if (right) {
    play_fanfare();
    rt().msgbox("正解です。");
  } else {
    wrong_tone();
  }
  rt().set_focus(c("syutudai"));
}

}  // namespace drill
