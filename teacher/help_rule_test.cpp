// The rules of need of help, case by case on times the test gives.
#include "teacher/help_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::int64_t kStart = 1'000'000;

struct Case {
  const char* answers;       // R right, W wrong, one a second from kStart + 1 s, each after a key
  std::int64_t check_after;  // ms after the last answer
  std::int64_t key_before;   // the last key, ms before the check (-1: the last answer's own)
  bool help;
};

TEST(HelpRule, AsTheRulesGiveIt) {
  const Case cases[] = {
      {"", 0, -1, false},
      {"WW", 0, -1, false},
      {"WWW", 0, -1, true},                   // three wrong in a row
      {"WWWR", 0, -1, true},                  // one right answer does not clear it
      {"WWWRR", 0, -1, true},                 // two of five right: fewer than half
      {"WWWRRR", 0, -1, false},               // three of six: half
      {"RRRRRRRWWWR", 0, -1, true},           // three wrong in a row, then one right
      {"RRRRRRRWWWRR", 0, -1, false},         // ... two right in a row clear it, 7 of 10 right
      {"WRWRW", 0, -1, true},                 // two of five
      {"WRWR", 0, -1, false},                 // fewer than five answers: no accuracy yet
      {"RWRWRW", 0, -1, false},               // three of six
      {"RRWRWRWWRWW", 0, -1, true},           // the last ten: 4 right (the first is gone)
      {"RRRRRWRWWRWW", 0, -1, false},         // the last ten: 5 right
      {"WRWRWRWRWRRRR", 0, -1, false},        // the last ten: 7 right
      {"R", 179'000, 1'000, false},           // typing, under three minutes since the right answer
      {"R", 180'000, 1'000, true},            // three minutes typing without a right answer
      {"R", 180'000, 61'000, false},          // no key for a minute: not typing
      {"WW", 180'000 - 2'000, 30'000, true},  // since the start, not since the last wrong answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answers) + " check +" + std::to_string(c.check_after) + " key -" +
                 std::to_string(c.key_before));
    web::HelpRule rule(kStart);
    std::int64_t at = kStart;
    for (const char* a = c.answers; *a; ++a) {
      at += 1'000;
      rule.answered(*a == 'R', at, at);
    }
    std::int64_t now = at + c.check_after;
    std::int64_t key = c.key_before < 0 ? at : now - c.key_before;
    EXPECT_EQ(rule.needs_help(now, key), c.help);
  }
}

// A pupil flagged for typing three minutes without a right answer keeps the
// flag over its first right answer; the second clears it.
TEST(HelpRule, TypingWithoutARightAnswerIsHeldOverOneRightAnswer) {
  web::HelpRule rule(kStart);
  std::int64_t at = kStart + 200'000;
  ASSERT_TRUE(rule.needs_help(at, at - 5'000));
  rule.answered(true, at, at);
  EXPECT_TRUE(rule.needs_help(at + 1'000, at));
  rule.answered(true, at + 20'000, at + 20'000);
  EXPECT_FALSE(rule.needs_help(at + 21'000, at + 20'000));
  EXPECT_EQ(rule.recent_right(), 2);
  EXPECT_EQ(rule.recent_answers(), 2);
}

}  // namespace
