#include "teacher/roster.h"

#include <boost/asio/post.hpp>

namespace web {

namespace net = boost::asio;

Roster::Roster(net::any_io_executor strand, std::shared_ptr<rt::Clock> clock, PupilEvents* also)
    : strand_(strand), clock_(std::move(clock)), also_(also), timer_(strand) {}

void Roster::joined(const Pupil& who, std::int64_t unix_ms) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Tile& t = classes_[who.class_code].tiles[who.session];
    t.name = who.name;
    t.since_ms = unix_ms;
  }
  if (also_) also_->joined(who, unix_ms);
}

void Roster::link(const Pupil& who, std::shared_ptr<PupilLink> link) {
  std::optional<ClassTask> task;
  bool hints = false;
  std::uint64_t task_version = 0, hints_version = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto c = classes_.find(who.class_code);
    if (c == classes_.end()) return;
    auto t = c->second.tiles.find(who.session);
    if (t == c->second.tiles.end()) return;
    t->second.link = link;
    task = c->second.task;
    hints = c->second.hints;
    task_version = c->second.task_version;
    hints_version = c->second.hints_version;
  }
  // A pupil joining a class that has a task or hints is told at once.
  if (task) link->set_task(task_version, task);
  if (hints) link->set_hints(hints_version, true);
}

std::vector<std::shared_ptr<TeacherFeed>> Roster::feeds_of(const Class& c) const {
  std::vector<std::shared_ptr<TeacherFeed>> out;
  for (const Teacher& t : c.teachers) out.push_back(t.feed);
  return out;
}

std::vector<std::shared_ptr<PupilLink>> Roster::links_of(const Class& c) const {
  std::vector<std::shared_ptr<PupilLink>> out;
  for (const auto& [session, tile] : c.tiles)
    if (tile.link) out.push_back(tile.link);
  return out;
}

void Roster::set_task(const std::string& class_code, std::optional<ClassTask> task) {
  std::vector<std::shared_ptr<TeacherFeed>> feeds;
  std::vector<std::shared_ptr<PupilLink>> links;
  std::uint64_t version = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Class& c = classes_[class_code];
    version = c.task_version = ++last_version_;
    if (task) task->id = version;
    c.task = task;
    for (auto& [session, tile] : c.tiles) tile.task_done = 0;
    feeds = feeds_of(c);
    links = links_of(c);
    drop_if_empty(class_code);
  }
  std::string told = task_message(task);
  for (const auto& f : feeds) f->deliver({told});
  for (const auto& l : links) l->set_task(version, task);
}

void Roster::set_hints(const std::string& class_code, bool on) {
  std::vector<std::shared_ptr<TeacherFeed>> feeds;
  std::vector<std::shared_ptr<PupilLink>> links;
  std::uint64_t version = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Class& c = classes_[class_code];
    version = c.hints_version = ++last_version_;
    c.hints = on;
    feeds = feeds_of(c);
    links = links_of(c);
    drop_if_empty(class_code);
  }
  std::string told = hints_message(on);
  for (const auto& f : feeds) f->deliver({told});
  for (const auto& l : links) l->set_hints(version, on);
}

void Roster::judged(const Pupil& who, const Judged& what) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Class& c = classes_[who.class_code];
    auto it = c.tiles.find(who.session);
    if (it != c.tiles.end()) {
      Tile& t = it->second;
      t.drill = what.drill;
      t.level = what.level;
      t.question = what.question;
      t.last_ms = what.unix_ms;
      if (!what.hint.empty()) ++t.hints;
      if (c.task && what.task == c.task->id) t.task_done = what.task_done;
      if (what.verdict.right) {
        ++t.right;
        t.wrong_in_a_row = 0;
        t.last = 1;
        t.since_ms = what.unix_ms;
      } else {
        ++t.wrong;
        ++t.wrong_in_a_row;
        t.last = -1;
      }
    }
    Count& n = c.summary[{what.drill, what.level}];
    ++n.answers;
    if (what.verdict.right) ++n.right;
  }
  if (also_) also_->judged(who, what);
}

void Roster::renamed(const Pupil& who, std::int64_t unix_ms) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto c = classes_.find(who.class_code);
    if (c != classes_.end()) {
      auto t = c->second.tiles.find(who.session);
      if (t != c->second.tiles.end()) t->second.name = who.name;
    }
  }
  if (also_) also_->renamed(who, unix_ms);
}

