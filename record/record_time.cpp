/*
 * Turns Unix milliseconds into UTC or local text and back, and finds the bounds of a local day.
 * The conversions from milliseconds first floor to whole seconds, so times before 1970 work too.
 */
#include "record/record_time.h"

#include <cstdio>
#include <ctime>

namespace web {

namespace {

// Rounds down where / rounds towards zero: -1 ms gives second -1, which leaves utc_text 999 ms,
// not -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

std::string utc_text(std::int64_t unix_ms) {
  std::time_t s = static_cast<std::time_t>(floor_div(unix_ms, 1000));
  int ms = static_cast<int>(unix_ms - static_cast<std::int64_t>(s) * 1000);
  std::tm t{};
  gmtime_r(&s, &t);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ms);
  return buf;
}

std::optional<std::int64_t> unix_ms_of(const std::string& utc) {
  std::tm t{};
  int ms = 0, used = 0;
  // %n is not counted in the 7; used stays 0 unless the Z matched, and a shorter used means
  // trailing text.
  if (std::sscanf(utc.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ%n", &t.tm_year, &t.tm_mon, &t.tm_mday,
                  &t.tm_hour, &t.tm_min, &t.tm_sec, &ms, &used) != 7 ||
      used != static_cast<int>(utc.size()))
    return std::nullopt;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  return static_cast<std::int64_t>(timegm(&t)) * 1000 + ms;
}

std::string local_text(std::int64_t unix_ms) {
  std::time_t s = static_cast<std::time_t>(floor_div(unix_ms, 1000));
  std::tm t{};
  localtime_r(&s, &t);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &t);
  return buf;
}

Day local_day(std::int64_t unix_ms) {
  std::time_t s = static_cast<std::time_t>(floor_div(unix_ms, 1000));
  std::tm t{};
  localtime_r(&s, &t);
  t.tm_hour = t.tm_min = t.tm_sec = 0;
  t.tm_isdst = -1;  // midnight may fall either side of a change of summer time
  std::tm next = t;
  // mktime carries day 32 into the next month; adding 24 hours instead would miss midnight on 23-
  // or 25-hour days.
  next.tm_mday += 1;
  return Day{static_cast<std::int64_t>(std::mktime(&t)) * 1000,
             static_cast<std::int64_t>(std::mktime(&next)) * 1000};
}

}  // namespace web
