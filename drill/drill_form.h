// What the drill forms do alike. A drill keeps its state as a value
// (DrillState); its steps (Load, 出題, 展開, the level and sign buttons)
// change the state, and after each step the form's rules give the look of
// every control from the state. Each form derives from this and keeps its
// own rules (its shape, its draws, its 展開, its look) in its own module.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "drill/check_row.h"
#include "drill/controls.h"
#include "drill/drill_state.h"
#include "drill/expansion.h"
#include "drill/look.h"
#include "drill/misconception.h"
#include "drill/screen.h"
#include "drill/verdict.h"
#include "runtime/runtime.h"

namespace drill {

// The captions of the level buttons of a three-level drill: up goes to
// level 2 and back, up2 to level 3 and back.
inline constexpr const char* kLevelUp2 = "レベルアップ2(&U)";
inline constexpr const char* kLevelUp3 = "レベルアップ3(&T)";
inline constexpr const char* kLevelUp2Back = "元のレベルへ(&B)";
inline constexpr const char* kLevelUp3Back = "元のレベルへ(&D)";

// Question counters stop here instead of overflowing their 16 bits.
constexpr std::int16_t kMaxQuestion = 32767;

// "第１問"; from 1000 on the digits are half-width so the count fits the label.
std::string question_text(int count);
// The x² coefficient as the problem row shows it at the higher levels:
// "－" for -1, otherwise the full-width signed form (a blank before a positive value).
std::string leading_coefficient_text(long long pa);

class DrillForm;

// What a message box the drill opened does once the pupil dismisses it.
enum class AfterBox : std::uint8_t {
  None,            // nothing (no box of the drill's is open)
  FocusSyutudai,   // the focus goes to 出題
  TitleThenFocus,  // 検算 is shown, then the focus goes to 出題
};

// Told after every step that changed a drill's state, and when the drill
// is unloaded: the seam for whoever follows a pupil's drill.
class StateWatcher {
 public:
  virtual ~StateWatcher() = default;
  virtual void state_changed(const DrillForm& drill) = 0;
  virtual void drill_closed(const DrillForm& drill) = 0;
};

class DrillForm : public rt::FormModule {
 public:
  DrillForm(rt::Runtime& r, rt::Form& f, const Shape& shape, StateWatcher* watcher);
  ~DrillForm() override;

  // The screen of the drill form class `Form`, built once from its kShape.
  template <typename Form>
  static const rt::FormSpec& screen_of() {
    static const rt::FormSpec screen = build_drill_screen(Form::kShape);
    return screen;
  }
  // Registers the drill form class `Form` with its screen, or with `screen`
  // in its place, which must hold every control of that screen: one it
  // lacks fails here, naming the form and the control.
  // Without `screen`, the form's own is built when the drill is first opened.
  template <typename Form>
  static void register_form(rt::Runtime& rt, StateWatcher* watcher, const rt::FormSpec* screen = nullptr) {
    auto factory = [watcher](rt::Runtime& r, rt::Form& f) { return std::make_unique<Form>(r, f, watcher); };
    if (screen) {
      check_screen(Form::kShape, *screen);
      rt.register_form(*screen, factory);
    } else {
      rt.register_form(Form::kShape.name, &screen_of<Form>, factory);
    }
  }

  const DrillState& state() const { return state_; }
  // Tests and the fuzz driver put a state in place before the next key.
  DrillState& edit_state() { return state_; }
  const std::string& form_name() const { return name_; }
  const Shape& shape() const { return shape_; }
  // The look the rules give the state now: what the controls show after a step.
  StateLook look() const;
  // The answer row as the screen shows it now, e.g. "２(x＋3)²": the boxes'
  // texts as typed, with the signs and brackets between them.
  std::string answer_as_shown() const;

  // What the drill's own open message box does once dismissed; None when
  // no box of the drill's is open.
  AfterBox box_after() const { return box_after_; }
  // A drill taken up again where it was (a server started anew): the state
  // in place and the look following it, without a step of the drill's.
  void restore(const DrillState& state);
  // The drill's message box as it was open, doing `after` once dismissed.
  void reopen_box(const std::string& text, AfterBox after) { open_box(text, after); }

 protected:
  virtual void load() = 0;
  virtual void syutudai() = 0;
  virtual void kenzan() = 0;
  // The form's own look: the shared parts through the helpers below.
  virtual void rules(StateLook& look) const = 0;

  // The control `id`; a form without it fails loudly, as at registration.
  rt::Control& ui(Id id) const;
  bool has(Id id) const { return controls_[static_cast<std::size_t>(id)] != nullptr; }
  // Binds Click of `button` to `step`, after which the look follows the state.
  void on_click(Id button, std::function<void()> step);
  // Puts the look on the controls and tells the watcher of a changed state.
  void show_state();

