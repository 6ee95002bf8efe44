/*
 * Turns a Shape into the control list of one drill form. build_drill_screen passes one Builder
 * through the row functions; each adds its controls at fixed cells, leaving out or moving those
 * the shape does not call for. The order of adding is the drawing order, while the Tab order comes
 * from kTabOrder and is worked out at the end by Builder::controls. What belongs to a later level
 * or to the check starts hidden, so the screen opens at the first level.
 */
#include "drill/screen.h"

#include <algorithm>
#include <array>

#include "drill/check_row.h"
#include "drill/controls.h"
#include "drill/palette.h"

namespace drill {

namespace {

using rt::Align;
using rt::Border;

// The order Tab visits the controls in (labels take no focus, but keep
// their place); a screen numbers the controls it has in this order.
constexpr Id kTabOrder[] = {
    Id::syutudai,  Id::kenzan, Id::OWARI,    Id::Label1_0,  Id::wa,       Id::b1,     Id::aone,
    Id::Label5_0,  Id::kkkk,   Id::seki,     Id::c1,        Id::Label8_0, Id::d0,     Id::Label9_0,
    Id::Label10_0, Id::FUGOU1, Id::d1,       Id::Label8_1,  Id::FR,       Id::d2,     Id::Label9_1,
    Id::XXXX,      Id::FUGOU2, Id::d3,       Id::Label10_1, Id::BK,       Id::MAE,    Id::kekka1,
    Id::xxx,       Id::tasi,   Id::xx,       Id::kekka2,    Id::tase,     Id::kekka3, Id::na,
    Id::up,        Id::up2,    Id::Label4_0, Id::kake2,     Id::kake,     Id::kako1,  Id::a2,
    Id::x3,        Id::equ,    Id::kigou1,   Id::a3,        Id::x,        Id::kigou2, Id::a4,
    Id::kako2,     Id::mon,    Id::dan,      Id::NIJYOU,    Id::TWO,      Id::tt,
};
// A new Id stops the build here until it gets a place above. Only the count is compared, so list
// each Id exactly once: the sort in controls() needs a different rank for each.
static_assert(std::size(kTabOrder) == kControlCount, "every control has its place in the Tab order");

constexpr const char* kX = "<EBAE>";
constexpr const char* kX2 = "<EBAE><EBA0>";
constexpr const char* kSquare = "<EBA0>";

// Builds the controls in drawing order: left to right within a row, so a
// control that shares a column with its left neighbour is drawn over it.
class Builder {
 public:
  rt::ControlSpec& label(Id id, int top, int left, int height, int width, const char* caption = "") {
    return add(id, rt::label(name_of(id), top, left, height, width, caption));
  }
  rt::ControlSpec& box(Id id, int top, int left, int width) {
    return add(id, rt::text_box(name_of(id), top, left, 3, width).framed());
  }
  rt::ControlSpec& button(Id id, int top, int left, int width, const char* caption) {
    return add(id, rt::button(name_of(id), top, left, 3, width, caption));
  }

  // Numbers the controls by their place in kTabOrder without moving them, since their order in the
  // list is the drawing order. The numbers run from 0 without gaps: a screen with no wa and b1
  // gives aone 4, not its rank 6. The list is moved out, so call this once, after the last control
  // is added.
  std::vector<rt::ControlSpec> controls() {
    std::array<int, kControlCount> rank{};
    for (std::size_t i = 0; i < std::size(kTabOrder); ++i)
      rank[static_cast<std::size_t>(kTabOrder[i])] = int(i);
    std::vector<std::size_t> by_tab(ids_.size());
    for (std::size_t i = 0; i < by_tab.size(); ++i) by_tab[i] = i;
    std::sort(by_tab.begin(), by_tab.end(), [&](std::size_t a, std::size_t b) {
      return rank[static_cast<std::size_t>(ids_[a])] < rank[static_cast<std::size_t>(ids_[b])];
    });
    for (std::size_t n = 0; n < by_tab.size(); ++n) controls_[by_tab[n]].tab(static_cast<int>(n));
    return std::move(controls_);
  }

