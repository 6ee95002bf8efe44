#include "server/announcement.h"

#include "drill/drill_form.h"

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

std::optional<drill::Verdict> shown_verdict(rt::Runtime& runtime) {
  rt::Form* form = runtime.active();
  auto* drill = form ? dynamic_cast<drill::DrillForm*>(form->module()) : nullptr;
  if (!drill) return std::nullopt;
  return drill->last_verdict();
}

}  // namespace web
