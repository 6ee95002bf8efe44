// Number text of the drill screens: full-width conversion, reading a number
// back from a box or caption, and the normalisation of the coefficient
// entry boxes. All texts are UTF-8; the "length" of a text is its width in
// screen columns (rt::text_width), half-width 1 and full-width 2.
#pragma once

#include <string>
#include <string_view>

namespace drill {

// Half-width to full-width: digits to ０-９, "-" and the minus sign "−" to "－", the blank to the
// full-width blank, other printable ASCII to U+FF01..U+FF5E, half-width
// katakana to full-width katakana (a following ﾞ or ﾟ is merged into ガ, パ
// and the like where such a character exists). Full-width characters and the
// glyphs stay as they are; control characters are dropped.
std::string zenkaku(std::string_view text);

// The digits of n in full width, without sign or blank: 12 gives "１２".
// Callers pass magnitudes; a negative n is written as its magnitude.
std::string numtext(long long n);

// Half-width digits of n after a blank (n >= 0) or "-" (n < 0): " 12", "-12".
std::string signed_form(long long n);

// Largest magnitude numval returns, so that its result is always finite.
inline constexpr double kNumvalLimit = 1e300;

// The number a box or caption shows. Skips leading blanks of either width,
// reads one optional sign ("-", "－" or what minus_signs_read reads as "−" negative; "+" or "＋" read as no
// sign), then digits of either width up to the first other character (a
// decimal point included). No digits gives 0. Control characters are not
// shown on screen and are ignored wherever they stand. The magnitude is
// capped at kNumvalLimit.
double numval(std::string_view text);

// Nearest integer, halves to the even neighbour; saturates at the long long
// range, NaN gives 0.
long long round_half_even(double x);

// Largest integer not above x (INT); saturates at the long long range, NaN
// gives 0.
long long int_floor(double x);

// What input methods and on-screen keyboards type for the minus key (‐ ‑ –
// ﹣, and ー or ｰ from a kana-mode input method) as the minus sign "−", one
// column wide like "-" for the tidying's width rules. Both normalisations
// start here.
std::string minus_signs_read(std::string_view text);

// Every minus sign "−" of `text` as the drill's own full-width "－": both
// normalisations end here, so that a box never shows a minus of uncertain
// width, however long the number after it.
std::string drill_minus(std::string text);

// Rules of a kind A entry box.
struct BoxRule {
  bool one_rule;        // 1 becomes an empty box
  bool minus_one_rule;  // -1 becomes a lone "－"
};

// Rules of the kind A boxes kake, a2, a3, a4 and kake2. Any other name gets
// no rules (every number kept as digits).
BoxRule box_rule(std::string_view name);

// Kind A normalisation (kake, a2, a3, a4, kake2): the 1 rule, then the -1
// rule, then full width when the text is at most 2 columns.
std::string normalize_a(std::string_view text, bool one_rule, bool minus_one_rule);
std::string normalize_a(std::string_view text, BoxRule rule);

// Kind D normalisation of d(index): full width when the text is at most 1
// column (index 0, 2) or 2 columns (index 1, 3), then for index 0 and 2 the
// 1 rule and the -1 rule. Only 0 to 3 exist on the forms; another index acts
// like the one of its parity.
std::string normalize_d(std::string_view text, int index);

}  // namespace drill