void Roster::left(const Pupil& who, std::int64_t unix_ms) {
  std::shared_ptr<PupilLink> link;  // let go outside the lock
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto c = classes_.find(who.class_code);
    if (c != classes_.end()) {
      auto t = c->second.tiles.find(who.session);
      if (t != c->second.tiles.end()) {
        link = std::move(t->second.link);
        c->second.tiles.erase(t);
        for (Teacher& teacher : c->second.teachers)
          if (teacher.sent.erase(who.session)) teacher.gone.push_back(who.session);
      }
      drop_if_empty(who.class_code);
    }
  }
  if (also_) also_->left(who, unix_ms);
}

TileView Roster::tile_view(std::uint64_t session, const Tile& t, std::int64_t now, bool tasked) const {
  std::int64_t key_ms = t.link ? t.link->last_key_ms() : 0;
  bool typing = key_ms && now - key_ms <= kTypingWithin;
  TileView v;
  v.session = session;
  v.name = t.name;
  v.drill = t.drill;
  v.level = t.level;
  v.question = t.question;
  v.right = t.right;
  v.wrong = t.wrong;
  v.last = t.last == 0 ? LastVerdict::None : t.last > 0 ? LastVerdict::Right : LastVerdict::Wrong;
  v.last_ms = t.last_ms;
  v.key_ms = key_ms;
  v.help = t.wrong_in_a_row >= kWrongInARow || (typing && now - t.since_ms >= kNoRightFor);
  v.connected = !t.link || t.link->connected();
  if (tasked) v.task_done = t.task_done;
  v.hints = t.hints;
  return v;
}

ClassSummary Roster::summary_of(const std::map<std::pair<std::string, int>, Count>& counts) const {
  ClassSummary out;
  out.by_drill.reserve(counts.size());
  for (const auto& [what, n] : counts)
    out.by_drill.push_back(DrillCount{what.first, what.second, n.right, n.answers});
  // The records' state goes with it, looked at as often: every class's
  // teacher hears that answers wait for the file.
  out.record_behind = also_ && also_->behind();
  return out;
}

std::string Roster::add_teacher(const std::string& class_code, const std::shared_ptr<TeacherFeed>& feed) {
  std::lock_guard<std::mutex> lock(mutex_);
  Class& c = classes_[class_code];
  std::int64_t now = clock_->unix_ms();
  Teacher t{feed, {}, {}, summary_of(c.summary)};
  std::vector<TileView> tiles;
  tiles.reserve(c.tiles.size());
  for (const auto& [session, tile] : c.tiles) {
    tiles.push_back(tile_view(session, tile, now, c.task.has_value()));
    t.sent.emplace(session, tiles.back());
  }
  std::string roster = roster_message(class_code, tiles, t.summary_sent, c.task, c.hints, now);
  c.teachers.push_back(std::move(t));
  start_ticking();
  return roster;
}

void Roster::remove_teacher(const TeacherFeed* feed) {
  std::shared_ptr<TeacherFeed> last;  // let go outside the lock
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [code, c] : classes_) {
    for (auto it = c.teachers.begin(); it != c.teachers.end(); ++it) {
      if (it->feed.get() != feed) continue;
      last = std::move(it->feed);
      c.teachers.erase(it);
      drop_if_empty(code);
      return;
    }
  }
}

std::shared_ptr<PupilLink> Roster::pupil(const std::string& class_code, std::uint64_t session) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto c = classes_.find(class_code);
  if (c == classes_.end()) return nullptr;
  auto t = c->second.tiles.find(session);
  return t == c->second.tiles.end() ? nullptr : t->second.link;
}

std::vector<std::shared_ptr<PupilLink>> Roster::pupils(const std::string& class_code) {
  std::vector<std::shared_ptr<PupilLink>> out;
  std::lock_guard<std::mutex> lock(mutex_);
  auto c = classes_.find(class_code);
  if (c == classes_.end()) return out;
  for (const auto& [session, tile] : c->second.tiles)
    if (tile.link) out.push_back(tile.link);
  return out;
}

void Roster::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  net::post(strand_, [self = shared_from_this()] { self->timer_.cancel(); });
}

