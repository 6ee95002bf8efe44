// What the four drill forms do alike: their common module variables, the
// handlers of the entry boxes and sign buttons, the level and question
// labels, the problem row, reading the answer row and the check row with
// its verdict. Each form derives from this and keeps its own rules (its
// draws, its levels, its template) in its own module.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drill/expansion.h"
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

// A control of a form by name and, in a control array, index.
struct ControlRef {
  const char* name;
  int index = -1;
};

// Controls the drills' levels show and hide alike: the problem's x²
// coefficient, the answer's common factor, and the factor-out row (its x
// term apart, which case3 lacks and the mixed drill hides without one), with
// the boxes and buttons of the row that take the focus when shown.
inline constexpr ControlRef kProblemX2[] = {{"aone"}};
inline constexpr ControlRef kCommonFactor[] = {{"kake2"}};
inline constexpr ControlRef kFactorOutRow[] = {{"equ"}, {"kake"}, {"kako1"},  {"a2"},
                                               {"x3"},  {"a4"},   {"kigou2"}, {"kako2"}};
inline constexpr ControlRef kFactorOutStops[] = {{"kigou2"}, {"a2"}, {"a4"}};
inline constexpr ControlRef kFactorOutXTerm[] = {{"kigou1"}, {"a3"}, {"x"}};
inline constexpr ControlRef kFactorOutXStops[] = {{"kigou1"}, {"a3"}};

// What a form's level (and answer form) puts on screen: the controls that
// must be shown and those that must be hidden; the rest may be either.
struct Layout {
  std::vector<ControlRef> shown, hidden;
  Layout& show(std::span<const ControlRef> refs, bool shown_now = true);
  Layout& hide(std::span<const ControlRef> refs) { return show(refs, false); }
};

// The controls of a drill that the shared steps use, found once when the
// form is made; those only some drills have are null where absent.
struct DrillControls {
  explicit DrillControls(rt::Form& f);
  rt::Control &syutudai, &kenzan, &menu, &owari;
  rt::Control &dan, &mon;                 // the level and the question count
  rt::Control *b1, *wa;                   // the problem's x term; case3 has none
  rt::Control &c1, &seki;                 // the problem's constant
  rt::Control& na;                        // 検算
  rt::Control &kekka1, &kekka2, &kekka3;  // the check row's coefficients
  rt::Control &xxx, &xx, &tasi, &tase;    // and what stands between them
  rt::Control& kake2;                     // the answer's common factor
  rt::Control* d[4];                      // its brackets: x coefficient, constant; the second may be absent
  rt::Control *kake, *a2, *a3, *a4;       // the factor-out row; case3 has no a3
  rt::Control *fugou1, *fugou2, *kigou1, *kigou2;  // the sign buttons a form has

  // Every entry box of the form.
  std::vector<rt::Control*> boxes() const;
};

// Throws std::invalid_argument naming the form and the control when a
// template lacks one that every drill needs.
void check_drill_template(const rt::FormSpec& spec);

// Binds what every drill has: Load, 出題 and 展開 to the form's own load,
// syutudai and kenzan, メニュ－ and 終了, the entry boxes and sign buttons.
// Each form binds its own level buttons.
class DrillForm : public rt::FormModule {
 public:
  DrillForm(rt::Runtime& r, rt::Form& f);

  // Registers a drill form, checking its template first.
  template <typename Form>
  static void register_form(rt::Runtime& rt, const rt::FormSpec& spec) {
    check_drill_template(spec);
    rt.register_form(spec, [](rt::Runtime& r, rt::Form& f) { return std::make_unique<Form>(r, f); });
  }

  // Read by tests and the stress driver.
  std::int16_t level = 1;
  std::int16_t qnum1 = 0, qnum2 = 0, qnum3 = 0;
  std::int16_t pa = 0, pb = 0, pc = 0;
  std::int16_t sign1 = 1, sign2 = 1, ksign1 = 1, ksign2 = 1;

  // The sign variable a sign button shows (FUGOU1, FUGOU2, kigou1, kigou2).
  std::int16_t& sign_of(std::string_view button);
  std::int16_t question_count() const;  // the counter of the current level
  // The layout the level buttons arrange for the current level; each form
  // builds it from the same lists of controls its level buttons show and hide.
  virtual Layout layout() const = 0;
  // What the last 展開 found; empty once a new problem or level clears the check row.
  const std::optional<Verdict>& last_verdict() const { return verdict_; }

