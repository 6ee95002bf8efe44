#include "runtime/clock_random.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "runtime/plain_math.h"

namespace rt {

void SeededRandom::seed(double s) {
  // The drills reseed from the clock's seconds before every problem. Mixing
  // the seed into the state, rather than restarting from it, keeps two
  // problems set within the same second from being the same.
  std::uint64_t bits =
      std::isfinite(s) ? static_cast<std::uint64_t>(static_cast<std::int64_t>(remainder_of(s, 1e15))) : 0;
  state_ ^= bits * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
  next();
}

double SeededRandom::next() {
  // splitmix64: fast, and every seed gives a well-mixed sequence.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

std::string SystemClock::time_text() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour % 100, tm.tm_min % 100, tm.tm_sec % 100);
  return buf;
}

std::int64_t SystemClock::unix_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace rt
