#include "drill/drill_form.h"

#include <cstdlib>
#include <stdexcept>

#include "drill/number_text.h"
#include "drill/palette.h"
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

namespace {

rt::Control& need(rt::Form& f, std::string_view name, int index = -1) {
  if (rt::Control* c = f.find(name, index)) return *c;
  throw std::invalid_argument("form '" + f.name() + "' has no control '" + std::string(name) +
                              (index < 0 ? "" : "(" + std::to_string(index) + ")") +
                              "', which every drill needs");
}

// What every drill's template must hold; the rest of DrillControls is optional.
constexpr const char* kRequired[] = {"syutudai", "kenzan", "MAE",  "OWARI",  "dan",    "mon",
                                     "c1",       "seki",   "na",   "kekka1", "kekka2", "kekka3",
                                     "xxx",      "xx",     "tasi", "tase",   "kake2",  "d(0)",
                                     "d(1)",     "FUGOU1", "kake", "a2",     "a4",     "kigou2"};

}  // namespace

void check_drill_template(const rt::FormSpec& spec) {
  for (const char* name : kRequired) {
    bool found = false;
    for (const rt::ControlSpec& c : spec.controls) found = found || c.name == name;
    if (!found)
      throw std::invalid_argument("form '" + spec.name + "' has no control '" + name +
                                  "', which every drill needs");
  }
}

DrillControls::DrillControls(rt::Form& f)
    : syutudai(need(f, "syutudai")),
      kenzan(need(f, "kenzan")),
      menu(need(f, "MAE")),
      owari(need(f, "OWARI")),
      dan(need(f, "dan")),
      mon(need(f, "mon")),
      b1(f.find("b1")),
      wa(f.find("wa")),
      c1(need(f, "c1")),
      seki(need(f, "seki")),
      na(need(f, "na")),
      kekka1(need(f, "kekka1")),
      kekka2(need(f, "kekka2")),
      kekka3(need(f, "kekka3")),
      xxx(need(f, "xxx")),
      xx(need(f, "xx")),
      tasi(need(f, "tasi")),
      tase(need(f, "tase")),
      kake2(need(f, "kake2")),
      d{&need(f, "d", 0), &need(f, "d", 1), f.find("d", 2), f.find("d", 3)},
      kake(&need(f, "kake")),
      a2(&need(f, "a2")),
      a3(f.find("a3")),
      a4(&need(f, "a4")),
      fugou1(&need(f, "FUGOU1")),
      fugou2(f.find("FUGOU2")),
      kigou1(f.find("kigou1")),
      kigou2(&need(f, "kigou2")) {}

std::vector<rt::Control*> DrillControls::boxes() const {
  std::vector<rt::Control*> out;
  for (rt::Control* box : {kake, a2, a3, a4, &kake2, d[0], d[1], d[2], d[3]})
    if (box) out.push_back(box);
  return out;
}