  // Steps of Load and 出題.
  void seed_from_clock();  // with the clock's seconds
  double draw() { return rt().rnd(); }
  // The nearest integer of 18u - 8, halves to even: -8 to 10, the two ends half as likely.
  std::int16_t draw_constant();
  // INT(span·u) + low, drawn again while `rejected` holds for it.
  std::int16_t draw_until(int span, int low, const std::function<bool(int)>& rejected);
  // INT(span·u) + low, drawn again while one of `primes` divides it and one of `constants`.
  std::int16_t draw_coprime(int span, int low, std::initializer_list<int> primes,
                            std::initializer_list<int> constants);
  // What every 出題 does first: the check row goes, every box is emptied,
  // every sign starts as the form's problems start it.
  void clear_for_new_problem();
  void count_question();  // advances the current level's counter, up to its limit

  // What a change of level does to the colours of the check row.
  enum class LevelChange { KeepsCheckColours, ResetsCheckColours };
  // The level buttons: up between levels 1 and 2, up2 to the top level and
  // back to level 1; each step ends with 出題. A drill of one level has none.
  void bind_level_buttons(LevelChange colours);

  // 展開. The answer row m(p0 x + p1)(p2 x + p3) as kake2 and d(0) to d(3)
  // read, the constants under sign1 and sign2; a squared bracket (the form's
  // answer, or the mixed drill's ２乗型) is read as both factors; a box the
  // screen lacks reads as a hidden one does.
  using AnswerRow = ReadAnswer;
  AnswerRow read_answer_row() const;
  // A common factor or x coefficient box reads 1 when empty and -1 for "－"
  // (and for "-" where `dash_is_minus_one`); a constant box reads its number
  // times the sign, 0 when empty.
  static long long read_factor(const rt::Control& box, bool dash_is_minus_one = false);
  static long long read_constant(const rt::Control& box, std::int16_t sign);
  // Keeps the expansion and its verdict (each coefficient against the
  // problem, as the check row shows it); returns the verdict.
  Verdict check(const Expansion& e);
  // Sounds the verdict: the scale and "正解です。", or the low tone; the
  // focus then goes to 出題. 検算 is shown first, or with `title_after_box`
  // once the pupil has dismissed 正解です。.
  void announce(const Verdict& v, bool title_after_box = false);
  // After the verdict: names a wrong answer's mistake by the form's table.
  void name_mistake(PatternTable table, const AnswerRow& answer);
  void wrong_tone();
  // Opens a message box; once it is dismissed 検算 is shown and the focus goes to 出題.
  void message_then_title(const std::string& text);
  // Opens a message box of the drill's, which does `after` once dismissed.
  void open_box(const std::string& text, AfterBox after);

  // The shared parts of the look.
  void look_counters(StateLook& look) const;  // dan and mon
  // The problem row from pb and pc; `aone` is the x² coefficient as shown.
  void look_problem_row(StateLook& look, std::string aone) const;
  void look_signs(StateLook& look) const;
  void look_check_row(StateLook& look, bool x2_shown) const;
  // The boxes and rows the levels offer (x coefficients from level 2, the
  // common factor and the factor-out row at the top level), the problem's
  // x² label, the level buttons' captions. `x_term_shown`: the factor-out
  // row's x term is shown at the top level.
  void look_levels(StateLook& look, bool x_term_shown = true) const;

  DrillState state_;

 private:
  static void check_screen(const Shape& shape, const rt::FormSpec& screen);
  void bind_entry_boxes_and_signs();
  void begin_typing(rt::Control& box);  // GotFocus: emptied, in the typing colour
  void tidy(rt::Control& box);          // Enter: the box's own tidying of its text
  void end_typing(rt::Control& box);    // LostFocus: tidied, in the plain colour
  void apply(const StateLook& look);
  int top_level() const { return shape_.levels; }

  const Shape& shape_;
  StateWatcher* watcher_;
  std::string name_;
  std::array<rt::Control*, kControlCount> controls_{};
  // The check row's captions of the last expansion written, made once for
  // the verdict and the look.
  const CheckCaptions& captions_of(const Expansion& e) const;
  mutable std::optional<Expansion> captions_for_;
  mutable CheckCaptions captions_;
  DrillState state_watcher_heard_;  // the state the watcher last heard of
  AfterBox box_after_ = AfterBox::None;
  StateLook look_;  // made anew after every step
};

}  // namespace drill
