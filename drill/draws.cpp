// Drawing the numbers of a problem.
#include "drill/drill_form.h"
#include "drill/number_text.h"

namespace drill {

std::int16_t DrillForm::draw_constant() {
  // A draw of 0.25 gives -3.5, which goes to the even -4.
  return static_cast<std::int16_t>(round_half_even(18 * draw() - 8));
}

std::int16_t DrillForm::draw_until(int span, int low, const std::function<bool(int)>& rejected) {
  std::int16_t v;
  // Each refusal uses up another random number, and the loop ends only when a value passes, so
  // `rejected` must leave one within reach.
  do v = static_cast<std::int16_t>(int_floor(span * draw()) + low);
  while (rejected(v));
  return v;
}

std::int16_t DrillForm::draw_coprime(int span, int low, std::initializer_list<int> primes,
                                     std::initializer_list<int> constants) {
  return draw_until(span, low, [&](int v) {
    // With primes 2 and 3 and constants 4 and 9, a v of 6 is refused at once: 2 divides both 6 and
    // 4.
    for (int p : primes)
      for (int k : constants)
        if (v % p == 0 && k % p == 0) return true;
    return false;
  });
}

}  // namespace drill