 private:
  // ids_ and controls_ grow together, so one index fits both. The reference returned lets the
  // caller chain settings onto the new control, but holds only until the next add, when the vector
  // may move its elements.
  rt::ControlSpec& add(Id id, rt::ControlSpec spec) {
    ids_.push_back(id);
    controls_.push_back(std::move(spec));
    return controls_.back();
  }
  std::vector<Id> ids_;
  std::vector<rt::ControlSpec> controls_;
};

void level_and_question(Builder& b) {
  b.label(Id::dan, 0, 47, 3, 12)
      .colours(palette::kLevelText, palette::kLevelBack)
      .framed(Border::Double)
      .aligned(Align::Centre);
  b.label(Id::mon, 0, 59, 3, 13)
      .colours(palette::kQuestionText, palette::kQuestionBack)
      .framed(Border::Double)
      .aligned(Align::Centre);
}

// aone x² [wa b1 x] seki c1
void problem_row(Builder& b, const Shape& s) {
  b.label(Id::aone, 1, 0, 2, 8).aligned(Align::Right);
  b.label(Id::Label1_0, 1, 9, 2, 4, kX2);
  // With no x term the constant and its sign close up to column 13, where wa would stand, and the
  // sign is a fixed minus.
  if (!s.x_term) {
    b.label(Id::seki, 1, 13, 2, 2, "－");
    b.label(Id::c1, 1, 15, 2, 8);
    return;
  }
  b.label(Id::wa, 1, 13, 2, 2, "＋");
  b.label(Id::b1, 1, 15, 2, 6).aligned(Align::Centre);
  if (s.x_label_hides)
    b.label(Id::kkkk, 1, 21, 2, 2, kX);
  else
    b.label(Id::Label5_0, 1, 21, 2, 3, kX);
  // Label5_0 covers columns 21 to 23 and a three-cell seki 23 to 25, so each shares its last
  // column with the next label. They must be added left to right for the later one to win that
  // cell.
  b.label(Id::seki, 1, 23, 2, s.x_label_hides ? 2 : 3, "＋");
  b.label(Id::c1, 1, 25, 2, 8);
}

// ＝ kake （ a2 x² [kigou1 a3 x] kigou2 a4 ）, hidden until its level.
void factor_out_row(Builder& b, const Shape& s) {
  b.label(Id::equ, 4, 1, 2, 2, "＝").hidden();
  b.box(Id::kake, 3, 3, 6).hidden();
  b.label(Id::kako1, 4, 9, 2, 2, "（").hidden();
  b.box(Id::a2, 3, 11, 6).hidden();
  b.label(Id::x3, 4, 17, 2, 4, kX2).hidden();
  const char* constant_sign = s.second_sign_minus ? "－" : "＋";
  // kigou2 stands at column 36 after an x term and at 21 without one, in the place of kigou1; the
  // closing bracket moves from 50 to 37.
  if (s.x_term) {
    b.button(Id::kigou1, 3, 21, 6, "＋").hidden();
    b.box(Id::a3, 3, 27, 6).hidden();
    b.label(Id::x, 4, 33, 2, 3, kX).hidden();
    b.button(Id::kigou2, 3, 36, 6, constant_sign).hidden();
    b.box(Id::a4, 3, 42, 8).hidden();
    b.label(Id::kako2, 4, 50, 2, 3, "）").hidden();
  } else {
    b.button(Id::kigou2, 3, 21, 6, constant_sign).hidden();
    b.box(Id::a4, 3, 28, 8).hidden();
    b.label(Id::kako2, 4, 37, 2, 2, "）").hidden();
  }
}

// Where the boxes wait for level 2 they are both hidden and disabled, so showing one means undoing
// both.
rt::ControlSpec& x_box(rt::ControlSpec& box, const Shape& s) {
  return s.x_boxes_from_level2 ? box.hidden().disabled() : box;
}

// ＝ kake2 （ d(0) x FUGOU1 d(1) ） and then the second bracket, the square,
// or either; the common factor kake2 only where there is a top level above
// the first.
void answer_row(Builder& b, const Shape& s) {
  b.label(Id::Label8_0, 7, 1, 2, 2, "＝");
  if (s.levels > 1) b.box(Id::kake2, 6, 3, 6).hidden();
  b.label(Id::Label4_0, 7, 9, 2, 2, "（");
  x_box(b.box(Id::d0, 6, 11, 5), s);
  b.label(Id::Label9_0, 7, 16, 2, 2, kX);
  b.button(Id::FUGOU1, 6, 18, 6, "＋");
  b.box(Id::d1, 6, 24, 7);
  b.label(Id::Label10_0, 7, 31, 2, 2, "）");
  // A squared bracket ends the row here: it has no d2, d3 or FUGOU2, so code that looks them up by
  // name must expect none.
  if (s.answer == Answer::Square) {
    b.label(Id::tt, 6, 32, 1, 3, kSquare);
    return;
  }
  const bool either = s.answer == Answer::Either;
  if (either) b.label(Id::TWO, 6, 32, 1, 2, kSquare).hidden();
  b.label(either ? Id::FR : Id::Label8_1, 7, 33, 2, 2, "（");
  x_box(b.box(Id::d2, 6, 36, 5), s);
  if (either)
    b.label(Id::XXXX, 7, 41, 2, 2, kX);
  else
    b.label(Id::Label9_1, 7, 41, 2, 3, kX);
  b.button(Id::FUGOU2, 6, 43, 6, s.second_sign_minus ? "－" : "＋");
  b.box(Id::d3, 6, 49, 7);
  b.label(either ? Id::BK : Id::Label10_1, 7, 56, 2, 2, "）");
}

// 検算 over kekka1 x² tasi kekka2 x tase kekka3, all hidden until 展開.
void check_row(Builder& b) {
  b.label(Id::na, 10, 0, 3, 8, "検算")
      .colours(palette::kCheckTitleText, palette::kCheckTitleBack)
      .framed(Border::Double)
      .aligned(Align::Centre)
      .hidden();
  // kekka1 starts 11 columns before xxx, and kekka2 11 before xx, so the frames fit while
  // kResultRoom is at most 9; a wider one would lie partly under the label drawn after it.
  const int result = kResultRoom + 2;  // a frame round the room of a coefficient
  b.label(Id::kekka1, 13, 0, 3, result).framed().aligned(Align::Right).hidden();
  b.label(Id::xxx, 14, 11, 2, 4, kX2).hidden();
  b.label(Id::tasi, 14, 15, 2, 2, "＋").hidden();
  b.label(Id::kekka2, 13, 17, 3, result).framed().aligned(Align::Centre).hidden();
  b.label(Id::xx, 14, 28, 2, 3, kX).hidden();
  b.label(Id::tase, 14, 30, 2, 2, "＋").hidden();
  b.label(Id::kekka3, 13, 32, 3, result).framed().hidden();
}

void buttons(Builder& b, const Shape& s) {
  const int wide = s.wide_buttons ? 14 : 13;
  b.button(Id::syutudai, 17, 2, 13, s.wide_buttons ? "  出  題(&A)" : " 出  題(&A)");
  b.button(Id::kenzan, 17, 16, wide, " 展  開(&C)");
  // The access key U belongs to up on a three-level screen and to up2 on a two-level one, so tell
  // the buttons apart by Id, not by key.
  if (s.levels == 3) {
    b.button(Id::up, 17, 32, 18, "レベルアップ2(&U)");
    b.button(Id::up2, 17, 53, 18, "レベルアップ3(&T)");
  } else if (s.levels == 2) {
    b.button(Id::up2, 17, 31, 18, "レベルアップ2(&U)");
  }
  b.button(Id::MAE, 20, 2, 13, "メニュ－(&M)");
  if (s.answer == Answer::Either) {
    b.button(Id::NIJYOU, 20, 16, 13, " ２乗型(&P)");
    b.button(Id::OWARI, 20, 32, 18, " 終  了(&X)");
  } else {
    b.button(Id::OWARI, 20, 16, wide, " 終  了(&X)");
  }
}

}  // namespace

rt::FormSpec build_drill_screen(const Shape& shape) {
  Builder b;
  level_and_question(b);
  problem_row(b, shape);
  if (shape.levels > 1) factor_out_row(b, shape);
  answer_row(b, shape);
  check_row(b);
  buttons(b, shape);
  return rt::FormSpec{
      .name = shape.name,
      .caption = "因数分解",
      .width = shape.width,
      .frame = rt::Frame::Single,
      .controls = b.controls(),
  };
}

}  // namespace drill