 protected:
  virtual void load() = 0;
  virtual void syutudai() = 0;
  virtual void kenzan() = 0;

  void set_sign(rt::Control& button, std::int16_t value);
  // Every sign button the form has to "＋".
  void reset_signs();
  rt::Control& c(const ControlRef& ref) { return FormModule::c(ref.name, ref.index); }
  using FormModule::c;
  // Visible, and enabled too when `with_enabled`, for each of `refs`.
  void show_controls(std::span<const ControlRef> refs, bool shown, bool with_enabled);
  // The factor-out row shown or hidden, its x term too when `with_x_term`;
  // its stops enabled only while shown.
  void show_factor_out_row(bool shown, bool with_x_term);

  void show_level();       // dan: レベルN
  void show_question();    // mon: 第N問 for the current level
  void count_question();   // advances the current level's counter, then shows it
  void seed_from_clock();  // with the clock's seconds
  double draw() { return rt().rnd(); }
  // The nearest integer of 18u - 8, halves to even: -8 to 10, the two ends half as likely.
  std::int16_t draw_constant();
  // INT(span·u) + low, drawn again while `rejected` holds for it.
  std::int16_t draw_until(int span, int low, const std::function<bool(int)>& rejected);
  // INT(span·u) + low, drawn again while one of `primes` divides it and one of `constants`.
  std::int16_t draw_coprime(int span, int low, std::initializer_list<int> primes,
                            std::initializer_list<int> constants);
  // wa/b1 and seki/c1 from pb and pc; a form without an x term has no wa/b1.
  // With `blank_unit_x`, an x coefficient of ±1 is written as the sign and x alone.
  void show_problem_row(bool blank_unit_x = true);
  void clear_boxes();  // every entry box of the form
  void hide_check_row();
  // Empties the check row's coefficients and gives kekka2 and kekka3 (and
  // kekka1 when `all_colours`) their plain colour back; a level change going
  // up leaves kekka1's colour, going back resets all three.
  void clear_check_captions(bool all_colours);

  // Answer row readings: a common factor or x coefficient box reads 1 when
  // empty and -1 for "－" (and for "-" where `dash_is_minus_one`); a constant
  // box reads its number times the sign, 0 when empty.
  static long long read_factor(const rt::Control& box, bool dash_is_minus_one = false);
  static long long read_constant(const rt::Control& box, std::int16_t sign);
  // The answer row m(p0 x + p1)(p2 x + p3) as kake2 and d(0) to d(3) read,
  // the constants under sign1 and sign2.
  struct AnswerRow {
    long long m, p0, p1, p2, p3;
    Expansion expand() const { return drill::expand(m, p0, p1, p2, p3); }
  };
  AnswerRow read_answer_row();

  // Shows the check row (kekka1 only when `with_x2`) and writes the expansion into it.
  void write_check_row(const Expansion& e, bool with_x2);
  // Marks each coefficient right when it equals the problem's; the answer is
  // right when the expansion is the problem.
  Verdict judge(const Expansion& e) const;
  // The same, each coefficient judged from its caption as written (one too
  // long to show is an overflow, never right).
  Verdict judge_captions(const Expansion& e) const;
  // Colours the check row by the verdict and keeps it.
  void colour_check_row(const Verdict& v);
  // Shows 検算, then the scale and "正解です。" or the low tone; the focus goes to 出題.
  void announce(const Verdict& v);
  void play_fanfare();
  void wrong_tone();

  DrillControls ui;

 private:
  std::optional<Verdict> verdict_;
  // メニュ－ unloads the drill and shows the start menu again; 終了 ends the program.
  void bind_navigation();
  // Binds the shared handlers of whichever entry boxes and sign buttons the form has.
  void bind_entry_boxes_and_signs();
  void begin_typing(rt::Control& box);  // GotFocus: emptied, in the typing colour
  void tidy(rt::Control& box);          // Enter: the box's own tidying of its text
  void end_typing(rt::Control& box);    // LostFocus: tidied, in the plain colour
  void flip_sign(rt::Control& button);  // a sign button's Click
};

}  // namespace drill
