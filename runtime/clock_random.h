// Randomness and the clock go through these, so tests can script them.
#pragma once

#include <cstdint>
#include <string>

namespace rt {

class Random {
 public:
  virtual ~Random() = default;
  virtual void seed(double s) = 0;
  virtual double next() = 0;  // uniform in [0, 1)
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::string time_text() = 0;  // "hh:mm:ss"
  // Milliseconds since 1970-01-01 UTC: when a record says something happened.
  virtual std::int64_t unix_ms() = 0;
};

// A small generator. Seeding mixes the seed into its state, so the same
// seed twice does not repeat the same draws.
class SeededRandom : public Random {
 public:
  void seed(double s) override;
  double next() override;

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

class SystemClock : public Clock {
 public:
  std::string time_text() override;
  std::int64_t unix_ms() override;
};

}  // namespace rt
