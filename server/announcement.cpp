#include "server/announcement.h"

namespace web {

std::string verdict_text(const drill::Verdict& v) {
  if (v.right) return "正解です。";
  std::string wrong;
  auto add = [&](drill::Mark m, const char* name) {
    if (m == drill::Mark::Right) return;
    if (!wrong.empty()) wrong += "、";
    wrong += name;
  };
  add(v.x2, "x²の係数");
  add(v.x, "xの係数");
  add(v.constant, "定数項");
  if (wrong.empty()) return "不正解です。";
  return "不正解です。違う係数：" + wrong;
}

std::optional<drill::Verdict> shown_verdict(rt::Runtime& runtime, const drill::LiveDrill& live) {
  const drill::DrillState* state = live.shown(runtime);
  if (!state) return std::nullopt;
  return state->verdict;
}

}  // namespace web
