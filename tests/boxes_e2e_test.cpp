// What the entry boxes show in the real program, read back from the
// terminal: every drill at its highest level, one entry typed into every
// box, the box left, and its text on screen as the box holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "case1/case1.h"
#include "case2/case2.h"
#include "case3/case3.h"
#include "nii/nii.h"
#include "runtime/form_spec.h"
#include "tests/support/drill_keys.h"
#include "tests/support/drill_steps.h"
#include "tests/support/pty_terminal.h"

namespace {

using ptytest::PtyTerminal;

// The boxes by what their tidying does: a common factor or x² coefficient
// (1 empty, -1 "－"), the factor-out row's x coefficient and constant, the
// x coefficients of the answer's brackets and their constants.
enum Kind { kFactor, kXTerm, kConstant, kBracketX, kBracketConstant, kKinds };

Kind kind_of(const std::string& box) {
  if (box == "a3") return kXTerm;
  if (box == "a4") return kConstant;
  if (box == "d(0)" || box == "d(2)") return kBracketX;
  if (box == "d(1)" || box == "d(3)") return kBracketConstant;
  return kFactor;  // kake, kake2, a2
}

struct Entry {
  std::string typed;
  std::string shown[kKinds];  // factor, x term, constant, bracket x, bracket constant
};

// The bracket x boxes are three columns wide: a longer text shows narrowed.
const std::vector<Entry> kEntries = {
    {"1", {"", "", "１", "", "１"}},
    {"-1", {"－", "－１", "－１", "－", "－１"}},
    {"2", {"２", "２", "２", "２", "２"}},
    {"-2", {"－２", "－２", "－２", "-2", "－２"}},
    {"12", {"１２", "１２", "１２", "12", "１２"}},
    {"-12", {"-12", "-12", "-12", "-12", "-12"}},
    {"123", {"123", "123", "123", "123", "123"}},
    {"１２", {"１２", "１２", "１２", "12", "１２"}},
    {"－３", {"－３", "－３", "－３", "-3", "－３"}},
    {"−", {"－", "－", "－", "－", "－"}},  // the minus sign some input methods give
    // What a kana-mode input method types for the minus key (ー, or ｰ in
    // half width), a hyphen and the small hyphen-minus of other keyboards.
    {"ー", {"－", "－", "－", "－", "－"}},
    {"ー1", {"－", "－１", "－１", "－", "－１"}},
    {"ｰ2", {"－２", "－２", "－２", "－2", "－２"}},
    {"‐3", {"－３", "－３", "－３", "－3", "－３"}},
    {"﹣1", {"－", "－１", "－１", "－", "－１"}},
    // A kana-mode minus before a full-width digit, as an input method types "ー３".
    {"ー３", {"－３", "－３", "－３", "-3", "－３"}},
};

struct Drill {
  char menu_key;
  char top_level_key;
  const rt::FormSpec& (*spec)();
};

const Drill kDrills[] = {
    {'a', 't', drill::DrillForm::screen_of<case1::Case1>},
    {'b', 't', drill::DrillForm::screen_of<case2::Case2>},
    {'c', 'u', drill::DrillForm::screen_of<case3::Case3>},
    {'d', 't', drill::DrillForm::screen_of<nii::Nii>},
};

// Where a box stands on the 80x25 screen.
struct Place {
  std::string name;
  int row, col, inner_width;
};

std::vector<Place> boxes_of(const rt::FormSpec& spec) {
  std::vector<Place> out;
  for (const rt::ControlSpec& c : spec.controls)
    if (c.kind == rt::ControlKind::TextBox)
      out.push_back({c.name, spec.top + 1 + c.top + c.height / 2, spec.left + 2 + c.left, c.width - 2});
  return out;
}

std::string click(int row, int col) {
  std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
  return "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class BoxesE2E : public ::testing::TestWithParam<Drill> {};

TEST_P(BoxesE2E, EveryBoxShowsWhatItHoldsOnceLeft) {
  const Drill& d = GetParam();
  PtyTerminal term;
  ASSERT_TRUE(e2e::start_at_menu(term));
  ASSERT_TRUE(e2e::open_drill(term, d.menu_key));
  term.send(e2e::alt(d.top_level_key));
  term.wait_quiet(e2e::milliseconds(100), e2e::kStepTimeout);
  // The boxes of the level and problem: those drawn on screen (the mixed
  // drill has no x term box for a problem without one).
  auto shown_boxes = [&] {
    std::vector<Place> shown;
    for (const Place& p : boxes_of(d.spec()))
      if (term.cell(p.row - 1, p.col - 1).text == "┌") shown.push_back(p);
    return shown;
  };
  std::vector<Place> shown;
  for (const Entry& e : kEntries) {
    term.send(e2e::alt('a'));  // 出題 empties every box
    term.wait_quiet(e2e::milliseconds(50), e2e::kStepTimeout);
    shown = shown_boxes();
    ASSERT_GE(shown.size(), 6u) << term.screen_text();
    for (const Place& p : shown) term.send(click(p.row, p.col) + e.typed);
    term.send("\t");
    term.wait_quiet(e2e::milliseconds(100), e2e::kStepTimeout);
    for (const Place& p : shown)
      EXPECT_EQ(trimmed(term.cells_text(p.row, p.col, p.inner_width)), e.shown[kind_of(p.name)])
          << p.name << " after typing " << e.typed << "\n"
          << term.screen_text();
  }
  // Tidied while it keeps the focus, a box shows its new text too.
  const Place& factor =
      *std::find_if(shown.begin(), shown.end(), [](const Place& p) { return p.name == "kake2"; });
  term.send(click(factor.row, factor.col) + "-1\r");
  term.wait_quiet(e2e::milliseconds(100), e2e::kStepTimeout);
  EXPECT_EQ(trimmed(term.cells_text(factor.row, factor.col, factor.inner_width)), "－") << term.screen_text();
  e2e::quit_with_owari(term);
}

INSTANTIATE_TEST_SUITE_P(Drills, BoxesE2E, ::testing::ValuesIn(kDrills),
                         [](const auto& info) { return info.param.spec().name; });

}  // namespace
