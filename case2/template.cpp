// The form case2 as its template: every control with its initial properties.
#include "case2/case2.h"
#include "drill/palette.h"

namespace case2 {

// The object is built on the first call, once even if several threads arrive together, and later
// calls skip straight to the return. Being local, it also does not depend on the order in which
// the static objects of other source files are set up. The name passed to each control is the key
// other code finds it by, and an array element carries its index inside that string, as in d(0)
// and d(1), so a renamed control breaks its lookups without a compile error.
const rt::FormSpec& case2_spec() {
  // The numbers after a name are row, column, height and width: dan starts at column 47 and is 12
  // wide, so mon follows at 59. Focus order comes from tab(), not from the order of the list:
  // syutudai stands near the end yet has tab 0. The tab numbers run from 0 to 42 without gap or
  // repeat, so a new control needs a fresh one. The form opens at level 1, where the x²
  // coefficient is blank, so d(0) starts hidden and, alone among the controls, disabled too.
  static const rt::FormSpec spec{
      .name = "case2",
      .caption = "因数分解",
      .frame = rt::Frame::Single,
      .controls = {
          rt::label("Label1(0)", 1, 9, 2, 4, "<EBAE><EBA0>").tab(3),
          rt::label("Label5(0)", 1, 21, 2, 3, "<EBAE>").tab(7),
          rt::label("Label8(0)", 7, 1, 2, 2, "＝").tab(10),
          rt::label("Label4(0)", 7, 9, 2, 2, "（").tab(27),
          rt::label("kako1", 4, 9, 2, 2, "（").hidden().tab(30),
          rt::label("equ", 4, 1, 2, 2, "＝").hidden().tab(33),
          rt::text_box("kake", 3, 3, 3, 6).framed().hidden().tab(29),
          rt::text_box("kake2", 6, 3, 3, 6).framed().hidden().tab(28),
          rt::label("wa", 1, 13, 2, 2, "＋").tab(4),
          rt::label("seki", 1, 23, 2, 3, "＋").tab(8),
          rt::button("kigou1", 3, 21, 3, 6, "＋").hidden().tab(34),
          rt::button("kigou2", 3, 36, 3, 6, "＋").hidden().tab(37),
          rt::label("kako2", 4, 50, 2, 3, "）").hidden().tab(39),
          rt::text_box("a4", 3, 42, 3, 8).framed().hidden().tab(38),
          rt::text_box("a2", 3, 11, 3, 6).framed().hidden().tab(31),
          rt::text_box("a3", 3, 27, 3, 6).framed().hidden().tab(35),
          rt::label("xxx", 14, 11, 2, 4, "<EBAE><EBA0>").hidden().tab(18),
          rt::label("tasi", 14, 15, 2, 2, "＋").hidden().tab(19),
          rt::label("xx", 14, 28, 2, 3, "<EBAE>").hidden().tab(20),
          rt::label("tase", 14, 30, 2, 2, "＋").hidden().tab(22),
          rt::label("kekka2", 13, 17, 3, 11).framed().aligned(rt::Align::Centre).hidden().tab(21),
          rt::label("kekka1", 13, 0, 3, 11).framed().aligned(rt::Align::Right).hidden().tab(17),
          rt::label("Label9(0)", 7, 16, 2, 2, "<EBAE>").tab(12),
          rt::text_box("d(0)", 6, 11, 3, 5).framed().hidden().disabled().tab(11),
          rt::text_box("d(1)", 6, 24, 3, 7).framed().tab(15),
          rt::button("FUGOU1", 6, 18, 3, 6, "＋").tab(14),
          rt::label("b1", 1, 15, 2, 6).aligned(rt::Align::Centre).tab(5),
          rt::label("c1", 1, 25, 2, 8).tab(9),
          rt::label("aone", 1, 0, 2, 8).aligned(rt::Align::Right).tab(6),
          rt::label("na", 10, 0, 3, 8, "検算")
              .colours(drill::palette::kCheckTitleText, drill::palette::kCheckTitleBack)
              .framed(rt::Border::Double)
              .aligned(rt::Align::Centre)
              .hidden()
              .tab(24),
          rt::button("up2", 17, 53, 3, 18, "レベルアップ3(&T)").tab(26),
          rt::button("up", 17, 32, 3, 18, "レベルアップ2(&U)").tab(25),
          rt::label("mon", 0, 59, 3, 13)
              .colours(drill::palette::kQuestionText, drill::palette::kQuestionBack)
              .framed(rt::Border::Double)
              .aligned(rt::Align::Centre)
              .tab(40),
          rt::label("dan", 0, 47, 3, 12)
              .colours(drill::palette::kLevelText, drill::palette::kLevelBack)
              .framed(rt::Border::Double)
              .aligned(rt::Align::Centre)
              .tab(41),
          rt::label("kekka3", 13, 32, 3, 11).framed().hidden().tab(23),
          rt::label("x", 4, 33, 2, 3, "<EBAE>").hidden().tab(36),
          rt::label("x3", 4, 17, 2, 4, "<EBAE><EBA0>").hidden().tab(32),
          rt::label("Label10(0)", 7, 31, 2, 2, "）").tab(13),
          rt::label("tt", 6, 32, 1, 3, "<EBA0>").tab(42),
          rt::button("MAE", 20, 2, 3, 13, "メニュ－(&M)").tab(16),
          rt::button("syutudai", 17, 2, 3, 13, " 出  題(&A)").tab(0),
          rt::button("OWARI", 20, 16, 3, 13, " 終  了(&X)").tab(2),
          rt::button("kenzan", 17, 16, 3, 13, " 展  開(&C)").tab(1),
      }};
  // The reference stays valid until the program ends, and since the object is const, callers share
  // one unchanging template; a form's running state has to live elsewhere.
  return spec;
}

}  // namespace case2
