#include "drill/number_text.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>

#include "runtime/text.h"

namespace drill {
namespace {

constexpr char32_t kFullBlank = 0x3000;
constexpr char32_t kFullMinus = 0xFF0D;
constexpr char32_t kFullPlus = 0xFF0B;
constexpr char32_t kFullZero = 0xFF10;
constexpr char32_t kHalfVoiced = 0xFF9E;      // ﾞ
constexpr char32_t kHalfSemiVoiced = 0xFF9F;  // ﾟ

// Full-width forms of U+FF61..U+FF9F, in order.
constexpr char16_t kKatakana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};
static_assert(std::size(kKatakana) == 0xFF9F - 0xFF61 + 1);

constexpr char32_t kMinusSign = 0x2212;  // what some input methods give for "－"

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Characters that input methods and on-screen keyboards give for the minus
// key: the minus sign, hyphens, the en dash, the small hyphen-minus, and the
// long vowel mark that a kana-mode input method types (full and half width).
// The pupil meant a minus by each.
bool is_minus_variant(char32_t c) {
  switch (c) {
    case 0x2212:  // −
    case 0x2010:  // ‐
    case 0x2011:  // ‑ (non-breaking)
    case 0x2013:  // –
    case 0xFE63:  // ﹣
    case 0x30FC:  // ー
    case 0xFF70:  // ｰ
      return true;
    default:
      return false;
  }
}

// The voiced (ﾞ) or semi-voiced (ﾟ) form of a full-width katakana, or 0
// when it has none.
char32_t voiced(char32_t base, char32_t mark) {
  const bool ha_row = base >= 0x30CF && base <= 0x30DB && (base - 0x30CF) % 3 == 0;
  if (mark == kHalfSemiVoiced) return ha_row ? base + 2 : 0;
  if (ha_row) return base + 1;
  if (base >= 0x30AB && base <= 0x30C2 && (base - 0x30AB) % 2 == 0) return base + 1;  // カ..チ
  if (base == 0x30C4 || base == 0x30C6 || base == 0x30C8) return base + 1;            // ツ テ ト
  if (base == 0x30A6) return 0x30F4;                                                  // ウ
  if (base == 0x30EF) return 0x30F7;                                                  // ワ
  if (base == 0x30F2) return 0x30FA;                                                  // ヲ
  return 0;
}

int digit_value(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= kFullZero && c <= kFullZero + 9) return static_cast<int>(c - kFullZero);
  return -1;
}

unsigned long long magnitude(long long n) {
  // Unsigned negation keeps the most negative value safe.
  return n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
}

constexpr double kTwo63 = 9223372036854775808.0;  // 2^63, exact in a double

// x must already be integral (or NaN / infinite).
long long saturate(double x) {
  if (std::isnan(x)) return 0;
  if (x >= kTwo63) return std::numeric_limits<long long>::max();
  if (x <= -kTwo63) return std::numeric_limits<long long>::min();
  return static_cast<long long>(x);
}

}  // namespace

std::string zenkaku(std::string_view text) {
  std::u32string out;
  bool last_from_half_kana = false;  // only a half-width base takes a half-width mark
  for (char32_t c : rt::utf8_decode(text)) {
    if (is_control(c)) continue;
    if (c >= 0xFF61 && c <= 0xFF9F) {
      if ((c == kHalfVoiced || c == kHalfSemiVoiced) && last_from_half_kana) {
        if (char32_t v = voiced(out.back(), c)) {
          out.back() = v;
          last_from_half_kana = false;
          continue;
        }
      }
      out.push_back(kKatakana[c - 0xFF61]);
      last_from_half_kana = true;
      continue;
    }
    last_from_half_kana = false;
    if (c == kMinusSign) {
      out.push_back(kFullMinus);
    } else if (c == U' ') {
      out.push_back(kFullBlank);
    } else if (c > 0x20 && c < 0x7F) {
      out.push_back(c - 0x21 + 0xFF01);
    } else {
      out.push_back(c);
    }
  }
  return rt::utf8_encode(out);
}

// The full-width digits ０ to ９ are U+FF10 to U+FF19, three bytes each.
std::string numtext(long long n) {
  const std::string digits = std::to_string(magnitude(n));
  std::string out;
  out.reserve(3 * digits.size());
  for (char d : digits) rt::append_utf8(out, U'０' + static_cast<char32_t>(d - '0'));
  return out;
}

