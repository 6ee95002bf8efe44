// Whether a pupil needs the teacher's help, from its answers and its keys
// at the times given (the server's clock, so that a test can script it).
//
// A pupil needs help when fewer than half of its last ten answers were
// right (once it has given five), after three wrong answers in a row, or
// after three minutes of typing without a right answer. Once it needs help,
// one right answer does not clear it: it is cleared once two or more right
// answers in a row have been given and none of the rules holds.
#pragma once

#include <cstdint>

namespace web {

class HelpRule {
 public:
  static constexpr int kRecent = 10;            // the answers the accuracy is taken over
  static constexpr int kFewestForAccuracy = 5;  // answers before the accuracy counts
  static constexpr int kWrongInARow = 3;
  static constexpr int kRightsToClear = 2;
  static constexpr std::int64_t kTypingWithin = 60'000;  // a key this recent: still typing
  static constexpr std::int64_t kNoRightFor = 180'000;

  // Counting starts at `unix_ms` (joining, or the start of a lesson).
  explicit HelpRule(std::int64_t unix_ms = 0) : since_ms_(unix_ms) {}

  // An answer at `unix_ms`; `key_ms` is the pupil's last key before it (0: none).
  void answered(bool right, std::int64_t unix_ms, std::int64_t key_ms);
  bool needs_help(std::int64_t now, std::int64_t key_ms) const;

  // Right answers among the last ten, and how many of the last ten there are.
  int recent_right() const;
  int recent_answers() const { return answers_ < kRecent ? answers_ : kRecent; }
  int wrong_in_a_row() const { return wrong_in_a_row_; }

  bool operator==(const HelpRule&) const = default;

 private:
  // The rules as they stand, without the hold of a flag already raised.
  bool any_rule(std::int64_t now, std::int64_t key_ms) const;

  std::uint16_t recent_ = 0;  // the last ten verdicts, newest in bit 0 (1: right)
  int answers_ = 0;
  int wrong_in_a_row_ = 0;
  std::int64_t since_ms_ = 0;  // the start, or the last right answer
  bool held_ = false;          // raised, and not yet cleared by right answers
  int rights_while_held_ = 0;
};

}  // namespace web
