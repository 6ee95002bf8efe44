// What a wrong 展開 says of the pupil: each drill keeps a table of the
// mistakes pupils make with its kind of problem, and a wrong answer is
// named by the first of them that it fits, or kOther. Worked out from
// numbers alone: the factors the problem was drawn from and the answer as
// the drill read it. The names and explanations are in texts/.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "drill/expansion.h"

namespace drill {

// The problem as drawn: g(k x + r1)(k x + r2). A perfect square has
// r2 = r1, a difference of squares r2 = -r1.
struct Factors {
  std::int16_t g = 1, k = 1, r1 = 0, r2 = 0;
  bool operator==(const Factors&) const = default;
};

// The answer as the drill read it: m(p0 x + p1)(p2 x + p3); one squared
// bracket is read as two equal ones, with `squared` set.
struct ReadAnswer {
  long long m = 1, p0 = 1, p1 = 0, p2 = 1, p3 = 0;
  bool squared = false;
  Expansion expand() const { return drill::expand(m, p0, p1, p2, p3); }
};

// The ids kept in the record; a new pattern takes a new id, an id is never
// given another meaning.
namespace mistake {
inline constexpr std::string_view kSignsReversed = "signs-reversed";
inline constexpr std::string_view kOneSign = "one-sign";
inline constexpr std::string_view kOtherPair = "other-pair";
inline constexpr std::string_view kSumProductSwapped = "sum-product-swapped";
inline constexpr std::string_view kConstantForRoot = "constant-for-root";
inline constexpr std::string_view kXForHalf = "x-for-half";
inline constexpr std::string_view kEqualSigns = "equal-signs";
inline constexpr std::string_view kNoCommonFactor = "no-common-factor";
inline constexpr std::string_view kNoLeadingCoefficient = "no-leading-coefficient";
inline constexpr std::string_view kWrongForm = "wrong-form";
inline constexpr std::string_view kBlank = "blank";
inline constexpr std::string_view kOther = "other";
}  // namespace mistake

// One row of a drill's table: the pattern's id and whether an answer fits it.
struct Pattern {
  std::string_view id;
  bool (*fits)(const Factors& problem, const ReadAnswer& answer, const Expansion& e);
};
using PatternTable = std::span<const Pattern>;

// The id of the first pattern of `table` that the wrong answer fits, or kOther.
std::string_view classify(PatternTable table, const Factors& problem, const ReadAnswer& answer);

// The tests the drills' tables are made of.
namespace fits {
bool signs_reversed(const Factors& p, const ReadAnswer& a, const Expansion& e);
bool one_sign(const Factors& p, const ReadAnswer& a, const Expansion& e);
bool other_pair(const Factors& p, const ReadAnswer& a, const Expansion& e);
bool sum_product_swapped(const Factors& p, const ReadAnswer& a, const Expansion& e);
bool constant_for_root(const Factors& p, const ReadAnswer& a, const Expansion& e);
bool x_for_half(const Factors& p, const ReadAnswer& a, const Expansion& e);
bool equal_signs(const Factors& p, const ReadAnswer& a, const Expansion& e);
bool no_common_factor(const Factors& p, const ReadAnswer& a, const Expansion& e);
bool no_leading_coefficient(const Factors& p, const ReadAnswer& a, const Expansion& e);
bool wrong_form(const Factors& p, const ReadAnswer& a, const Expansion& e);
bool blank(const Factors& p, const ReadAnswer& a, const Expansion& e);
}  // namespace fits

}  // namespace drill
