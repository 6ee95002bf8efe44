// The form case2 as its template: every control with its initial properties.
#include "case2/case2.h"

namespace case2 {

namespace {
constexpr auto Label = rt::ControlKind::Label;
constexpr auto Box = rt::ControlKind::TextBox;
constexpr auto Button = rt::ControlKind::CommandButton;
}  // namespace

const rt::FormSpec& case2_spec() {
  static const rt::FormSpec spec{
      "case2",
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
          {"Label1(0)", Label, 1, 9, 2, 4, "<EBAE><EBA0>", 7, 0, 0, 0, true, true, 3},
          {"Label5(0)", Label, 1, 21, 2, 3, "<EBAE>", 7, 0, 0, 0, true, true, 7},
          {"Label8(0)", Label, 7, 1, 2, 2, "＝", 7, 0, 0, 0, true, true, 10},
          {"Label4(0)", Label, 7, 9, 2, 2, "（", 7, 0, 0, 0, true, true, 27},
          {"kako1", Label, 4, 9, 2, 2, "（", 7, 0, 0, 0, false, true, 30},
          {"equ", Label, 4, 1, 2, 2, "＝", 7, 0, 0, 0, false, true, 33},
          {"kake", Box, 3, 3, 3, 6, "", 7, 0, 1, 0, false, true, 29},
          {"kake2", Box, 6, 3, 3, 6, "", 7, 0, 1, 0, false, true, 28},
          {"wa", Label, 1, 13, 2, 2, "＋", 7, 0, 0, 0, true, true, 4},
          {"seki", Label, 1, 23, 2, 3, "＋", 7, 0, 0, 0, true, true, 8},
          {"kigou1", Button, 3, 21, 3, 6, "＋", 7, 0, 0, 0, false, true, 34},
          {"kigou2", Button, 3, 36, 3, 6, "＋", 7, 0, 0, 0, false, true, 37},
          {"kako2", Label, 4, 50, 2, 3, "）", 7, 0, 0, 0, false, true, 39},
          {"a4", Box, 3, 42, 3, 8, "", 7, 0, 1, 0, false, true, 38},
          {"a2", Box, 3, 11, 3, 6, "", 7, 0, 1, 0, false, true, 31},
          {"a3", Box, 3, 27, 3, 6, "", 7, 0, 1, 0, false, true, 35},
          {"xxx", Label, 14, 11, 2, 4, "<EBAE><EBA0>", 7, 0, 0, 0, false, true, 18},
          {"tasi", Label, 14, 15, 2, 2, "＋", 7, 0, 0, 0, false, true, 19},
          {"xx", Label, 14, 28, 2, 3, "<EBAE>", 7, 0, 0, 0, false, true, 20},
          {"tase", Label, 14, 30, 2, 2, "＋", 7, 0, 0, 0, false, true, 22},
          {"kekka2", Label, 13, 17, 3, 11, "", 7, 0, 1, 2, false, true, 21},
          {"kekka1", Label, 13, 0, 3, 11, "", 7, 0, 1, 1, false, true, 17},
          {"Label9(0)", Label, 7, 16, 2, 2, "<EBAE>", 7, 0, 0, 0, true, true, 12},
          {"d(0)", Box, 6, 11, 3, 5, "", 7, 0, 1, 0, false, false, 11},
          {"d(1)", Box, 6, 24, 3, 7, "", 7, 0, 1, 0, true, true, 15},
          {"FUGOU1", Button, 6, 18, 3, 6, "＋", 7, 0, 0, 0, true, true, 14},
          {"b1", Label, 1, 15, 2, 6, "", 7, 0, 0, 2, true, true, 5},
          {"c1", Label, 1, 25, 2, 8, "", 7, 0, 0, 0, true, true, 9},
          {"aone", Label, 1, 0, 2, 8, "", 7, 0, 0, 1, true, true, 6},
          {"na", Label, 10, 0, 3, 8, "検算", 3, 6, 2, 2, false, true, 24},
          {"up2", Button, 17, 53, 3, 18, "レベルアップ3(&T)", 7, 0, 0, 0, true, true, 26},
          {"up", Button, 17, 32, 3, 18, "レベルアップ2(&U)", 7, 0, 0, 0, true, true, 25},
          {"mon", Label, 0, 59, 3, 13, "", 2, 6, 2, 2, true, true, 40},
          {"dan", Label, 0, 47, 3, 12, "", 6, 3, 2, 2, true, true, 41},
          {"kekka3", Label, 13, 32, 3, 11, "", 7, 0, 1, 0, false, true, 23},
          {"x", Label, 4, 33, 2, 3, "<EBAE>", 7, 0, 0, 0, false, true, 36},
          {"x3", Label, 4, 17, 2, 4, "<EBAE><EBA0>", 7, 0, 0, 0, false, true, 32},
          {"Label10(0)", Label, 7, 31, 2, 2, "）", 7, 0, 0, 0, true, true, 13},
          {"tt", Label, 6, 32, 1, 3, "<EBA0>", 7, 0, 0, 0, true, true, 42},
          {"MAE", Button, 20, 2, 3, 13, "メニュ－(&M)", 7, 0, 0, 0, true, true, 16},
          {"syutudai", Button, 17, 2, 3, 13, " 出  題(&A)", 7, 0, 0, 0, true, true, 0},
          {"OWARI", Button, 20, 16, 3, 13, " 終  了(&X)", 7, 0, 0, 0, true, true, 2},
          {"kenzan", Button, 17, 16, 3, 13, " 展  開(&C)", 7, 0, 0, 0, true, true, 1},
      }};
  return spec;
}

}  // namespace case2
