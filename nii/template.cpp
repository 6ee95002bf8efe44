// The form nii as its template: every control with its initial properties.
#include "nii/nii.h"

namespace nii {

namespace {
// Short names for the kinds in the table below. Box rows take typed text, Button rows are pressed,
// and the & in a button's caption marks the letter that presses it together with Alt.
constexpr auto Label = rt::ControlKind::Label;
constexpr auto Box = rt::ControlKind::TextBox;
constexpr auto Button = rt::ControlKind::CommandButton;
}  // namespace

// The table is built on the first call and kept for the life of the program, so callers share one
// read-only spec. Controls are looked up by the names given here, and an indexed one such as
// c("d", 1) is the row "d(1)"; a row renamed here must be renamed wherever it is looked up. Rows
// run from top to bottom and left to right, while focus follows TabIndex instead: kake2 (34) comes
// before kake (35) although it lies below it. No TabIndex may be used twice, and syutudai has 0
// and so holds the focus on opening.
const rt::FormSpec& nii_spec() {
  // The visible and enabled columns describe level 1 in the ordinary form, which is what a visit
  // opens with: the factor-out row, the check row, TWO, d(0) and d(2) are hidden. The two flags
  // are separate. d(0) and d(2) are also disabled, so raising the level has to set both, while the
  // factor-out boxes are enabled though hidden. The squared form reuses the place of the second
  // bracket: TWO stands at column 32 in row 6, just above the end of the first closing bracket,
  // and FR begins at column 33 in row 7.
  static const rt::FormSpec spec{
      "nii",
      "因数分解",
      0,
      0,
      25,
      78,
      7,
      0,
      4,
      {
          // name, kind, top, left, height, width, caption, fore, back, border, align, visible, enabled,
          // TabIndex
          {"dan", Label, 0, 47, 3, 12, "", 6, 3, 2, 2, true, true, 47},
          {"mon", Label, 0, 59, 3, 13, "", 2, 6, 2, 2, true, true, 46},
          {"aone", Label, 1, 0, 2, 8, "", 7, 0, 0, 1, true, true, 6},
          {"Label1(0)", Label, 1, 9, 2, 4, "<EBAE><EBA0>", 7, 0, 0, 0, true, true, 3},
          {"wa", Label, 1, 13, 2, 2, "＋", 7, 0, 0, 0, true, true, 4},
          {"b1", Label, 1, 15, 2, 6, "", 7, 0, 0, 2, true, true, 5},
          {"kkkk", Label, 1, 21, 2, 2, "<EBAE>", 7, 0, 0, 0, true, true, 7},
          {"seki", Label, 1, 23, 2, 2, "＋", 7, 0, 0, 0, true, true, 8},
          {"c1", Label, 1, 25, 2, 8, "", 7, 0, 0, 0, true, true, 9},
          {"kake", Box, 3, 3, 3, 6, "", 7, 0, 1, 0, false, true, 35},
          {"a2", Box, 3, 11, 3, 6, "", 7, 0, 1, 0, false, true, 37},
          {"kigou1", Button, 3, 21, 3, 6, "＋", 7, 0, 0, 0, false, true, 40},
          {"a3", Box, 3, 27, 3, 6, "", 7, 0, 1, 0, false, true, 41},
          {"kigou2", Button, 3, 36, 3, 6, "＋", 7, 0, 0, 0, false, true, 43},
          {"a4", Box, 3, 42, 3, 8, "", 7, 0, 1, 0, false, true, 44},
          {"equ", Label, 4, 1, 2, 2, "＝", 7, 0, 0, 0, false, true, 39},
          {"kako1", Label, 4, 9, 2, 2, "（", 7, 0, 0, 0, false, true, 36},
          {"x3", Label, 4, 17, 2, 4, "<EBAE><EBA0>", 7, 0, 0, 0, false, true, 38},
          {"x", Label, 4, 33, 2, 3, "<EBAE>", 7, 0, 0, 0, false, true, 42},
          {"kako2", Label, 4, 50, 2, 3, "）", 7, 0, 0, 0, false, true, 45},
          {"kake2", Box, 6, 3, 3, 6, "", 7, 0, 1, 0, false, true, 34},
          {"d(0)", Box, 6, 11, 3, 5, "", 7, 0, 1, 0, false, false, 11},
          {"FUGOU1", Button, 6, 18, 3, 6, "＋", 7, 0, 0, 0, true, true, 14},
          {"d(1)", Box, 6, 24, 3, 7, "", 7, 0, 1, 0, true, true, 15},
          {"TWO", Label, 6, 32, 1, 2, "<EBA0>", 7, 0, 0, 0, false, true, 49},
          {"d(2)", Box, 6, 36, 3, 5, "", 7, 0, 1, 0, false, false, 17},
          {"FUGOU2", Button, 6, 43, 3, 6, "＋", 7, 0, 0, 0, true, true, 19},
          {"d(3)", Box, 6, 49, 3, 7, "", 7, 0, 1, 0, true, true, 20},
          {"Label8(0)", Label, 7, 1, 2, 2, "＝", 7, 0, 0, 0, true, true, 10},
          {"Label4(0)", Label, 7, 9, 2, 2, "（", 7, 0, 0, 0, true, true, 33},
          {"Label9(0)", Label, 7, 16, 2, 2, "<EBAE>", 7, 0, 0, 0, true, true, 12},
          {"Label10(0)", Label, 7, 31, 2, 2, "）", 7, 0, 0, 0, true, true, 13},
          {"FR", Label, 7, 33, 2, 2, "（", 7, 0, 0, 0, true, true, 16},
          {"XXXX", Label, 7, 41, 2, 2, "<EBAE>", 7, 0, 0, 0, true, true, 18},
          {"BK", Label, 7, 56, 2, 2, "）", 7, 0, 0, 0, true, true, 21},
          {"na", Label, 10, 0, 3, 8, "検算", 3, 6, 2, 2, false, true, 30},
          {"kekka1", Label, 13, 0, 3, 11, "", 7, 0, 1, 1, false, true, 23},
          {"kekka2", Label, 13, 17, 3, 11, "", 7, 0, 1, 2, false, true, 27},
          {"kekka3", Label, 13, 32, 3, 11, "", 7, 0, 1, 0, false, true, 29},
          {"xxx", Label, 14, 11, 2, 4, "<EBAE><EBA0>", 7, 0, 0, 0, false, true, 24},
          {"tasi", Label, 14, 15, 2, 2, "＋", 7, 0, 0, 0, false, true, 25},
          {"xx", Label, 14, 28, 2, 3, "<EBAE>", 7, 0, 0, 0, false, true, 26},
          {"tase", Label, 14, 30, 2, 2, "＋", 7, 0, 0, 0, false, true, 28},
          {"syutudai", Button, 17, 2, 3, 13, " 出  題(&A)", 7, 0, 0, 0, true, true, 0},
          {"kenzan", Button, 17, 16, 3, 13, " 展  開(&C)", 7, 0, 0, 0, true, true, 1},
          {"up", Button, 17, 32, 3, 18, "レベルアップ2(&U)", 7, 0, 0, 0, true, true, 31},
          {"up2", Button, 17, 53, 3, 18, "レベルアップ3(&T)", 7, 0, 0, 0, true, true, 32},
          {"MAE", Button, 20, 2, 3, 13, "メニュ－(&M)", 7, 0, 0, 0, true, true, 22},
          {"NIJYOU", Button, 20, 16, 3, 13, " ２乗型(&P)", 7, 0, 0, 0, true, true, 48},
          {"OWARI", Button, 20, 32, 3, 18, " 終  了(&X)", 7, 0, 0, 0, true, true, 2},
      }};
  return spec;
}

}  // namespace nii
