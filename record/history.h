// A class's term in figures: for the class and for each pupil, by local day
// and by week (Monday to Sunday), the answers, the right ones, the minutes
// of practice, the highest level answered right in each drill and the
// mistake patterns of the wrong ones. Built from the 展開 rows in time
// order; knows nothing of where they are kept (record/record_history.h
// reads them).
//
// Minutes of practice: a pupil's 展開 stands for the time since their
// previous one on the same day, at most kLongestGap (a longer gap is a
// pause: the pupil was not working on a problem all that time); the day's
// first one stands for kFirstAnswer, about what one problem takes. Summed
// over the answers, this is close to the time spent on problems, whether
// or not a tab was left open, and needs nothing but the answers' times.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace web::history {

inline constexpr std::int64_t kLongestGap = 3 * 60 * 1000;
inline constexpr std::int64_t kFirstAnswer = 60 * 1000;

// One 展開 as the history needs it.
struct Answer {
  std::int64_t unix_ms = 0;
  std::string pupil;  // record_history.h's pupil_key
  std::string drill;  // the form's name
  int level = 0;
  bool correct = false;
  std::string mistake;   // the pattern's id; "" when right or not known
  bool at_home = false;  // given on the practice page away from the class
};

struct DrillTally {
  int answers = 0, right = 0;
  int top_level = 0;  // the highest level answered right; 0 for none
};

// The answers of the lessons; those given at home (the practice page's,
// brought home later) are counted apart and in nothing else: neither the
// minutes, nor the drills' levels, nor the mistakes.
struct Tally {
  int answers = 0, right = 0;
  int home_answers = 0, home_right = 0;
  std::int64_t practice_ms = 0;
  std::map<std::string, DrillTally> drills;  // by form
  std::map<std::string, int> mistakes;       // wrong answers by pattern id
  void add(const Answer& a, std::int64_t credited_ms);
};

// Days and weeks by their local date, "2026-12-24"; a week by its Monday's.
struct Series {
  std::map<std::string, Tally> days, weeks;
  Tally all;
};

struct History {
  Series whole_class;
  std::map<std::string, Series> pupils;  // by pupil_key
};

// The local days from `days` - 1 days before the one of `now_ms` to the
// end of that one (1: that day alone).
struct Span {
  std::int64_t from = 0, to = 0;  // UTC milliseconds, `to` not in it
};
Span last_days(std::int64_t now_ms, int days);

// The local day of `unix_ms` and the Monday of its week, as those keys.
std::string day_key(std::int64_t unix_ms);
std::string week_key(std::int64_t unix_ms);

class Builder {
 public:
  // Each answer once, in the order of their times.
  void add(const Answer& a);
  History take() { return std::move(history_); }

 private:
  struct Keys {
    std::int64_t from = 0, to = 0;  // the local day they hold for
    std::string day, week;
  };
  const Keys& keys_of(std::int64_t unix_ms);
  struct Last {
    std::int64_t unix_ms = 0;
    std::string day;
  };
  History history_;
  std::unordered_map<std::string, Last> last_;  // each pupil's previous answer
  Keys keys_;
};

}  // namespace web::history
