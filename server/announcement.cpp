/*
 * Puts a drill's verdict into words: one fixed sentence when it is right, otherwise the parts not
 * marked right, in a fixed order.
 */
#include "server/announcement.h"

#include "texts/texts.h"

namespace web {

std::string verdict_text(const drill::Verdict& v) {
  if (v.right) return texts::kRightAnswer;
  std::string wrong;
  auto add = [&](drill::Mark m, const char* name) {
    if (m == drill::Mark::Right) return;
    if (!wrong.empty()) wrong += texts::kListSeparator;
    wrong += name;
  };
  add(v.x2, texts::kSquareCoefficient);
  add(v.x, texts::kXCoefficient);
  add(v.constant, texts::kConstantTerm);
  // With a wrong verdict whose three marks are all Right, the sentence stands alone instead of
  // introducing an empty list.
  if (wrong.empty()) return texts::kWrongAnswer;
  return std::string(texts::kWrongAnswer) + texts::kWhichAreWrong + wrong;
}

std::optional<drill::Verdict> shown_verdict(rt::Runtime& runtime, const drill::LiveDrill& live) {
  const drill::DrillState* state = live.shown(runtime);
  if (!state) return std::nullopt;
  return state->verdict;
}

}  // namespace web
