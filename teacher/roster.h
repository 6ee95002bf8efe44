// The teacher's view of each class: a tile per pupil (name, drill and
// level, the problem before it, its last answer and what was wrong with
// it, answers, recent accuracy, the last key, whether the pupil needs
// help) and a summary per drill and level, kept from the sessions' events
// and sent to the class's teachers (teacher/teacher_protocol.h).
//
// A pupil is its name within its class: a second tab under the same name
// is the same pupil, and its tile follows the latest tab. A pupil without
// a name is its tab. A tile stays while any of its tabs may resume.
//
// A lesson, once started, is what the counts of the tiles and the summary
// start from; the record keeps everything regardless.
//
// Sessions tell it of their pupils on their own strands, on any thread:
// what it keeps is under one mutex, held only briefly. A key costs a
// session one atomic store (PupilLink::note_key); what the key changed is
// looked at only while a teacher watches, four times a second, so a tile
// goes out at most that often, in its latest state.
#pragma once

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/clock_random.h"
#include "session/pupil_events.h"
#include "session/web_session.h"
#include "teacher/class_map.h"
#include "teacher/help_rule.h"
#include "teacher/teacher_protocol.h"

namespace web {

// A pupil's session as the roster reaches it; the server makes one per
// session. Every call is safe from any thread.
class PupilLink {
 public:
  virtual ~PupilLink() = default;
  void note_key(std::int64_t unix_ms) { key_ms_.store(unix_ms, std::memory_order_relaxed); }
  std::int64_t last_key_ms() const { return key_ms_.load(std::memory_order_relaxed); }  // 0: none yet
  void set_connected(bool c) { connected_.store(c, std::memory_order_relaxed); }
  bool connected() const { return connected_.load(std::memory_order_relaxed); }
  // The pupil's screen for `tap` from now on, the whole screen first.
  virtual void watch(const std::shared_ptr<ScreenTap>& tap) = 0;
  virtual void unwatch(const ScreenTap* tap) = 0;
  // A message from the teacher, beside the pupil's drill.
  virtual void say(const std::string& text) = 0;
  // The class's task and whether it gets hints. Each setting has a version,
  // larger than those before it: one that arrives after a newer is dropped.
  virtual void set_task(std::uint64_t version, const std::optional<ClassTask>& task) = 0;
  virtual void set_hints(std::uint64_t version, bool on) = 0;

 private:
  std::atomic<std::int64_t> key_ms_{0};
  std::atomic<bool> connected_{true};
};

// A teacher's socket as the roster feeds it. Safe from any thread.
class TeacherFeed {
 public:
  virtual ~TeacherFeed() = default;
  // Whether everything it was given has been written; until then the
  // roster holds its tiles back (and sends their latest state once it is).
  virtual bool ready() const = 0;
  virtual void deliver(std::vector<std::string> texts) = 0;
};

class Roster : public PupilEvents, public std::enable_shared_from_this<Roster> {
 public:
  // The tick runs on `strand`; `clock` (safe from any thread) says when it
  // is; every event goes on to `also` too (the records), when given.
  Roster(boost::asio::any_io_executor strand, std::shared_ptr<rt::Clock> clock, PupilEvents* also);

  void joined(const Pupil& who, std::int64_t unix_ms) override;
  void judged(const Pupil& who, const Judged& what) override;
  void left(const Pupil& who, std::int64_t unix_ms) override;
  void renamed(const Pupil& who, std::int64_t unix_ms) override;
  void posed(const Pupil& who, const Posed& what) override;
  // How the roster reaches the session of a pupil that joined.
  void link(const Pupil& who, std::shared_ptr<PupilLink> link);

  // A teacher of the class begins to watch: the roster and the class map,
  // the messages it is sent first (from then on, the tick feeds it).
  std::vector<std::string> add_teacher(const std::string& class_code,
                                       const std::shared_ptr<TeacherFeed>& feed);
  void remove_teacher(const TeacherFeed* feed);
  // The latest tab of the pupil of tile `tile` (a tile's number, or any of
  // its tabs' sessions) if it is of the class.
  std::shared_ptr<PupilLink> pupil(const std::string& class_code, std::uint64_t tile);
  // The map_answers message of a cell of the class's map.
  std::string map_answers(const std::string& class_code, const std::string& pupil,
                          const std::string& mistake);
  // The class's name beside its code, "" for none: kept while the server
  // runs; every teacher of the class is told when it is set.
  void set_title(const std::string& class_code, const std::string& title);
  std::string title(const std::string& class_code);
  // Every tab of every pupil of the class.
  std::vector<std::shared_ptr<PupilLink>> pupils(const std::string& class_code);
  // The pupils of the class with a tab connected now.
  std::size_t connected_pupils(const std::string& class_code);
  // A message for every teacher of the class now (the class list changed).
  void tell_teachers(const std::string& class_code, const std::string& text);
  // The teacher takes tile `tile` off the class's view: it comes back when
  // the pupil answers again or opens another tab. False: no such tile.
  bool remove_tile(const std::string& class_code, std::uint64_t tile);
  // A lesson starts now: the tiles' counts, their need of help and the
  // summary start afresh. Every teacher of the class is told.
  void start_lesson(const std::string& class_code);
  // The class's task (none: nullopt; its id is the roster's to give) and
  // whether its pupils get hints: every pupil of the class and every one
  // that joins it is told, and so is every teacher of the class.
  void set_task(const std::string& class_code, std::optional<ClassTask> task);
  void set_hints(const std::string& class_code, bool on);
  // No more ticks (the server stops).
  void stop();

