// Tests that read local days and times: Japan's zone (no summer time) for
// the length of a test, whatever TZ the machine has, and TZ as it was after.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace testzone {

inline constexpr const char* kJapan = "JST-9";

class InJapan : public testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_ = tz != nullptr;
    if (tz) old_ = tz;
    ::setenv("TZ", kJapan, 1);
    ::tzset();
  }
  void TearDown() override {
    if (had_)
      ::setenv("TZ", old_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace testzone
