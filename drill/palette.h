// The colours of the drill screens by what they mean, as the text-mode
// colour indices the run time draws with; runtime/palette.h has the colour
// of each index.
#pragma once

namespace drill::palette {

inline constexpr int kBlack = 0;
inline constexpr int kNormal = 7;  // text, and a box nobody is typing into
inline constexpr int kTyping = 6;  // the box being typed into
inline constexpr int kRight = 2;   // a coefficient of the check that matches the problem
inline constexpr int kWrong = 12;  // one that does not
// The labels over the drill: the level, the question count, the check's title.
inline constexpr int kLevelText = 6, kLevelBack = 3;
inline constexpr int kQuestionText = 2, kQuestionBack = 6;
inline constexpr int kCheckTitleText = 3, kCheckTitleBack = 6;

}  // namespace drill::palette
