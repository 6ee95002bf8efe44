#include "drill/drill_form.h"

#include <cstdlib>

#include "drill/number_text.h"
#include "runtime/text.h"

namespace drill {

namespace {

constexpr const char* kPlus = "＋";
constexpr const char* kMinus = "－";

}  // namespace

std::string question_text(int count) {
  return "第" + (count < 1000 ? numtext(count) : std::to_string(count)) + "問";
}

std::string leading_coefficient_text(long long pa) { return pa == -1 ? kMinus : zenkaku(signed_form(pa)); }

Layout& Layout::show(std::span<const ControlRef> refs, bool shown_now) {
  (shown_now ? shown : hidden).insert((shown_now ? shown : hidden).end(), refs.begin(), refs.end());
  return *this;
}

// The handlers call the form's own steps only once it is built.
DrillForm::DrillForm(rt::Runtime& r, rt::Form& f) : FormModule(r, f) {
  on_load([this] { load(); });
  on_click("syutudai", [this] { syutudai(); });
  on_click("kenzan", [this] { kenzan(); });
  bind_navigation();
  bind_entry_boxes_and_signs();
}

void DrillForm::show_controls(std::span<const ControlRef> refs, bool shown, bool with_enabled) {
  for (const ControlRef& r : refs) {
    c(r).visible = shown;
    if (with_enabled) c(r).enabled = shown;
  }
}

std::int16_t& DrillForm::sign_of(std::string_view button) {
  if (button == "FUGOU1") return sign1;
  if (button == "FUGOU2") return sign2;
  if (button == "kigou1") return ksign1;
  return ksign2;
}

std::int16_t DrillForm::question_count() const { return level == 1 ? qnum1 : level == 2 ? qnum2 : qnum3; }

void DrillForm::bind_entry_boxes_and_signs() {
  for (const char* name : {"kake", "a2", "a3", "a4", "kake2"}) {
    if (!form().find(name)) continue;
    std::string box = name;
    BoxRule rule = box_rule(box);
    auto normalise = [this, box, rule] { c(box).text = normalize_a(c(box).text, rule); };
    on(box, rt::Event::GotFocus, [this, box](rt::EventArgs&) {
      c(box).text.clear();
      c(box).fore = 6;
    });
    on(box, rt::Event::KeyPress, [normalise](rt::EventArgs& a) {
      if (a.key_ascii == 13) normalise();
    });
    on(box, rt::Event::LostFocus, [this, box, normalise](rt::EventArgs&) {
      normalise();
      c(box).fore = 7;
    });
  }
  if (form().find("d", 0)) {
    auto normalise = [this](int i) { c("d", i).text = normalize_d(c("d", i).text, i); };
    on("d", rt::Event::GotFocus, [this](rt::EventArgs& a) {
      c("d", a.index).text.clear();
      c("d", a.index).fore = 6;
    });
    on("d", rt::Event::KeyPress, [normalise](rt::EventArgs& a) {
      if (a.key_ascii == 13) normalise(a.index);
    });
    on("d", rt::Event::LostFocus, [this, normalise](rt::EventArgs& a) {
      normalise(a.index);
      c("d", a.index).fore = 7;
    });
  }
  for (const char* name : {"FUGOU1", "FUGOU2", "kigou1", "kigou2"}) {
    if (!form().find(name)) continue;
    std::string button = name;
    on_click(button, [this, button] { set_sign(button, static_cast<std::int16_t>(-sign_of(button))); });
  }
}

void DrillForm::set_sign(std::string_view button, std::int16_t value) {
  sign_of(button) = value;
  c(button).caption = value == 1 ? kPlus : kMinus;
}

void DrillForm::show_level() { c("dan").caption = "レベル" + numtext(level); }

void DrillForm::show_question() { c("mon").caption = question_text(question_count()); }

void DrillForm::count_question() {
  std::int16_t& counter = level == 1 ? qnum1 : level == 2 ? qnum2 : qnum3;
  if (counter < kMaxQuestion) ++counter;
  show_question();
}

void DrillForm::seed_from_clock() {
  std::u32string t = rt::utf8_decode(rt().time_text());
  std::u32string seconds = t.size() >= 2 ? t.substr(t.size() - 2) : t;
  rt().randomize(numval(rt::utf8_encode(seconds)));
}

void DrillForm::show_problem_row(bool blank_unit_x) {
  if (form().find("b1")) {
    c("b1").caption = numtext(std::abs(pb));
    c("wa").caption = pb < 0 ? kMinus : kPlus;
    if (blank_unit_x && numval(c("b1").caption) == 1) c("b1").caption.clear();
  }
  c("c1").caption = numtext(std::abs(pc));
  c("seki").caption = pc < 0 ? kMinus : kPlus;
}

void DrillForm::clear_boxes() {
  for (rt::Control& ctl : form().controls)
    if (ctl.kind == rt::ControlKind::TextBox) ctl.text.clear();
}

void DrillForm::hide_check_row() {
  for (const char* name : {"kekka1", "kekka2", "kekka3"}) {
    c(name).visible = false;
    c(name).enabled = false;
    c(name).caption.clear();
  }
  for (const char* name : {"xxx", "xx", "tasi", "tase", "na"}) c(name).visible = false;
}

void DrillForm::clear_check_captions(bool all_colours) {
  for (const char* name : {"kekka1", "kekka2", "kekka3"}) c(name).caption.clear();
  if (all_colours) c("kekka1").fore = 7;
  c("kekka2").fore = 7;
  c("kekka3").fore = 7;
}

DrillForm::AnswerRow DrillForm::read_answer_row() {
  return {read_factor("kake2"), read_factor("d", 0, true), read_constant("d", 1, sign1),
          read_factor("d", 2, true), read_constant("d", 3, sign2)};
}

long long DrillForm::read_factor(std::string_view box, int index, bool dash_is_minus_one) {
  const std::string& t = c(box, index).text;
  if (t.empty()) return 1;
  if (t == kMinus || (dash_is_minus_one && t == "-")) return -1;
  return round_half_even(numval(t));
}

long long DrillForm::read_constant(std::string_view box, int index, std::int16_t sign) {
  return round_half_even(numval(c(box, index).text) * sign);
}

}  // namespace drill