  static constexpr int kTickMs = 250;

 private:
  struct Tab {
    std::uint64_t session = 0;
    std::shared_ptr<PupilLink> link;
  };
  // A tile is numbered by the session that opened it.
  struct Tile {
    std::string name;
    std::string identity;     // pupil_identity() of its tabs' pupil: what a tab's tile is found by
    std::int64_t listed = 0;  // the pupil of the class list, and their 出席番号
    int number = 0;
    std::string drill;  // of the last 展開
    int level = 0, question = 0, right = 0, wrong = 0;
    int last = 0;  // 1 right, -1 wrong, 0 none yet
    std::int64_t last_ms = 0;
    std::string problem;  // the latest tab's problem now, as text
    LastAnswer answer;    // the last 展開
    HelpRule help;
    bool removed = false;             // taken off the view by a teacher
    std::vector<Tab> tabs;            // the latest last
    std::shared_ptr<PupilLink> link;  // the latest tab's
    int task_done = 0;                // right answers toward the class's task, as the session counts them
    int hints = 0;                    // hints the page was given
  };
  struct Teacher {
    std::shared_ptr<TeacherFeed> feed;
    std::unordered_map<std::uint64_t, TileView> sent;  // each tile as last sent
    ClassSummary summary_sent;
    std::uint64_t map_seen = 0;  // the class map's version it was last sent
  };
  struct Count {
    int right = 0, answers = 0;
  };
  struct Class {
    std::map<std::uint64_t, Tile> tiles;
    std::unordered_map<std::uint64_t, std::uint64_t> tile_of;  // a tab's session: its tile
    std::int64_t lesson_ms = 0;                                // 0: none started
    std::map<std::pair<std::string, int>, Count> summary;
    std::vector<Teacher> teachers;
    std::optional<ClassTask> task;
    bool hints = false;
    std::uint64_t task_version = 0, hints_version = 0;
    ClassMap map;
    std::string title;
  };

  // `tasked`: the class has a task, whose progress the tile shows.
  TileView tile_view(std::uint64_t session, const Tile& t, std::int64_t now, bool tasked) const;
  // The feeds of the class's teachers and the links of its pupils (under mutex_).
  std::vector<std::shared_ptr<TeacherFeed>> feeds_of(const Class& c) const;
  std::vector<std::shared_ptr<PupilLink>> links_of(const Class& c) const;
  ClassSummary summary_of(const std::map<std::pair<std::string, int>, Count>& counts) const;
  void start_ticking();  // under mutex_
  void tick();
  void drop_if_empty(const std::string& code);  // under mutex_
  // Under mutex_: the tile of a tab, or null.
  static Tile* tile_of(Class& c, std::uint64_t session);
  // Under mutex_: the tile of pupil `who` (by pupil_identity: the class
  // list's pupil, else the name) other than `except`, or end.
  static std::map<std::uint64_t, Tile>::iterator named(Class& c, const Pupil& who, std::uint64_t except);
  // Under mutex_: tab `session` (with its link) goes to the tile of its pupil.
  static void move_tab(Class& c, std::uint64_t session, const Pupil& who, std::int64_t now);
  // The tile is pupil `who`'s.
  static void name_tile(Tile& t, const Pupil& who);
  static void relink(Tile& t) { t.link = t.tabs.empty() ? nullptr : t.tabs.back().link; }
  static std::int64_t last_key_ms(const Tile& t);

  boost::asio::any_io_executor strand_;
  std::shared_ptr<rt::Clock> clock_;
  PupilEvents* also_;
  std::mutex mutex_;
  std::map<std::string, Class> classes_;
  bool ticking_ = false, stopped_ = false;
  std::uint64_t last_version_ = 0;   // of the tasks and hints settings given
  boost::asio::steady_timer timer_;  // on strand_ only
};

}  // namespace web
