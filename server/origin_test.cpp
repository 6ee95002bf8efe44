/*
 * Runs pairs of Origin and Host values through origin_matches_host, covering default ports, letter
 * case, v6 brackets and malformed input.
 */
#include "server/origin.h"

#include <gtest/gtest.h>

namespace {

TEST(Origin, OnlyThePageOfTheSameHostAndPortMayOpenASession) {
  struct Case {
    const char* origin;
    const char* host;
    bool ok;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080", "127.0.0.1:8080", true},
      {"http://Classroom.Local:8080", "classroom.local:8080", true},
      {"http://school", "school", true},
      {"http://school", "school:80", true},
      {"http://school:80", "school", true},
      {"https://school", "school", true},
      {"https://school", "school:443", true},
      {"https://school:8443", "school:8443", true},
      {"http://[::1]:8080", "[::1]:8080", true},
      {"http://127.0.0.1:08080", "127.0.0.1:8080", true},
      {"http://127.0.0.1:8080", "127.0.0.1:8081", false},
      {"http://school", "school:8080", false},
      {"https://school", "school:80", false},
      {"http://evil.example", "school", false},
      {"http://school.evil.example", "school", false},
      {"http://school", "school.evil.example", false},
      {"null", "school", false},
      {"", "school", false},
      {"http://school", "", false},
      {"ftp://school", "school", false},
      {"file://", "school", false},
      {"http://user@school", "school", false},
      {"http://school/path", "school", false},
      {"http://school:80x", "school", false},
      {"http://school:", "school", true},
      {"http://[::1", "[::1]", false},
      {"http://[::1]x", "[::1]", false},
      {"http://school:123456", "school:123456", false},
      {"HTTP://school", "school", false},
  };
  // Both values are printed on failure, since many rows share the same host.
  for (const Case& c : cases)
    EXPECT_EQ(web::origin_matches_host(c.origin, c.host), c.ok) << c.origin << " / " << c.host;
}

}  // namespace
