#include "drill/misconception.h"

#include <cstdlib>

namespace drill {

namespace {

// The problem's numbers: g(k x + r1)(k x + r2) = g(k² x² + k·s x + q).
struct Terms {
  long long g, k, r1, r2, s, q;
};
Terms terms(const Factors& p) {
  const long long r1 = p.r1, r2 = p.r2;
  return {p.g, p.k, r1, r2, r1 + r2, r1 * r2};
}

// The expansion is g(a x² + b x + c).
bool is(const Expansion& e, long long g, long long a, long long b, long long c) {
  return e.equals(g * a, g * b, g * c);
}

bool square(const Terms& t) { return t.r1 == t.r2; }
bool difference(const Terms& t) { return t.r1 == -t.r2; }

// Each bracket's constant, in magnitude, is one of `allowed`.
bool constants_among(const ReadAnswer& a, std::initializer_list<long long> allowed) {
  auto among = [&](long long v) {
    for (long long w : allowed)
      if (std::llabs(v) == w) return true;
    return false;
  };
  return among(a.p1) && among(a.p3);
}

}  // namespace

std::string_view classify(PatternTable table, const Factors& problem, const ReadAnswer& answer) {
  const Expansion e = expand(answer.m, answer.p0, answer.p1, answer.p2, answer.p3);
  for (const Pattern& p : table)
    if (p.fits(problem, answer, e)) return p.id;
  return mistake::kOther;
}

namespace fits {

// Both constants' signs turned: the x term's sign is wrong, the constant right.
bool signs_reversed(const Factors& p, const ReadAnswer&, const Expansion& e) {
  const Terms t = terms(p);
  return t.s != 0 && is(e, t.g, t.k * t.k, -t.k * t.s, t.q);
}

// One constant's sign turned: the constant has the wrong sign.
bool one_sign(const Factors& p, const ReadAnswer&, const Expansion& e) {
  const Terms t = terms(p);
  const long long d = t.r1 - t.r2;
  return is(e, t.g, t.k * t.k, t.k * d, -t.q) || is(e, t.g, t.k * t.k, -t.k * d, -t.q);
}

// Another pair of factors of the constant: x² and the constant right, the
// x term wrong and not only in its sign.
bool other_pair(const Factors& p, const ReadAnswer&, const Expansion& e) {
  const Terms t = terms(p);
  return e.a == t.g * t.k * t.k && e.c == t.g * t.q && !(e.b == t.g * t.k * t.s) &&
         !(e.b == -t.g * t.k * t.s);
}

// Two numbers that add up to the constant and multiply to the x coefficient.
bool sum_product_swapped(const Factors& p, const ReadAnswer&, const Expansion& e) {
  const Terms t = terms(p);
  return is(e, t.g, t.k * t.k, t.k * t.q, t.s);
}

// (x＋a)²: a² (or the constant as the problem shows it) in the bracket for a.
bool constant_for_root(const Factors& p, const ReadAnswer& a, const Expansion&) {
  const Terms t = terms(p);
  const long long root = std::llabs(t.r1);
  return square(t) && root >= 2 && constants_among(a, {root * root, std::llabs(t.g) * root * root});
}

// (x＋a)²: the x coefficient (2a, or as the problem shows it) in the bracket for a.
bool x_for_half(const Factors& p, const ReadAnswer& a, const Expansion&) {
  const Terms t = terms(p);
  const long long twice = 2 * std::llabs(t.r1);
  return square(t) && constants_among(a, {twice, twice * std::llabs(t.k), twice * std::llabs(t.k * t.g)});
}

// (x＋a)(x－a) answered (x＋a)(x＋a) or (x－a)(x－a).
bool equal_signs(const Factors& p, const ReadAnswer&, const Expansion& e) {
  const Terms t = terms(p);
  return difference(t) && t.r1 != 0 &&
         (is(e, t.g, t.k * t.k, 2 * t.k * t.r1, t.r1 * t.r1) ||
          is(e, t.g, t.k * t.k, -2 * t.k * t.r1, t.r1 * t.r1));
}

// Right but for the common factor.
bool no_common_factor(const Factors& p, const ReadAnswer&, const Expansion& e) {
  const Terms t = terms(p);
  return t.g != 1 && is(e, 1, t.k * t.k, t.k * t.s, t.q);
}

// Right but for the brackets' x coefficient, left out of both or of one.
bool no_leading_coefficient(const Factors& p, const ReadAnswer&, const Expansion& e) {
  const Terms t = terms(p);
  return std::llabs(t.k) >= 2 && (is(e, t.g, 1, t.s, t.q) || is(e, t.g, t.k, t.k * t.r2 + t.r1, t.q) ||
                                  is(e, t.g, t.k, t.k * t.r1 + t.r2, t.q));
}

// A perfect square answered, right, as two brackets; or another problem
// answered as a square.
bool wrong_form(const Factors& p, const ReadAnswer& a, const Expansion& e) {
  const Terms t = terms(p);
  if (!square(t)) return a.squared;
  return !a.squared && is(e, t.g, t.k * t.k, t.k * t.s, t.q);
}

// A constant box left empty (it reads 0): the answer is not finished.
bool blank(const Factors&, const ReadAnswer& a, const Expansion&) { return a.p1 == 0 || a.p3 == 0; }

}  // namespace fits

}  // namespace drill