void Roster::drop_if_empty(const std::string& code) {
  auto c = classes_.find(code);
  if (c != classes_.end() && c->second.tiles.empty() && c->second.teachers.empty() &&
      c->second.summary.empty() && !c->second.task && !c->second.hints)
    classes_.erase(c);
}

// Under mutex_: the tick runs while any teacher watches, and only then.
void Roster::start_ticking() {
  if (ticking_ || stopped_) return;
  ticking_ = true;
  net::post(strand_, [self = shared_from_this()] {
    self->timer_.expires_after(std::chrono::milliseconds(kTickMs));
    self->timer_.async_wait([self](boost::system::error_code ec) {
      if (ec) {
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->ticking_ = false;
        return;
      }
      self->tick();
    });
  });
}

// Every tile that changed since a teacher was last sent it, in its state
// now, to each teacher that has taken what it was sent before. The tiles
// are copied under the lock and written out without it, so that a session
// telling of a verdict meanwhile waits for no more than the copying.
void Roster::tick() {
  struct Watched {
    std::string code;
    std::vector<std::pair<std::uint64_t, Tile>> tiles;
    std::map<std::pair<std::string, int>, Count> summary;
    bool tasked = false;
    std::vector<TileView> views;
    ClassSummary summary_now;
    // Each view's message, written once for all the class's teachers.
    std::vector<std::string> messages;
    std::string summary_message;
  };
  std::vector<Watched> watched;
  std::int64_t now = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ticking_ = false;
    now = clock_->unix_ms();
    for (auto& [code, c] : classes_) {
      if (c.teachers.empty()) continue;
      bool any_ready = false;
      for (const Teacher& t : c.teachers) any_ready |= t.feed->ready();
      if (!any_ready) continue;
      Watched w{code, {c.tiles.begin(), c.tiles.end()}, c.summary, c.task.has_value(), {}, {}, {}, {}};
      watched.push_back(std::move(w));
    }
    if (watched.empty()) {
      for (const auto& [code, c] : classes_)
        if (!c.teachers.empty()) start_ticking();
      return;
    }
  }
  for (Watched& w : watched) {
    w.views.reserve(w.tiles.size());
    for (const auto& [session, tile] : w.tiles) w.views.push_back(tile_view(session, tile, now, w.tasked));
    w.summary_now = summary_of(w.summary);
  }
  // What changed for each teacher, chosen under the lock and written out
  // as messages without it.
  struct Changes {
    std::shared_ptr<TeacherFeed> feed;
    std::vector<std::uint64_t> gone;
    Watched* of = nullptr;
    std::vector<std::size_t> tiles;  // indices into of->views
    bool summary = false;
  };
  std::vector<Changes> out;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Watched& w : watched) {
      auto found = classes_.find(w.code);
      if (found == classes_.end()) continue;
      Class& c = found->second;
      for (Teacher& t : c.teachers) {
        if (!t.feed->ready()) continue;
        Changes changes{t.feed, std::move(t.gone), &w, {}, false};
        t.gone.clear();
        for (std::size_t i = 0; i < w.views.size(); ++i) {
          const TileView& view = w.views[i];
          if (!c.tiles.count(view.session)) continue;  // gone meanwhile
          TileView& sent = t.sent[view.session];
          if (sent == view) continue;
          sent = view;
          changes.tiles.push_back(i);
        }
        if (w.summary_now != t.summary_sent) {
          t.summary_sent = w.summary_now;
          changes.summary = true;
        }
        if (!changes.gone.empty() || !changes.tiles.empty() || changes.summary)
          out.push_back(std::move(changes));
      }
    }
    for (const auto& [code, c] : classes_)
      if (!c.teachers.empty()) start_ticking();
  }
  for (Changes& changes : out) {
    Watched& w = *changes.of;
    std::vector<std::string> texts;
    texts.reserve(changes.gone.size() + changes.tiles.size() + 1);
    for (std::uint64_t session : changes.gone) texts.push_back(gone_message(session));
    if (!changes.tiles.empty()) w.messages.resize(w.views.size());
    for (std::size_t i : changes.tiles) {
      if (w.messages[i].empty()) w.messages[i] = tile_message(w.views[i], now);
      texts.push_back(w.messages[i]);
    }
    if (changes.summary) {
      if (w.summary_message.empty()) w.summary_message = summary_message(w.summary_now, now);
      texts.push_back(w.summary_message);
    }
    changes.feed->deliver(std::move(texts));
  }
}

}  // namespace web
