// A drill's state as a value: everything its screen shows follows from it
// by the form's rules (the texts the pupil types stay in their boxes). The
// live region of the page, the tests and whoever watches a pupil's drill
// read it here instead of reading the screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "drill/expansion.h"
#include "drill/misconception.h"
#include "drill/verdict.h"

namespace drill {

// What kind of product the problem is.
enum class ProblemKind : std::uint8_t {
  Product,              // (x＋a)(x＋b), a ≠ b
  Square,               // (x＋a)²
  DifferenceOfSquares,  // (x＋a)(x－a): no x term
};

struct DrillState {
  std::int16_t level = 1;
  std::int16_t qnum1 = 0, qnum2 = 0, qnum3 = 0;  // the question counters of the levels
  std::int16_t pa = 0, pb = 0, pc = 0;           // the problem pa x² + pb x + pc
  ProblemKind kind = ProblemKind::Product;
  Factors factors;  // what the problem was drawn from
  // The signs the sign buttons FUGOU1, FUGOU2, kigou1, kigou2 show.
  std::int16_t sign1 = 1, sign2 = 1, ksign1 = 1, ksign2 = 1;
  // The answer form of the mixed drill: ansform 1 with two factors, -1 with
  // one squared factor; sqans 1 exactly in the squared form; sqprob 1 while
  // the problem is a perfect square.
  std::int16_t ansform = 1, sqans = 0, sqprob = 0;

  // What the last 展開 of this problem found: the check row shows it.
  std::optional<Expansion> expansion;
  std::optional<Verdict> verdict;
  bool check_title = false;  // 検算 over the check row
  // The pattern of the drill's table a wrong answer fits (mistake::kOther
  // when none); empty after a right answer and before any 展開.
  std::string_view mistake;

  // What the screens keep from earlier steps:
  // up reads 元のレベルへ(&B): it raised the level to 2, and going on to
  // level 3 from there keeps its caption.
  bool up_raised = false;
  // The problem's x² coefficient label is on screen: from the start, at the
  // higher levels and back from level 3; only up's way back hides it.
  bool x2_label_shown = true;
  // Once the top level was left, its boxes and sign buttons are disabled
  // while hidden; until then they are enabled as the screen starts.
  bool top_level_left = false;
  // The colours the check row's coefficients keep after the row is hidden
  // (a coefficient without a mark is in the plain colour): a new problem
  // leaves them, a level change of some drills resets them.
  std::array<std::optional<Mark>, 3> marks{};
  // ２乗型 is still captioned as the screen starts (with a blank before
  // it), until the first 出題 or ２乗型/通常型.
  bool answer_form_captioned = false;

  // The sign a sign button shows: "FUGOU1", "FUGOU2", "kigou1", "kigou2".
  std::int16_t& sign_of(std::string_view button);
  std::int16_t sign_of(std::string_view button) const {
    return const_cast<DrillState&>(*this).sign_of(button);
  }
  std::int16_t& question_count();  // the counter of the current level
  std::int16_t question_count() const { return const_cast<DrillState&>(*this).question_count(); }

  bool operator==(const DrillState&) const = default;
};

}  // namespace drill
