// A record of a class's term, written straight into an SQLite file as the
// server would have written it: `pupils` pupils each answering on every one
// of `days` local days up to the day of `last_day_ms`, from 09:00, a few
// seconds to a few minutes between answers, through every drill and its
// levels, right more often as the term goes on, wrong ones named by the
// drill's own mistake patterns. Seeded, so the same call writes the same
// rows. For the history's browser test and its benchmark.
#pragma once

#include <cstdint>
#include <string>

namespace termrecord {

struct Term {
  int pupils = 40;
  int days = 60;
  int answers_per_day = 93;  // each pupil's, about, on nine days of ten: some 200 000 rows
  std::int64_t last_day_ms = 0;
  std::string class_code = "3-1";
  unsigned seed = 1;
};

// Writes a new record file at `path` (which must not exist); the number
// of 展開 rows written.
std::int64_t write(const std::string& path, const Term& term);

}  // namespace termrecord
