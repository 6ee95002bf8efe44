/*
 * Picks the words for the pupil's last wrong answer by the mistake's id and the problem's kind,
 * then writes the problem's own numbers in place of the names in braces.
 */
#include "drill/hint.h"

#include <string_view>

#include "drill/number_text.h"
#include "texts/texts.h"

namespace drill {

namespace {

// A signed number as the problem row writes its digits: "１２", "－３".
std::string number(long long n) { return zenkaku(std::to_string(n)); }

std::string filled(std::string_view text, const Factors& f) {
  const long long r1 = f.r1, r2 = f.r2;
  const std::pair<std::string_view, long long> values[] = {
      {"{product}", r1 * r2}, {"{sum}", r1 + r2}, {"{factor}", f.g}, {"{lead}", 1LL * f.k * f.k}};
  std::string out;
  // Numbers already written are not scanned again, and a brace that starts no known name is copied
  // as it stands. With r1 = 3 and r2 = -5, {product} gives "－１５" and {sum} "－２".
  for (std::size_t at = 0; at < text.size();) {
    bool replaced = false;
    for (const auto& [name, value] : values) {
      if (text.substr(at, name.size()) != name) continue;
      out += number(value);
      at += name.size();
      replaced = true;
      break;
    }
    if (!replaced) out += text[at++];
  }
  return out;
}

std::string_view text_of(std::string_view mistake, const DrillState& s) {
  // wrong-form covers both a square left as two brackets and another problem answered as a square;
  // the table is keyed by id alone, so the second is caught first.
  if (mistake == mistake::kWrongForm && s.kind != ProblemKind::Square) return texts::kHintNotASquare;
  for (const texts::HintText& h : texts::kHints)
    if (mistake == h.id) return h.text;
  return texts::kHintFindPair;
}

}  // namespace

std::string hint_for(const DrillState& s) {
  if (s.mistake.empty() || !s.verdict || s.verdict->right) return {};
  std::string hint = filled(text_of(s.mistake, s), s.factors);
  // The bracket's numbers are those left once the common factor is out.
  bool factor_first =
      s.factors.g != 1 && s.mistake != mistake::kNoCommonFactor && s.mistake != mistake::kBlank;
  return factor_first ? filled(texts::kHintFactorFirst, s.factors) + hint : hint;
}

}  // namespace drill
