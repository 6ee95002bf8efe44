// The controls of the drill screens by name: one enum for every control any
// drill has, named as the controls are, so that a handler or a rule names a
// control the compiler knows. Each form resolves the ids to its controls
// once, when it is made; a control its screen lacks is null there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace drill {

// The x macro lists each control once: its id and its name on the form.
#define SOLNIKA_DRILL_CONTROLS(X)                                                                              \
  /* the level and the question count */                                                                       \
  X(dan, "dan")                                                                                                \
  X(mon, "mon") /* the problem row: aone x² wa b1 x seki c1 */                                                \
  X(aone, "aone")                                                                                              \
  X(Label1_0, "Label1(0)")                                                                                     \
  X(wa, "wa")                                                                                                  \
  X(b1, "b1") X(Label5_0, "Label5(0)") X(kkkk, "kkkk") X(seki, "seki")                                         \
      X(c1, "c1") /* the factor-out row: ＝ kake （ a2 x² kigou1 a3 x kigou2 a4 ） */                      \
      X(equ, "equ") X(kake, "kake") X(kako1, "kako1") X(a2, "a2") X(x3, "x3") X(kigou1, "kigou1")              \
          X(a3, "a3") X(x, "x") X(kigou2, "kigou2") X(a4, "a4")                                                \
              X(kako2, "kako2") /* the answer row: ＝ kake2 （ d(0) x FUGOU1 d(1) ）, then a second bracket \
                                   or a square */                                                              \
      X(Label8_0, "Label8(0)") X(kake2, "kake2") X(Label4_0, "Label4(0)") X(d0, "d(0)")                        \
          X(Label9_0, "Label9(0)") X(FUGOU1, "FUGOU1") X(d1, "d(1)") X(Label10_0, "Label10(0)")                \
              X(Label8_1, "Label8(1)") X(FR, "FR") X(d2, "d(2)") X(Label9_1, "Label9(1)") X(XXXX, "XXXX")      \
                  X(FUGOU2, "FUGOU2") X(d3, "d(3)") X(Label10_1, "Label10(1)") X(BK, "BK") X(tt, "tt")         \
                      X(TWO, "TWO") /* the check row */                                                        \
      X(na, "na") X(kekka1, "kekka1") X(xxx, "xxx") X(tasi, "tasi") X(kekka2, "kekka2") X(xx, "xx")            \
          X(tase, "tase") X(kekka3, "kekka3") /* the buttons */                                                \
      X(syutudai, "syutudai") X(kenzan, "kenzan") X(up, "up") X(up2, "up2") X(MAE, "MAE")                      \
          X(NIJYOU, "NIJYOU") X(OWARI, "OWARI")

enum class Id : std::uint8_t {
#define SOLNIKA_ID(id, name) id,
  SOLNIKA_DRILL_CONTROLS(SOLNIKA_ID)
#undef SOLNIKA_ID
};

inline constexpr const char* kControlNames[] = {
#define SOLNIKA_NAME(id, name) name,
    SOLNIKA_DRILL_CONTROLS(SOLNIKA_NAME)
#undef SOLNIKA_NAME
};

inline constexpr std::size_t kControlCount = sizeof kControlNames / sizeof kControlNames[0];

// "d(0)" for Id::d0.
constexpr const char* name_of(Id id) { return kControlNames[static_cast<std::size_t>(id)]; }

}  // namespace drill
