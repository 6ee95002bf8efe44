// Events a session may send: a bucket of `burst` events refilled at `rate`
// a second. Reads the time only when asked, so an idle session costs nothing.
#pragma once

#include <chrono>

namespace web {

class RateLimit {
 public:
  using Clock = std::chrono::steady_clock;
  RateLimit(int rate, int burst, Clock::time_point now);
  // Takes one event; false when the bucket is empty.
  bool take(Clock::time_point now);

 private:
  double rate_, burst_, tokens_;
  Clock::time_point last_;
};

}  // namespace web
