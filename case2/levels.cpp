// The level buttons of case2: up between levels 1 and 2, up2 to level 3 and
// back to level 1. Their captions carry the state; each click makes at most
// one transition and ends with a new problem.
#include "case2/case2.h"

namespace case2 {

namespace {
constexpr const char* kUp = "レベルアップ2(&U)";
constexpr const char* kUp2 = "レベルアップ3(&T)";
constexpr const char* kUpBack = "元のレベルへ(&B)";
constexpr const char* kUp2Back = "元のレベルへ(&D)";
constexpr const char* kPlus = "＋";

void show(rt::Control& ctl, bool shown) {
  ctl.visible = shown;
  ctl.enabled = shown;
}
}  // namespace

// Going up resets the colours of kekka2 and kekka3 only; going back all three.
void Case2::clear_check_captions(bool all_colours) {
  for (const char* name : {"kekka1", "kekka2", "kekka3"}) c(name).caption.clear();
  if (all_colours) c("kekka1").fore = 7;
  c("kekka2").fore = 7;
  c("kekka3").fore = 7;
}

void Case2::up() {
  if (level == 1) {
    show(c("d", 0), true);
    show(c("aone"), true);
    level = 2;
    c("d", 1).text.clear();
    clear_check_captions(false);
    show_level();
    c("up").caption = kUpBack;
    syutudai();
  } else if (level == 2) {
    c("kake").text.clear();
    c("kake2").text.clear();
    show(c("d", 0), false);
    c("b1").caption.clear();
    c("c1").caption.clear();
    c("d", 1).text.clear();
    c("d", 0).text.clear();
    for (const char* name : {"FUGOU1", "wa", "seki"}) c(name).caption = kPlus;
    show(c("aone"), false);
    level = 1;
    show_level();
    c("up").caption = kUp;
    c("kekka1").visible = false;
    clear_check_captions(true);
    syutudai();
  }
  // At level 3 only up2 leads back.
}

void Case2::up2() {
  if (level != 3) {
    show(c("d", 0), true);
    show(c("aone"), true);
    show(c("kake2"), true);
    level = 3;
    c("d", 1).text.clear();
    clear_check_captions(false);
    show_level();
    for (const char* name :
         {"kake", "kako1", "kako2", "a2", "a3", "a4", "x3", "x", "kigou1", "kigou2", "equ"})
      c(name).visible = true;
    for (const char* name : {"kigou1", "kigou2", "a2", "a3", "a4"}) c(name).enabled = true;
    c("up2").caption = kUp2Back;
  } else {
    show(c("kake2"), false);
    for (const char* name : {"kake", "kako1", "kako2"}) c(name).visible = false;
    c("kake").text.clear();
    c("kake2").text.clear();
    for (const char* name : {"a2", "a3", "a4", "x3", "x", "kigou1", "kigou2", "equ"}) c(name).visible = false;
    for (const char* name : {"kigou1", "kigou2", "a2", "a3", "a4"}) c(name).enabled = false;
    c("b1").caption.clear();
    c("c1").caption.clear();
    c("d", 1).text.clear();
    c("d", 0).text.clear();
    show(c("d", 0), false);
    for (const char* name : {"FUGOU1", "kigou1", "kigou2"}) c(name).caption = kPlus;
    c("aone").caption.clear();  // it stays on screen, empty
    c("wa").caption = kPlus;
    c("seki").caption = kPlus;
    level = 1;
    show_level();
    c("up2").caption = kUp2;
    c("up").caption = kUp;
    c("kekka1").visible = false;
    clear_check_captions(true);
  }
  syutudai();
}

}  // namespace case2
