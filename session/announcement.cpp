/*
 * Puts the outcome of an answer and the focused control into words, built from the fixed pieces in
 * texts. verdict_text lists the coefficients that are wrong, focus_text names a box by a table and
 * a button by its cleaned caption, and shown_verdict only looks the verdict up. Nothing is
 * remembered between calls.
 */
#include "session/announcement.h"

#include "runtime/text.h"
#include "texts/texts.h"

namespace web {

std::string verdict_text(const drill::Verdict& v) {
  if (v.right) return texts::kRightAnswer;
  std::string wrong;
  // Any mark but Right puts its name on the list, an overflow too; the separator comes only before
  // a second name.
  auto add = [&](drill::Mark m, const char* name) {
    if (m == drill::Mark::Right) return;
    if (!wrong.empty()) wrong += texts::kListSeparator;
    wrong += name;
  };
  add(v.x2, texts::kSquareCoefficient);
  add(v.x, texts::kXCoefficient);
  add(v.constant, texts::kConstantTerm);
  // An answer can be wrong though each mark is Right; then no list follows.
  if (wrong.empty()) return texts::kWrongAnswer;
  return std::string(texts::kWrongAnswer) + texts::kWhichAreWrong + wrong;
}

namespace {

// What each entry box of the drills is for.
struct BoxName {
  const char* name;
  int index;
  const char* said;
};
// The four boxes named "d" differ only by index, so name and index are matched together.
constexpr BoxName kBoxNames[] = {
    {"kake", -1, texts::kCommonFactor},      {"kake2", -1, texts::kCommonFactor},
    {"a2", -1, texts::kSquareCoefficient},   {"a3", -1, texts::kXCoefficient},
    {"a4", -1, texts::kConstantTerm},        {"d", 0, texts::kFirstBracketX},
    {"d", 1, texts::kFirstBracketConstant},  {"d", 2, texts::kSecondBracketX},
    {"d", 3, texts::kSecondBracketConstant},
};

// A caption as it is read: no access-key mark or its letter in brackets,
// no blanks that only space it out, the glyphs as the letters they are.
std::string spoken_caption(const std::string& caption) {
  std::u32string in = rt::utf8_decode(rt::expand_glyphs(caption)), out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // "OK(&O)" becomes "OK": the jump to the closing bracket drops the whole group. With no
    // closing bracket only the & goes.
    if (in[i] == U'(' && i + 1 < in.size() && in[i + 1] == U'&') {
      std::size_t close = in.find(U')', i);
      if (close != std::u32string::npos) {
        i = close;
        continue;
      }
    }
    if (in[i] == U'&' || in[i] == U' ' || in[i] == U'　') continue;
    for (char32_t c : rt::utf8_decode(rt::display_text(in[i]))) out.push_back(c);
  }
  return rt::utf8_encode(out);
}

}  // namespace

std::string focus_text(rt::Runtime& runtime) {
  rt::Form* form = runtime.active();
  rt::Control* c = form ? form->focused() : nullptr;
  if (!c) return "";
  if (c->kind == rt::ControlKind::TextBox) {
    std::string what = texts::kBox;
    // A box that is not in the table keeps the general word.
    for (const BoxName& b : kBoxNames)
      if (c->is(b.name, b.index)) what = std::string(b.said) + texts::kBoxOf;
    return what + texts::kListSeparator + (c->text.empty() ? std::string(texts::kEmptyBox) : c->text);
  }
  std::string caption = spoken_caption(c->caption);
  if (caption == "＋" || caption == "－") return texts::kSignButton + caption + texts::kButton;
  return caption + texts::kButton;
}

std::optional<drill::Verdict> shown_verdict(rt::Runtime& runtime, const drill::LiveDrill& live) {
  const drill::DrillState* state = live.shown(runtime);
  if (!state) return std::nullopt;
  return state->verdict;
}

}  // namespace web
