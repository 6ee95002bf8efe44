// The record's times: kept as UTC text (ISO 8601 with milliseconds and a
// Z, so that text order is time order), shown in the server's local time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace web {

// "2026-12-24T09:05:01.123Z" for `unix_ms`.
std::string utc_text(std::int64_t unix_ms);
// The milliseconds of such a text; nothing when it is not one.
std::optional<std::int64_t> unix_ms_of(const std::string& utc);
// "2026-12-24 18:05:01" in the local time zone (TZ).
std::string local_text(std::int64_t unix_ms);

// The local calendar day holding `unix_ms`, as the UTC milliseconds of its
// first moment and of the next day's first moment.
struct Day {
  std::int64_t from = 0, to = 0;
};
Day local_day(std::int64_t unix_ms);

}  // namespace web