// The handlers call the form's own steps only once it is built.
DrillForm::DrillForm(rt::Runtime& r, rt::Form& f) : FormModule(r, f), ui(f) {
  on_load([this] {
    rt().prepare_sound();  // 展開 sounds; the player gets ready meanwhile
    load();
  });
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

void DrillForm::show_factor_out_row(bool shown, bool with_x_term) {
  show_controls(kFactorOutRow, shown, false);
  for (const ControlRef& r : kFactorOutStops) c(r).enabled = shown;
  if (!with_x_term) return;
  show_controls(kFactorOutXTerm, shown, false);
  for (const ControlRef& r : kFactorOutXStops) c(r).enabled = shown;
}

std::int16_t& DrillForm::sign_of(std::string_view button) {
  if (button == "FUGOU1") return sign1;
  if (button == "FUGOU2") return sign2;
  if (button == "kigou1") return ksign1;
  return ksign2;
}

std::int16_t DrillForm::question_count() const { return level == 1 ? qnum1 : level == 2 ? qnum2 : qnum3; }

// Entering a box empties it for typing; Enter or leaving it tidies what was typed.
void DrillForm::begin_typing(rt::Control& box) {
  box.text.clear();
  box.fore = palette::kTyping;
}

void DrillForm::tidy(rt::Control& box) {
  box.text = box.index < 0 ? normalize_a(box.text, box_rule(box.name)) : normalize_d(box.text, box.index);
}

void DrillForm::end_typing(rt::Control& box) {
  tidy(box);
  box.fore = palette::kNormal;
}

void DrillForm::bind_entry_boxes_and_signs() {
  for (rt::Control* box : {ui.kake, ui.a2, ui.a3, ui.a4, &ui.kake2}) {
    if (!box) continue;
    on(box->name, rt::Event::GotFocus, [this, box](rt::EventArgs&) { begin_typing(*box); });
    on(box->name, rt::Event::KeyPress, [this, box](rt::EventArgs& a) {
      if (a.key_ascii == 13) tidy(*box);
    });
    on(box->name, rt::Event::LostFocus, [this, box](rt::EventArgs&) { end_typing(*box); });
  }
  on("d", rt::Event::GotFocus, [this](rt::EventArgs& a) { begin_typing(c("d", a.index)); });
  on("d", rt::Event::KeyPress, [this](rt::EventArgs& a) {
    if (a.key_ascii == 13) tidy(c("d", a.index));
  });
  on("d", rt::Event::LostFocus, [this](rt::EventArgs& a) { end_typing(c("d", a.index)); });
  for (rt::Control* button : {ui.fugou1, ui.fugou2, ui.kigou1, ui.kigou2})
    if (button) on_click(button->name, [this, button] { flip_sign(*button); });
}

void DrillForm::flip_sign(rt::Control& button) {
  set_sign(button, static_cast<std::int16_t>(-sign_of(button.name)));
}

void DrillForm::set_sign(rt::Control& button, std::int16_t value) {
  sign_of(button.name) = value;
  button.caption = value == 1 ? kPlus : kMinus;
}

void DrillForm::reset_signs() {
  for (rt::Control* button : {ui.fugou1, ui.fugou2, ui.kigou1, ui.kigou2})
    if (button) set_sign(*button, 1);
}

void DrillForm::show_level() { ui.dan.caption = "レベル" + numtext(level); }

void DrillForm::show_question() { ui.mon.caption = question_text(question_count()); }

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
  if (ui.b1) {
    ui.b1->caption = numtext(std::abs(pb));
    ui.wa->caption = pb < 0 ? kMinus : kPlus;
    if (blank_unit_x && numval(ui.b1->caption) == 1) ui.b1->caption.clear();
  }
  ui.c1.caption = numtext(std::abs(pc));
  ui.seki.caption = pc < 0 ? kMinus : kPlus;
}

void DrillForm::clear_boxes() {
  for (rt::Control* box : ui.boxes()) box->text.clear();
}

void DrillForm::hide_check_row() {
  for (rt::Control* k : {&ui.kekka1, &ui.kekka2, &ui.kekka3}) {
    k->visible = false;
    k->enabled = false;
    k->caption.clear();
  }
  for (rt::Control* k : {&ui.xxx, &ui.xx, &ui.tasi, &ui.tase, &ui.na}) k->visible = false;
  verdict_.reset();
}

void DrillForm::clear_check_captions(bool all_colours) {
  for (rt::Control* k : {&ui.kekka1, &ui.kekka2, &ui.kekka3}) k->caption.clear();
  if (all_colours) ui.kekka1.fore = palette::kNormal;
  ui.kekka2.fore = palette::kNormal;
  ui.kekka3.fore = palette::kNormal;
  verdict_.reset();
}

DrillForm::AnswerRow DrillForm::read_answer_row() {
  // A drill without a second bracket reads it as 1·x + 0, as a hidden one does.
  auto factor = [](const rt::Control* box) { return box ? read_factor(*box, true) : 1; };
  auto constant = [](const rt::Control* box, std::int16_t sign) {
    return box ? read_constant(*box, sign) : 0;
  };
  return {read_factor(ui.kake2), read_factor(*ui.d[0], true), read_constant(*ui.d[1], sign1), factor(ui.d[2]),
          constant(ui.d[3], sign2)};
}

long long DrillForm::read_factor(const rt::Control& box, bool dash_is_minus_one) {
  const std::string& t = box.text;
  if (t.empty()) return 1;
  if (t == kMinus || (dash_is_minus_one && t == "-")) return -1;
  return round_half_even(numval(t));
}

long long DrillForm::read_constant(const rt::Control& box, std::int16_t sign) {
  return round_half_even(numval(box.text) * sign);
}

}  // namespace drill
