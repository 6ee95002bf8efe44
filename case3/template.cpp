// The form case3 as its template: every control with its initial properties.
#include "case3/case3.h"
#include "drill/palette.h"

namespace case3 {

// Builds the screen as plain data: a captioned window of width 80 and its controls, with their
// places, frames, alignment, tab places and starting visibility. The numbers after a name are row,
// column, height and width, so dan at column 47 with 12 cells ends where mon begins at 59. The
// names are the link to the drill's code, which finds a control by them, d(0) as member 0 of d; a
// control renamed here is no longer found. What is set here is only the start: after Load,
// DrillForm::settle() writes the look its rules give over it.
const rt::FormSpec& case3_spec() {
  // Tab places do not follow the screen from top to bottom: syutudai, kenzan and OWARI hold 0 to
  // 2, ahead of d(0) at 9. The factor-out row and kake2 start hidden; look_levels() shows them at
  // the top level. The kekka labels are 11 wide and their frame takes a cell on each side, which
  // leaves the 9 cells of kResultRoom, so a new width here needs that constant changed too.
  static const rt::FormSpec spec{
      .name = "case3",
      .caption = "因数分解",
      .width = 80,
      .frame = rt::Frame::Single,
      .controls = {
          rt::label("dan", 0, 47, 3, 12)
              .colours(drill::palette::kLevelText, drill::palette::kLevelBack)
              .framed(rt::Border::Double)
              .aligned(rt::Align::Centre)
              .tab(41),
          rt::label("mon", 0, 59, 3, 13)
              .colours(drill::palette::kQuestionText, drill::palette::kQuestionBack)
              .framed(rt::Border::Double)
              .aligned(rt::Align::Centre)
              .tab(40),
          rt::label("aone", 1, 0, 2, 8).aligned(rt::Align::Right).tab(5),
          rt::label("Label1(0)", 1, 9, 2, 4, "<EBAE><EBA0>").tab(3),
          rt::label("seki", 1, 13, 2, 2, "－").tab(6),
          rt::label("c1", 1, 15, 2, 8).tab(7),
          rt::label("equ", 4, 1, 2, 2, "＝").hidden().tab(36),
          rt::text_box("kake", 3, 3, 3, 6).framed().hidden().tab(32),
          rt::label("kako1", 4, 9, 2, 2, "（").hidden().tab(33),
          rt::text_box("a2", 3, 11, 3, 6).framed().hidden().tab(34),
          rt::label("x3", 4, 17, 2, 4, "<EBAE><EBA0>").hidden().tab(35),
          rt::button("kigou2", 3, 21, 3, 6, "－").hidden().tab(37),
          rt::text_box("a4", 3, 28, 3, 8).framed().hidden().tab(38),
          rt::label("kako2", 4, 37, 2, 2, "）").hidden().tab(39),
          rt::label("Label8(0)", 7, 1, 2, 2, "＝").tab(8),
          rt::text_box("kake2", 6, 3, 3, 6).framed().hidden().tab(31),
          rt::label("Label4(0)", 7, 9, 2, 2, "（").tab(30),
          rt::text_box("d(0)", 6, 11, 3, 5).framed().tab(9),
          rt::label("Label9(0)", 7, 16, 2, 2, "<EBAE>").tab(10),
          rt::button("FUGOU1", 6, 18, 3, 6, "＋").tab(12),
          rt::text_box("d(1)", 6, 24, 3, 7).framed().tab(13),
          rt::label("Label10(0)", 7, 31, 2, 2, "）").tab(11),
          rt::label("Label8(1)", 7, 33, 2, 2, "（").tab(14),
          rt::text_box("d(2)", 6, 36, 3, 5).framed().tab(15),
          rt::label("Label9(1)", 7, 41, 2, 3, "<EBAE>").tab(16),
          rt::button("FUGOU2", 6, 43, 3, 6, "－").tab(17),
          rt::text_box("d(3)", 6, 49, 3, 7).framed().tab(18),
          rt::label("Label10(1)", 7, 56, 2, 2, "）").tab(19),
          rt::label("na", 10, 0, 3, 8, "検算")
              .colours(drill::palette::kCheckTitleText, drill::palette::kCheckTitleBack)
              .framed(rt::Border::Double)
              .aligned(rt::Align::Centre)
              .hidden()
              .tab(28),
          rt::label("kekka1", 13, 0, 3, 11).framed().aligned(rt::Align::Right).hidden().tab(21),
          rt::label("xxx", 14, 11, 2, 4, "<EBAE><EBA0>").hidden().tab(22),
          rt::label("tasi", 14, 15, 2, 2, "＋").hidden().tab(23),
          rt::label("kekka2", 13, 17, 3, 11).framed().aligned(rt::Align::Centre).hidden().tab(25),
          rt::label("xx", 14, 28, 2, 3, "<EBAE>").hidden().tab(24),
          rt::label("tase", 14, 30, 2, 2, "＋").hidden().tab(26),
          rt::label("kekka3", 13, 32, 3, 11).framed().hidden().tab(27),
          rt::button("syutudai", 17, 2, 3, 13, " 出  題(&A)").tab(0),
          rt::button("kenzan", 17, 16, 3, 13, " 展  開(&C)").tab(1),
          rt::button("up2", 17, 31, 3, 18, "レベルアップ2(&U)").tab(29),
          rt::button("MAE", 20, 2, 3, 13, "メニュ－(&M)").tab(20),
          rt::button("OWARI", 20, 16, 3, 13, " 終  了(&X)").tab(2),
      }};
  // The static local is made on the first call and lives to the end of the program, so the
  // reference stays valid for the caller.
  return spec;
}

}  // namespace case3
