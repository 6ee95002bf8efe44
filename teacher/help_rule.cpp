#include "teacher/help_rule.h"

#include <bit>

namespace web {

namespace {
constexpr std::uint16_t kRecentMask = (1u << HelpRule::kRecent) - 1;
}

int HelpRule::recent_right() const { return std::popcount(static_cast<unsigned>(recent_ & kRecentMask)); }

bool HelpRule::any_rule(std::int64_t now, std::int64_t key_ms) const {
  int n = recent_answers();
  if (n >= kFewestForAccuracy && recent_right() * 2 < n) return true;
  if (wrong_in_a_row_ >= kWrongInARow) return true;
  bool typing = key_ms > 0 && now - key_ms <= kTypingWithin;
  return typing && now - since_ms_ >= kNoRightFor;
}

void HelpRule::answered(bool right, std::int64_t unix_ms, std::int64_t key_ms) {
  // The state the answer found decides whether it is held: right answers
  // given while help was needed count toward clearing it.
  if (!held_ && any_rule(unix_ms, key_ms)) {
    held_ = true;
    rights_while_held_ = 0;
  }
  recent_ = static_cast<std::uint16_t>(((recent_ << 1) | (right ? 1u : 0u)) & kRecentMask);
  ++answers_;
  if (right) {
    wrong_in_a_row_ = 0;
    since_ms_ = unix_ms;
  } else {
    ++wrong_in_a_row_;
  }
  if (!held_) return;
  rights_while_held_ = right ? rights_while_held_ + 1 : 0;
  // Cleared by right answers in a row, once no rule holds any more.
  if (rights_while_held_ >= kRightsToClear && !any_rule(unix_ms, key_ms)) {
    held_ = false;
    rights_while_held_ = 0;
  }
}

bool HelpRule::needs_help(std::int64_t now, std::int64_t key_ms) const {
  return held_ || any_rule(now, key_ms);
}

}  // namespace web
