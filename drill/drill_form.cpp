/*
 * Runs a drill form from one state record: handlers change the state, the rules turn it into a
 * look, and the look is applied to the controls. The constructor resolves each control name once
 * and binds the events; a click bound by Id runs its step and then show_state, so a step need not
 * paint. Typed text is the exception: it lives in the boxes, is tidied there by their own events,
 * and is read when an answer is wanted. A level change must set the level before it asks the next
 * problem, because the level selects the question counter. A watcher hears of each changed state
 * and of the form's end.
 */
#include "drill/drill_form.h"

#include <cstdlib>
#include <stdexcept>

#include "drill/number_text.h"
#include "drill/palette.h"
#include "runtime/text.h"
#include "texts/texts.h"

namespace drill {

namespace {

constexpr const char* kPlus = "＋";
constexpr const char* kMinus = "－";

const char* sign_caption(long long v) { return v < 0 ? kMinus : kPlus; }

// The entry boxes of the tidying rule A; the d array has its own.
constexpr Id kBoxesA[] = {Id::kake, Id::a2, Id::a3, Id::a4, Id::kake2};
// Every box a pupil can type in, so that a new problem starts with all of them empty.
constexpr Id kBoxes[] = {Id::kake, Id::a2, Id::a3, Id::a4, Id::kake2, Id::d0, Id::d1, Id::d2, Id::d3};
constexpr Id kSignButtons[] = {Id::FUGOU1, Id::FUGOU2, Id::kigou1, Id::kigou2};
// The factor-out row, its x term apart; and the buttons and boxes of both
// that take the focus while shown.
constexpr Id kFactorOutRow[] = {Id::equ, Id::kake, Id::kako1, Id::a2, Id::x3, Id::kigou2, Id::a4, Id::kako2};
// kake is missing on purpose: its enabled state is never touched.
constexpr Id kFactorOutStops[] = {Id::kigou2, Id::a2, Id::a4};
constexpr Id kFactorOutXTerm[] = {Id::kigou1, Id::a3, Id::x};
constexpr Id kFactorOutXStops[] = {Id::kigou1, Id::a3};

}  // namespace

std::string question_text(int count) {
  // The number is full width up to 999 and half width from 1000 on.
  return texts::kQuestionBefore + (count < 1000 ? numtext(count) : std::to_string(count)) +
         texts::kQuestionAfter;
}

// Only -1 is shortened, to a bare －; a coefficient of 1 keeps its digit.
std::string leading_coefficient_text(long long pa) { return pa == -1 ? kMinus : zenkaku(signed_form(pa)); }

// Returns the sign itself, so that a caller can turn it. Any name other than the first three gives
// ksign2.
std::int16_t& DrillState::sign_of(std::string_view button) {
  if (button == "FUGOU1") return sign1;
  if (button == "FUGOU2") return sign2;
  if (button == "kigou1") return ksign1;
  return ksign2;
}

std::int16_t& DrillState::question_count() { return level == 1 ? qnum1 : level == 2 ? qnum2 : qnum3; }

// Compares by name alone: controls beyond those the shape asks for are accepted, and the indexes
// of an array are not looked at.
void DrillForm::check_screen(const Shape& shape, const rt::FormSpec& screen) {
  for (const rt::ControlSpec& want : build_drill_screen(shape).controls) {
    bool found = false;
    for (const rt::ControlSpec& c : screen.controls) found = found || c.name == want.name;
    if (!found)
      throw std::invalid_argument("form '" + screen.name + "' has no control '" + want.name +
                                  "', which its drill needs");
  }
}

// The handlers call the form's own steps only once it is built.
DrillForm::DrillForm(rt::Runtime& r, rt::Form& f, const Shape& shape, StateWatcher* watcher)
    : FormModule(r, f), shape_(shape), watcher_(watcher), name_(f.name()) {
  for (std::size_t i = 0; i < kControlCount; ++i) {
    std::string_view name = kControlNames[i];
    // "d(2)" is split into the array name d and the index 2. One digit is read, so an index must
    // stay below 10.
    const std::size_t open = name.find('(');
    controls_[i] =
        open == std::string_view::npos ? f.find(name) : f.find(name.substr(0, open), name[open + 1] - '0');
  }
  on_load([this] {
    rt().prepare_sound();  // 展開 sounds; the player gets ready meanwhile
    load();
    show_state();
  });
  on_click(Id::syutudai, [this] { syutudai(); });
  on_click(Id::kenzan, [this] { kenzan(); });
  // メニュ－ unloads the drill and shows the start menu again; 終了 ends the program.
  FormModule::on_click(name_of(Id::MAE), [this] {
    // Bound through FormModule directly, so no show_state follows on a form that has just been
    // unloaded.
    rt().unload(name_);
    rt().show("Kaisi");
  });
  on_click_end(name_of(Id::OWARI));
  bind_entry_boxes_and_signs();
}

DrillForm::~DrillForm() {
  // The watcher is called from the destructor, so it has to outlive the form.
  if (watcher_) watcher_->drill_closed(*this);
}

rt::Control& DrillForm::ui(Id id) const {
  // Forms differ in their controls, so ask has() first where one may be absent; otherwise this
  // throws.
  if (rt::Control* c = controls_[static_cast<std::size_t>(id)]) return *c;
  throw std::logic_error("form '" + name_ + "' has no control '" + name_of(id) + "'");
}

void DrillForm::on_click(Id button, std::function<void()> step) {
  ui(button);  // a binding to a control the screen lacks fails here
  FormModule::on_click(name_of(button), [this, step = std::move(step)] {
    step();
    show_state();
  });
}

StateLook DrillForm::look() const {
  StateLook l;
  rules(l);
  return l;
}

void DrillForm::apply(const StateLook& look) {
  for (std::size_t i = 0; i < kControlCount; ++i) {
    const Settings& want = look.of(static_cast<Id>(i));
    // Controls the rules said nothing about keep their settings. A setting for a control this
    // screen lacks throws in ui().
    if (want.sets_any()) want.apply_to(ui(static_cast<Id>(i)));
  }
}

void DrillForm::show_state() {
  // The look is reused from call to call, so it is emptied first; otherwise a setting from an
  // earlier state could be applied again.
  look_.reset();
  rules(look_);
  apply(look_);
  if (watcher_ && !(state_ == state_watcher_heard_)) {
    // Remembered before the call, so a watcher that causes another repaint of the same state is
    // not told twice.
    state_watcher_heard_ = state_;
    watcher_->state_changed(*this);
  }
}

void DrillForm::restore(const DrillState& state) {
  state_ = state;
  show_state();
}

// Entering a box empties it for typing; Enter or leaving it tidies what was typed.
void DrillForm::begin_typing(rt::Control& box) {
  box.text.clear();
  box.fore = palette::kTyping;
}

void DrillForm::tidy(rt::Control& box) {
  // A negative index marks a single box, whose rule goes by its name; members of d go by their
  // index.
  box.text = box.index < 0 ? normalize_a(box.text, box_rule(box.name)) : normalize_d(box.text, box.index);
}

void DrillForm::end_typing(rt::Control& box) {
  tidy(box);
  box.fore = palette::kNormal;
}

void DrillForm::bind_entry_boxes_and_signs() {
  for (Id id : kBoxesA) {
    if (!has(id)) continue;
    rt::Control* box = &ui(id);
    on(box->name, rt::Event::GotFocus, [this, box](rt::EventArgs&) { begin_typing(*box); });
    on(box->name, rt::Event::KeyPress, [this, box](rt::EventArgs& a) {
      // 13 is the Enter key. The box is tidied but keeps its typing colour, as the focus has not
      // left it.
      if (a.key_ascii == 13) tidy(*box);
    });
    on(box->name, rt::Event::LostFocus, [this, box](rt::EventArgs&) { end_typing(*box); });
  }
  // The d array's events name the member by its index.
  static constexpr Id kD[] = {Id::d0, Id::d1, Id::d2, Id::d3};
  // The mask keeps the index within the four members of kD.
  auto d = [this](const rt::EventArgs& a) -> rt::Control& { return ui(kD[a.index & 3]); };
  const char* array = "d";
  on(array, rt::Event::GotFocus, [this, d](rt::EventArgs& a) { begin_typing(d(a)); });
  on(array, rt::Event::KeyPress, [this, d](rt::EventArgs& a) {
    if (a.key_ascii == 13) tidy(d(a));
  });
  on(array, rt::Event::LostFocus, [this, d](rt::EventArgs& a) { end_typing(d(a)); });
  for (Id button : kSignButtons)
    if (has(button))
      on_click(button, [this, button] {
        // A reference into the state: turning it is enough, since the click's repaint writes the
        // new caption.
        std::int16_t& sign = state_.sign_of(name_of(button));
        sign = static_cast<std::int16_t>(-sign);
      });
}

void DrillForm::seed_from_clock() {
  std::u32string t = rt::utf8_decode(rt().time_text());
  // The last two characters are the seconds, so 12:34:56 gives the seed 56.
  std::u32string seconds = t.size() >= 2 ? t.substr(t.size() - 2) : t;
  rt().randomize(numval(rt::utf8_encode(seconds)));
}

// Dropping the expansion is what hides the check row. The marks, the level and the counters are
// left alone; mark colours are reset by the level buttons.
void DrillForm::clear_for_new_problem() {
  state_.expansion.reset();
  state_.verdict.reset();
  state_.mistake = {};
  state_.check_title = false;
  for (Id id : kBoxes)
    if (has(id)) ui(id).text.clear();
  const std::int16_t second = shape_.second_sign_minus ? -1 : 1;
  state_.sign1 = state_.ksign1 = 1;
  state_.sign2 = state_.ksign2 = second;
}

void DrillForm::count_question() {
  std::int16_t& counter = state_.question_count();
  // The counter stops at kMaxQuestion and does not wrap round.
  if (counter < kMaxQuestion) ++counter;
}

void DrillForm::bind_level_buttons(LevelChange colours) {
  if (top_level() == 1) return;
  // Going up clears the colours of the x coefficient and the constant; going back clears that of
  // x² as well.
  auto reset_colours = [this, colours](bool all) {
    if (colours == LevelChange::KeepsCheckColours) return;
    state_.marks[1].reset();
    state_.marks[2].reset();
    if (all) state_.marks[0].reset();
  };
  auto raise_to = [this, reset_colours](int level) {
    state_.level = static_cast<std::int16_t>(level);
    state_.x2_label_shown = true;
    reset_colours(false);
  };
  auto back_to_level1 = [this, reset_colours] {
    state_.level = 1;
    state_.up_raised = false;
    reset_colours(true);
  };
  if (top_level() == 3) {
    // Each press tests the level once: a press that raised the level never
    // also takes it back. At level 3 up does nothing.
    on_click(Id::up, [this, raise_to, back_to_level1] {
      if (state_.level == 3) return;
      if (state_.level == 1) {
        raise_to(2);
        state_.up_raised = true;
      } else {
        // At level 2 the button leads back to level 1 and also hides the x² label, unlike the way
        // back by up2.
        back_to_level1();
        state_.x2_label_shown = false;
      }
      syutudai();
    });
  }
  // Back from the top level the x² label stays, empty.
  on_click(Id::up2, [this, raise_to, back_to_level1] {
    if (state_.level != top_level()) {
      // Goes straight to the top: in a drill with three levels both level 1 and level 2 lead to 3.
      raise_to(top_level());
    } else {
      back_to_level1();
      // Stays set from here on: look_levels then enables the top level's boxes only while they are
      // shown.
      state_.top_level_left = true;
    }
    syutudai();
  });
}

void DrillForm::name_mistake(PatternTable table, const AnswerRow& answer) {
  // Call this after check. Without a verdict the answer counts as not right and is classified.
  const bool right = state_.verdict && state_.verdict->right;
  state_.mistake = right ? std::string_view() : classify(table, state_.factors, answer);
}

DrillForm::AnswerRow DrillForm::read_answer_row() const {
  // A box the screen lacks reads as 1 for a factor and 0 for a constant, which leaves the product
  // unchanged. -2(x+3)(x-3) with empty x boxes is read as -2, 1, 3, 1, -3.
  auto factor = [this](Id box) { return has(box) ? read_factor(ui(box), true) : 1; };
  auto constant = [this](Id box, std::int16_t sign) { return has(box) ? read_constant(ui(box), sign) : 0; };
  const long long common = has(Id::kake2) ? read_factor(ui(Id::kake2)) : 1;
  const long long p0 = factor(Id::d0), p1 = constant(Id::d1, state_.sign1);
  // A squared bracket is its own second factor; the hidden second bracket is not read.
  const bool squared =
      shape_.answer == Answer::Square || (shape_.answer == Answer::Either && state_.ansform == -1);
  if (squared) return {common, p0, p1, p0, p1, true};
  return {common, p0, p1, factor(Id::d2), constant(Id::d3, state_.sign2)};
}

long long DrillForm::read_factor(const rt::Control& box, bool dash_is_minus_one) {
  const std::string& t = box.text;
  if (t.empty()) return 1;
  if (t == kMinus || (dash_is_minus_one && t == "-")) return -1;
  // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
  return round_half_even(numval(t));
}

long long DrillForm::read_constant(const rt::Control& box, std::int16_t sign) {
  // The button's sign multiplies whatever was typed, so -2 under － is read as 2.
  return round_half_even(numval(box.text) * sign);
}

void DrillForm::look_counters(StateLook& look) const {
  look.caption(Id::dan, texts::kLevel + numtext(state_.level));
  look.caption(Id::mon, question_text(state_.question_count()));
}

void DrillForm::look_problem_row(StateLook& look, std::string aone) const {
  look.caption(Id::aone, std::move(aone));
  // A difference of two squares has no x term, so its screen may lack b1 and wa.
  if (has(Id::b1)) {
    const long long b = std::abs(state_.pb);
    look.caption(Id::b1, b == 1 ? "" : numtext(b)).caption(Id::wa, sign_caption(state_.pb));
  }
  // A constant of 1 is written out, unlike an x coefficient of 1 above. For 9x² - 4 the labels
  // read － and ４.
  look.caption(Id::c1, numtext(std::abs(state_.pc))).caption(Id::seki, sign_caption(state_.pc));
}

void DrillForm::look_signs(StateLook& look) const {
  for (Id button : kSignButtons)
    if (has(button)) look.caption(button, sign_caption(state_.sign_of(name_of(button))));
}

void DrillForm::look_levels(StateLook& look, bool x_term_shown) const {
  const int level = state_.level, top = top_level();
  if (shape_.x_boxes_from_level2) {
    look.offer(Id::d0, level >= 2);
    if (shape_.answer == Answer::TwoFactors) look.offer(Id::d2, level >= 2);
  }
  if (top == 3) look.show(Id::aone, state_.x2_label_shown).enable(Id::aone, state_.x2_label_shown);
  if (top == 1) return;  // one level: no level buttons, no factor-out row
  // The top level's boxes and buttons: enabled as the screen starts them
  // until the top level is left, then only while shown.
  const bool at_top = level == top, top_level_enabled = at_top || !state_.top_level_left;
  look.show(Id::kake2, at_top).enable(Id::kake2, top_level_enabled);
  for (Id id : kFactorOutRow) look.show(id, at_top);
  for (Id id : kFactorOutStops) look.enable(id, top_level_enabled);
  if (shape_.x_term) {
    // Hiding the x term does not disable it: kigou1 and a3 follow the same enabling rule as the
    // rest of the row.
    for (Id id : kFactorOutXTerm) look.show(id, at_top && x_term_shown);
    for (Id id : kFactorOutXStops) look.enable(id, top_level_enabled);
  }
  if (top == 3) {
    // Follows up_raised and not the level, so the caption for going back remains after 1 to 2 to
    // 3, while a jump from 1 to 3 leaves the first one.
    look.caption(Id::up, state_.up_raised ? kLevelUp2Back : kLevelUp2);
    look.caption(Id::up2, at_top ? kLevelUp3Back : kLevelUp3);
  } else {
    // With two levels up2 is the only level button, so it offers level 2 instead of level 3.
    look.caption(Id::up2, at_top ? kLevelUp3Back : kLevelUp2);
  }
}

}  // namespace drill
