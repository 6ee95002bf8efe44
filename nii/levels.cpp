// The level buttons and the answer-form toggle of nii. up moves between
// levels 1 and 2, up2 to level 3 and back to level 1; each ends by setting a
// problem. NIJYOU switches between two factors and one squared factor.
#include "nii/nii.h"

namespace nii {

namespace {
constexpr const char* kUp = "レベルアップ2(&U)";
constexpr const char* kUp2 = "レベルアップ3(&T)";
constexpr const char* kUpBack = "元のレベルへ(&B)";
constexpr const char* kUp2Back = "元のレベルへ(&D)";
// NIJYOU names the form a press switches to.
constexpr const char* kToSquared = "２乗型(&P)";
constexpr const char* kToOrdinary = "通常型(&P)";
}  // namespace

void Nii::show_ordinary_form() {
  c("TWO").visible = false;
  for (const char* name : {"FR", "XXXX", "BK"}) c(name).visible = true;
  c("d", 3).visible = true;
  if (level > 1) c("d", 2).visible = true;
  c("FUGOU2").visible = true;
  c("FUGOU2").enabled = true;
  c("NIJYOU").caption = kToSquared;
}

void Nii::show_squared_form() {
  c("TWO").visible = true;
  for (const char* name : {"FR", "XXXX", "BK"}) c(name).visible = false;
  c("d", 2).visible = false;
  c("d", 3).visible = false;
  c("FUGOU2").visible = false;
  c("FUGOU2").enabled = false;
  c("NIJYOU").caption = kToOrdinary;
}

// The boxes keep their texts, the problem and the check row stay.
void Nii::nijyou() {
  if (ansform != -1) {
    show_squared_form();
    ansform = static_cast<std::int16_t>(-ansform);
    sqans = 1;
  } else {
    show_ordinary_form();
    ansform = static_cast<std::int16_t>(-ansform);
    sqans = 0;
  }
}

void Nii::show_factor_out_row(bool shown) {
  for (const char* name : {"kake", "kako1", "kako2", "a2", "a3", "a4", "x3", "x", "kigou1", "kigou2", "equ"})
    c(name).visible = shown;
  for (const char* name : {"kigou1", "kigou2", "a2", "a3", "a4"}) c(name).enabled = shown;
}

// What both ways back to level 1 do before the new problem: an empty
// problem row and answer row, hidden check row.
void Nii::clear_for_level_change() {
  c("kake").text.clear();
  c("kake2").text.clear();
  c("b1").caption.clear();
  c("c1").caption.clear();
  for (int i : {1, 3, 0, 2}) c("d", i).text.clear();
  for (int i : {0, 2}) {
    c("d", i).enabled = false;
    c("d", i).visible = false;
  }
  for (const char* name : {"FUGOU1", "FUGOU2", "wa", "seki"}) c(name).caption = "＋";
  level = 1;
  show_level();
  c("kekka1").visible = false;
  for (const char* name : {"kekka1", "kekka2", "kekka3"}) {
    c(name).caption.clear();
    c(name).fore = 7;
  }
}

// The flag keeps one press from raising the level and then, seeing the new
// level, lowering it again.
void Nii::up() {
  bool raised = false;
  if (level == 1) {
    for (int i : {0, 2}) c("d", i).enabled = true;
    c("d", 0).visible = true;
    if (ansform == 1) c("d", 2).visible = true;
    c("aone").visible = true;
    c("aone").enabled = true;
    level = 2;
    c("d", 1).text.clear();
    c("d", 3).text.clear();
    for (const char* name : {"kekka1", "kekka2", "kekka3"}) c(name).caption.clear();
    c("kekka2").fore = 7;
    c("kekka3").fore = 7;
    show_level();
    raised = true;
    c("up").caption = kUpBack;
    syutudai();
  }
  if (level == 2 && !raised) {
    clear_for_level_change();
    c("aone").visible = false;
    c("aone").enabled = false;
    c("up").caption = kUp;
    syutudai();
  }
}

void Nii::up2() {
  bool raised = false;
  if (level == 1 || level == 2) {
    for (int i : {0, 2}) c("d", i).enabled = true;
    c("d", 0).visible = true;
    if (ansform == 1) c("d", 2).visible = true;
    c("aone").visible = true;
    c("aone").enabled = true;
    c("kake2").visible = true;
    c("kake2").enabled = true;
    level = 3;
    c("d", 1).text.clear();
    c("d", 3).text.clear();
    for (const char* name : {"kekka1", "kekka2", "kekka3"}) c(name).caption.clear();
    c("kekka2").fore = 7;
    c("kekka3").fore = 7;
    show_level();
    raised = true;
    show_factor_out_row(true);
    c("up2").caption = kUp2Back;
    syutudai();
  }
  if (level == 3 && !raised) {
    c("kake2").visible = false;
    c("kake2").enabled = false;
    show_factor_out_row(false);
    clear_for_level_change();
    for (const char* name : {"kigou1", "kigou2"}) c(name).caption = "＋";
    c("aone").caption.clear();  // it stays visible
    c("up2").caption = kUp2;
    c("up").caption = kUp;
    syutudai();
  }
}

}  // namespace nii
