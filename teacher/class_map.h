// The class map of misunderstandings: for each pupil of a class, how many
// of the pupil's wrong 展開 fit each pattern of the drills' tables
// (drill/misconception.h), and the latest of those answers for the teacher
// to look at. A pupil is the class list's pupil a tab joined as (the same on
// every device), else a name within the class (two tabs under one name are
// one pupil), or a session when it has no name.
//
// Not safe by itself from several threads: the roster keeps one per class
// under its own mutex.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "session/pupil_events.h"

namespace web {

// One wrong 展開 as a cell of the map lists it.
struct MapAnswer {
  std::int64_t unix_ms = 0;
  std::string drill;
  int level = 0, question = 0;
  int pa = 0, pb = 0, pc = 0;
  std::string answer;  // as the pupil's screen showed it
  std::array<bool, 3> wrong{};
  bool operator==(const MapAnswer&) const = default;
};

// A pupil's row as the page is sent it.
struct MapRow {
  std::string pupil;                    // the row's key: "n:" and the name, or "s:" and the session
  std::string name;                     // "" for a pupil without one
  std::vector<std::uint64_t> sessions;  // the pupil's sessions that have not ended (its tiles)
  std::vector<std::pair<std::string, int>> counts;  // wrong answers by pattern id, in the texts' order
  int wrong = 0;                                    // all of the pupil's wrong answers
  // The same by drill and level, for a map limited to the class's task.
  struct ByDrill {
    std::string drill;
    int level = 0;
    std::string mistake;
    int count = 0;
    bool operator==(const ByDrill&) const = default;
  };
  std::vector<ByDrill> by_drill;
  std::uint64_t changed = 0;  // the version of its last change
};

class ClassMap {
 public:
  // Each cell lists at most this many of its latest answers.
  static constexpr std::size_t kAnswersKept = 20;

  void joined(const Pupil& who);
  void judged(const Pupil& who, const Judged& what);
  void renamed(const Pupil& who);
  // The session ended: its answers still count, but it has no tile.
  void left(const Pupil& who);
  // A lesson starts: no answers counted, no pupil but those still here.
  void start_over();

  // Each change takes the next version: the rows changed after `version`,
  // and every row for 0.
  std::uint64_t version() const { return version_; }
  std::vector<MapRow> rows_since(std::uint64_t version) const;
  // The latest answers of `pupil` (a row's key) that fit `mistake`, oldest first.
  std::vector<MapAnswer> answers(const std::string& pupil, std::string_view mistake) const;

  // The row key of a session: the class list's pupil it joined as, else
  // its name, else the session itself.
  static std::string key_of(const Pupil& who);

 private:
  struct Seen {  // one session's wrong answers
    std::string name;
    std::string key;  // its row's
    bool ended = false;
    std::map<std::tuple<std::string, int, std::string>, int> counts;  // by drill, level and pattern
    std::map<std::string, std::deque<MapAnswer>, std::less<>> latest;
  };
  struct Group {  // the sessions of one row
    std::set<std::uint64_t> sessions;
    std::uint64_t changed = 0;
  };
  Seen& seen(const Pupil& who);
  void changed(const std::string& key);
  MapRow row(const std::string& key, const Group& g) const;

  std::map<std::uint64_t, Seen> sessions_;
  std::map<std::string, Group> groups_;
  std::uint64_t version_ = 0;
};

// The map's messages to a teacher's page (server/PROTOCOL.md): every row,
// the rows that changed (one message however many, each row's JSON as
// map_row_json writes it, so that it is written once for every teacher),
// and a cell's answers.
std::string map_message(const std::vector<MapRow>& rows);
std::string map_row_json(const MapRow& row);
std::string map_rows_message(const std::vector<const std::string*>& rows);
std::string map_answers_message(const std::string& pupil, std::string_view mistake,
                                const std::vector<MapAnswer>& answers);

}  // namespace web
