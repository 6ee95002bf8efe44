/*
 * Builds key strings by putting one Tab before each field's input, so calls must follow the
 * drill's field order; then_expand leaves the builder itself unchanged.
 */
#include "tests/support/drill_keys.h"

#include <cstdlib>

namespace e2e {

std::string alt(char letter) { return std::string("\x1b") + letter; }

AnswerKeys& AnswerKeys::sign(int value) {
  keys_ += value < 0 ? "\t " : "\t";
  return *this;
}

AnswerKeys& AnswerKeys::number(int value) {
  keys_ += "\t" + std::to_string(std::abs(value));
  return *this;
}

AnswerKeys& AnswerKeys::pass() {
  keys_ += "\t";
  return *this;
}

std::string AnswerKeys::then_expand() const { return keys_ + alt('c'); }

}  // namespace e2e
