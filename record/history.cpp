/*
 * Sorts each answer into a day, a week and an overall tally, once for the class and once for its
 * pupil. Builder::add looks up the date keys, works out the credited time from the pupil's
 * previous lesson answer, and leaves the counting to Tally::add.
 */
#include "record/history.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "record/record_time.h"

namespace web::history {

namespace {

std::string date_text(const std::tm& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return buf;
}

// The fields are those of the start of the local day, not of unix_ms itself.
std::tm local_tm(std::int64_t unix_ms) {
  std::time_t s = static_cast<std::time_t>(local_day(unix_ms).from / 1000);
  std::tm t{};
  localtime_r(&s, &t);
  return t;
}

}  // namespace

void Tally::add(const Answer& a, std::int64_t credited_ms) {
  if (a.at_home) {
    ++home_answers;
    home_right += a.correct;
    return;
  }
  ++answers;
  practice_ms += credited_ms;
  DrillTally& d = drills[a.drill];
  ++d.answers;
  if (a.correct) {
    ++right;
    ++d.right;
    d.top_level = std::max(d.top_level, a.level);
  } else if (!a.mistake.empty()) {
    ++mistakes[a.mistake];
  }
}

std::string day_key(std::int64_t unix_ms) { return date_text(local_tm(unix_ms)); }

std::string week_key(std::int64_t unix_ms) {
  std::tm t = local_tm(unix_ms);
  // Sunday (0) goes back 6 days, Monday (1) none. A day below 1 is carried into the month before
  // by mktime.
  t.tm_mday -= (t.tm_wday + 6) % 7;  // back to Monday
  t.tm_hour = 12;                    // clear of any change of summer time
  t.tm_isdst = -1;
  std::mktime(&t);
  return date_text(t);
}

Span last_days(std::int64_t now_ms, int days) {
  Day today = local_day(now_ms);
  std::time_t s = static_cast<std::time_t>(today.from / 1000);
  std::tm t{};
  localtime_r(&s, &t);
  // 7 days go back 6 from today; zero or less counts as 1.
  t.tm_mday -= std::max(days, 1) - 1;
  t.tm_isdst = -1;
  return Span{static_cast<std::int64_t>(std::mktime(&t)) * 1000, today.to};
}

const Builder::Keys& Builder::keys_of(std::int64_t unix_ms) {
  // The answers come in time order: most fall in the day of the one before.
  if (unix_ms < keys_.from || unix_ms >= keys_.to || keys_.day.empty()) {
    Day d = local_day(unix_ms);
    keys_ = Keys{d.from, d.to, day_key(unix_ms), week_key(unix_ms)};
  }
  return keys_;
}

void Builder::add(const Answer& a) {
  const Keys& k = keys_of(a.unix_ms);
  // Returning before last_ is touched keeps home answers from shortening or lengthening a lesson's
  // gaps.
  if (a.at_home) {
    for (Series* s : {&history_.whole_class, &history_.pupils[a.pupil]}) {
      s->days[k.day].add(a, 0);
      s->weeks[k.week].add(a, 0);
      s->all.add(a, 0);
    }
    return;
  }
  auto [last, first] = last_.try_emplace(a.pupil);
  std::int64_t credited = kFirstAnswer;
  // An answer 10 minutes after the last is credited 3, one 40 seconds after it 40 seconds; a time
  // running backwards gives 0.
  if (!first && last->second.day == k.day)
    credited = std::clamp<std::int64_t>(a.unix_ms - last->second.unix_ms, 0, kLongestGap);
  last->second = Last{a.unix_ms, k.day};
  for (Series* s : {&history_.whole_class, &history_.pupils[a.pupil]}) {
    s->days[k.day].add(a, credited);
    s->weeks[k.week].add(a, credited);
    s->all.add(a, credited);
  }
}

}  // namespace web::history