std::string signed_form(long long n) { return (n < 0 ? "-" : " ") + std::to_string(magnitude(n)); }

double numval(std::string_view text) {
  const std::u32string s = rt::utf8_decode(text);
  size_t i = 0;
  auto skip_controls = [&] {
    while (i < s.size() && is_control(s[i])) ++i;
  };
  skip_controls();
  while (i < s.size() && (s[i] == U' ' || s[i] == kFullBlank)) {
    ++i;
    skip_controls();
  }
  bool negative = false;
  if (i < s.size()) {
    if (s[i] == U'-' || s[i] == kFullMinus || is_minus_variant(s[i])) {
      negative = true;
      ++i;
    } else if (s[i] == U'+' || s[i] == kFullPlus) {
      ++i;
    }
  }
  // Collected as ASCII so that strtod rounds correctly (digits only, so no
  // locale's decimal point is involved; std::from_chars would bring in the
  // maths library, see runtime/plain_math.h); more digits than
  // any value up to the limit has means saturation.
  constexpr size_t kMaxDigits = 301;
  std::string digits;
  bool too_long = false;
  for (; i < s.size(); ++i) {
    if (is_control(s[i])) continue;
    const int d = digit_value(s[i]);
    if (d < 0) break;
    if (digits == "0") digits.clear();  // leading zeros carry nothing
    if (digits.size() == kMaxDigits) {
      too_long = true;
      break;
    }
    digits.push_back(static_cast<char>('0' + d));
  }
  double value = 0;
  if (too_long) {
    value = kNumvalLimit;
  } else if (!digits.empty()) {
    value = std::strtod(digits.c_str(), nullptr);
    if (!(value <= kNumvalLimit)) value = kNumvalLimit;
  }
  return negative ? -value : value;
}

long long round_half_even(double x) {
  if (!std::isfinite(x)) return saturate(x);
  const double f = std::floor(x);
  const double frac = x - f;  // exact for every finite double
  double r = f;
  if (frac > 0.5 || (frac == 0.5 && f != 2.0 * std::floor(f * 0.5))) r = f + 1.0;
  return saturate(r);
}

long long int_floor(double x) { return saturate(std::floor(x)); }

BoxRule box_rule(std::string_view name) {
  if (name == "kake" || name == "a2" || name == "kake2") return {true, true};
  if (name == "a3") return {true, false};
  return {false, false};  // a4: constant term, every number as digits
}

std::string minus_signs_read(std::string_view text) {
  std::u32string s = rt::utf8_decode(text);
  bool changed = false;
  for (char32_t& c : s)
    if (c != kMinusSign && is_minus_variant(c)) {
      c = kMinusSign;
      changed = true;
    }
  return changed ? rt::utf8_encode(s) : std::string(text);
}

std::string drill_minus(std::string text) {
  static const std::string minus = rt::utf8_encode(std::u32string(1, kMinusSign));
  static const std::string full = rt::utf8_encode(std::u32string(1, kFullMinus));
  for (std::size_t at = text.find(minus); at != std::string::npos; at = text.find(minus, at + full.size()))
    text.replace(at, minus.size(), full);
  return text;
}

std::string normalize_a(std::string_view text, bool one_rule, bool minus_one_rule) {
  std::string t = minus_signs_read(text);
  if (one_rule && numval(t) == 1) t.clear();
  if (minus_one_rule && numval(t) == -1) t = "－";
  if (rt::text_width(t) <= 2) t = zenkaku(t);
  return drill_minus(std::move(t));
}

std::string normalize_a(std::string_view text, BoxRule rule) {
  return normalize_a(text, rule.one_rule, rule.minus_one_rule);
}

std::string normalize_d(std::string_view text, int index) {
  const bool x_coefficient = (index & 1) == 0;
  const int limit = x_coefficient ? 1 : 2;
  std::string t = minus_signs_read(text);
  if (rt::text_width(t) <= limit) t = zenkaku(t);
  if (x_coefficient && numval(t) == 1) t.clear();
  if (x_coefficient && numval(t) == -1) t = "－";
  return drill_minus(std::move(t));
}

}  // namespace drill
