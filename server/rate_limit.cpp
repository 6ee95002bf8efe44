/*
 * Keeps a token bucket in fractional tokens: it starts full, and each take first credits the time
 * passed, capped at the burst, then spends one whole token.
 */
#include "server/rate_limit.h"

#include <algorithm>

namespace web {

RateLimit::RateLimit(int rate, int burst, Clock::time_point now)
    : rate_(rate), burst_(burst), tokens_(burst), last_(now) {}

bool RateLimit::take(Clock::time_point now) {
  double elapsed = std::chrono::duration<double>(now - last_).count();
  if (elapsed > 0) {
    tokens_ = std::min(burst_, tokens_ + elapsed * rate_);
    last_ = now;
  }
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

}  // namespace web
