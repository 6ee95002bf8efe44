// The check row under 検算 and the verdict, alike on every drill form.
#include "drill/check_row.h"

#include <utility>

#include "drill/drill_form.h"
#include "drill/number_text.h"
#include "drill/palette.h"
#include "runtime/text.h"
#include "texts/texts.h"

namespace drill {

namespace {

// Used only once in_range is known to hold, since a value out of range has no digits worth
// showing.
long long magnitude(const Coefficient& c) { return c.value < 0 ? -c.value : c.value; }

// Algebra leaves out a coefficient of one, so 1 is written as nothing and -1 as a bare －.
std::string x2_caption(const Coefficient& a) {
  if (!a.in_range) return kOutOfRange;
  if (a.value == 1) return "";
  if (a.value == -1) return "－";
  std::string t = signed_form(a.value);
  // signed_form puts a blank or a minus before the digits, so four characters are three digits:
  // 999 is written full width and 1000 half width.
  return t.size() <= 4 ? zenkaku(t) : t;
}

// The sign has a label of its own, so only the size is written here. The x coefficient passes true
// for `one_is_empty`; the constant passes false, because a constant of 1 must be seen.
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
std::string fitted(std::string caption) {
  // 900000000 is ten cells with its blank and fits the nine without it. 1600000000 still needs ten
  // and becomes the overflow mark. A leading minus is kept, since dropping it would change the
  // number.
  if (rt::text_width(caption) > kResultRoom && !caption.empty() && caption.front() == ' ')
    caption.erase(0, 1);
  return rt::text_width(caption) <= kResultRoom ? caption : kOutOfRange;
}

// Zero counts as positive, so an x term that cancels out reads ＋０.
const char* sign_caption(const Coefficient& c) { return c.value >= 0 ? "＋" : "－"; }

// A coefficient shown as the overflow mark is never right.
Mark mark(const std::string& caption, bool right) {
  // The mark is told from the caption alone, so it must be tested before `right`: a coefficient
  // can match and still be too long to show.
  if (caption == kOutOfRange) return Mark::Overflow;
  return right ? Mark::Right : Mark::Wrong;
}

}  // namespace

CheckCaptions check_captions(const Expansion& e) {
  return {fitted(x2_caption(e.a)), sign_caption(e.b), fitted(magnitude_caption(e.b, true)), sign_caption(e.c),
          fitted(magnitude_caption(e.c, false))};
}

Verdict judge(const Expansion& e, long long pa, long long pb, long long pc) {
  return judge(e, check_captions(e), pa, pb, pc);
}

Verdict judge(const Expansion& e, const CheckCaptions& shown, long long pa, long long pb, long long pc) {
  // The last value compares the whole expansion with the problem and is not put together from the
  // three marks.
  return {mark(shown.x2, e.a == pa), mark(shown.x, e.b == pb), mark(shown.constant, e.c == pc),
          e.equals(pa, pb, pc)};
}

// Keeps the captions of one expansion, as check and each repaint ask for the same ones. The
// reference points into the form and its text changes when another expansion is asked for.
const CheckCaptions& DrillForm::captions_of(const Expansion& e) const {
  if (!(captions_for_ == e)) {
    captions_ = check_captions(e);
    captions_for_ = e;
  }
  return captions_;
}

// Only the state is written here; the labels change when show_state next runs.
Verdict DrillForm::check(const Expansion& e) {
  state_.expansion = e;
  Verdict v = judge(e, captions_of(e), state_.pa, state_.pb, state_.pc);
  state_.verdict = v;
  state_.marks = {v.x2, v.x, v.constant};
  return v;
}

void DrillForm::look_check_row(StateLook& look, bool x2_shown) const {
  // Without an expansion the labels are hidden and their captions go back to those of an empty
  // row, so nothing of an earlier answer lingers.
  const bool shown = state_.expansion.has_value();
  look.show(Id::kekka1, shown && x2_shown);
  for (Id id : {Id::kekka2, Id::kekka3, Id::xxx, Id::xx, Id::tasi, Id::tase}) look.show(id, shown);
  for (Id id : {Id::kekka1, Id::kekka2, Id::kekka3}) look.enable(id, shown);
  static const CheckCaptions kEmpty{"", "＋", "", "＋", ""};
  const CheckCaptions& c = shown ? captions_of(*state_.expansion) : kEmpty;
  look.caption(Id::kekka1, c.x2).caption(Id::tasi, c.x_sign).caption(Id::kekka2, c.x);
  look.caption(Id::tase, c.constant_sign).caption(Id::kekka3, c.constant);
  const Id results[] = {Id::kekka1, Id::kekka2, Id::kekka3};
  for (int i = 0; i < 3; ++i)
    look.fore(results[i], state_.marks[i] ? colour_of(*state_.marks[i]) : palette::kNormal);
  // The title has its own flag because it may have to wait until the message box is closed.
  look.show(Id::na, state_.check_title);
}

namespace {

void play_fanfare(rt::Runtime& rt) {
  std::string scale = "CDEFGAB";
  rt.play("L16");
  for (int i = 0; i <= 2; ++i) {
    rt.play("MBO" + signed_form(i));
    rt.play("X" + rt.varptr(scale));
  }
}

}  // namespace

void DrillForm::wrong_tone() { rt().tone(220, 5); }

void DrillForm::message_then_title(const std::string& text) { open_box(text, AfterBox::TitleThenFocus); }

void DrillForm::open_box(const std::string& text, AfterBox after) {
  box_after_ = after;
  rt().msgbox(text, [this] {
    // The pending action is taken out before it is acted on, so it cannot be carried out twice.
    const AfterBox what = std::exchange(box_after_, AfterBox::None);
    if (what == AfterBox::TitleThenFocus) state_.check_title = true;
    rt().set_focus(ui(Id::syutudai));
    // The title was set after the click's own repaint, so this path has to repaint for itself. The
    // other path changed no state.
    if (what == AfterBox::TitleThenFocus) show_state();
  });
}

// A right answer moves the focus when its box closes, a wrong one at once. Apart from the delayed
// title, the repaint is left to the caller's click handler.
void DrillForm::announce(const Verdict& v, bool title_after_box) {
  if (v.right) {
    play_fanfare(rt());
    if (title_after_box) return message_then_title(texts::kRightAnswer);
    state_.check_title = true;
    open_box(texts::kRightAnswer, AfterBox::FocusSyutudai);
  } else {
    wrong_tone();
    state_.check_title = true;
    rt().set_focus(ui(Id::syutudai));
  }
}

}  // namespace drill
