// The form case3 as its template: every control with its initial properties.
#include "case3/case3.h"

namespace case3 {

namespace {
constexpr auto Label = rt::ControlKind::Label;
constexpr auto Box = rt::ControlKind::TextBox;
constexpr auto Button = rt::ControlKind::CommandButton;
}  // namespace

const rt::FormSpec& case3_spec() {
  static const rt::FormSpec spec{
      "case3",
      "因数分解",
      0,
      0,
      25,
      80,
      7,
      0,
      4,
      {
          // name, kind, top, left, height, width, caption, fore, back, border, align, visible, enabled,
          // TabIndex
          {"dan", Label, 0, 47, 3, 12, "", 6, 3, 2, 2, true, true, 41},
          {"mon", Label, 0, 59, 3, 13, "", 2, 6, 2, 2, true, true, 40},
          {"aone", Label, 1, 0, 2, 8, "", 7, 0, 0, 1, true, true, 5},
          {"Label1(0)", Label, 1, 9, 2, 4, "<EBAE><EBA0>", 7, 0, 0, 0, true, true, 3},
          {"seki", Label, 1, 13, 2, 2, "－", 7, 0, 0, 0, true, true, 6},
          {"c1", Label, 1, 15, 2, 8, "", 7, 0, 0, 0, true, true, 7},
          {"equ", Label, 4, 1, 2, 2, "＝", 7, 0, 0, 0, false, true, 36},
          {"kake", Box, 3, 3, 3, 6, "", 7, 0, 1, 0, false, true, 32},
          {"kako1", Label, 4, 9, 2, 2, "（", 7, 0, 0, 0, false, true, 33},
          {"a2", Box, 3, 11, 3, 6, "", 7, 0, 1, 0, false, true, 34},
          {"x3", Label, 4, 17, 2, 4, "<EBAE><EBA0>", 7, 0, 0, 0, false, true, 35},
          {"kigou2", Button, 3, 21, 3, 6, "－", 7, 0, 0, 0, false, true, 37},
          {"a4", Box, 3, 28, 3, 8, "", 7, 0, 1, 0, false, true, 38},
          {"kako2", Label, 4, 37, 2, 2, "）", 7, 0, 0, 0, false, true, 39},
          {"Label8(0)", Label, 7, 1, 2, 2, "＝", 7, 0, 0, 0, true, true, 8},
          {"kake2", Box, 6, 3, 3, 6, "", 7, 0, 1, 0, false, true, 31},
          {"Label4(0)", Label, 7, 9, 2, 2, "（", 7, 0, 0, 0, true, true, 30},
          {"d(0)", Box, 6, 11, 3, 5, "", 7, 0, 1, 0, true, true, 9},
          {"Label9(0)", Label, 7, 16, 2, 2, "<EBAE>", 7, 0, 0, 0, true, true, 10},
          {"FUGOU1", Button, 6, 18, 3, 6, "＋", 7, 0, 0, 0, true, true, 12},
          {"d(1)", Box, 6, 24, 3, 7, "", 7, 0, 1, 0, true, true, 13},
          {"Label10(0)", Label, 7, 31, 2, 2, "）", 7, 0, 0, 0, true, true, 11},
          {"Label8(1)", Label, 7, 33, 2, 2, "（", 7, 0, 0, 0, true, true, 14},
          {"d(2)", Box, 6, 36, 3, 5, "", 7, 0, 1, 0, true, true, 15},
          {"Label9(1)", Label, 7, 41, 2, 3, "<EBAE>", 7, 0, 0, 0, true, true, 16},
          {"FUGOU2", Button, 6, 43, 3, 6, "－", 7, 0, 0, 0, true, true, 17},
          {"d(3)", Box, 6, 49, 3, 7, "", 7, 0, 1, 0, true, true, 18},
          {"Label10(1)", Label, 7, 56, 2, 2, "）", 7, 0, 0, 0, true, true, 19},
          {"na", Label, 10, 0, 3, 8, "検算", 3, 6, 2, 2, false, true, 28},
          {"kekka1", Label, 13, 0, 3, 11, "", 7, 0, 1, 1, false, true, 21},
          {"xxx", Label, 14, 11, 2, 4, "<EBAE><EBA0>", 7, 0, 0, 0, false, true, 22},
          {"tasi", Label, 14, 15, 2, 2, "＋", 7, 0, 0, 0, false, true, 23},
          {"kekka2", Label, 13, 17, 3, 11, "", 7, 0, 1, 2, false, true, 25},
          {"xx", Label, 14, 28, 2, 3, "<EBAE>", 7, 0, 0, 0, false, true, 24},
          {"tase", Label, 14, 30, 2, 2, "＋", 7, 0, 0, 0, false, true, 26},
          {"kekka3", Label, 13, 32, 3, 11, "", 7, 0, 1, 0, false, true, 27},
          {"syutudai", Button, 17, 2, 3, 13, " 出  題(&A)", 7, 0, 0, 0, true, true, 0},
          {"kenzan", Button, 17, 16, 3, 13, " 展  開(&C)", 7, 0, 0, 0, true, true, 1},
          {"up2", Button, 17, 31, 3, 18, "レベルアップ2(&U)", 7, 0, 0, 0, true, true, 29},
          {"MAE", Button, 20, 2, 3, 13, "メニュ－(&M)", 7, 0, 0, 0, true, true, 20},
          {"OWARI", Button, 20, 16, 3, 13, " 終  了(&X)", 7, 0, 0, 0, true, true, 2},
      }};
  return spec;
}

}  // namespace case3
