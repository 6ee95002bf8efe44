/*
 * Keeps, for each class code, one tile per pupil, and turns what sessions report into messages for
 * the class's teachers. Session events change the state under mutex_, then go on to also_ once the
 * lock is released; they send teachers nothing themselves. The tick does that, comparing each tile
 * with what a teacher was last sent and delivering the differences. Task, hints, title and lesson
 * start are delivered at once instead, to feeds and links copied under the lock. A first teacher
 * starts the tick, which arms itself again while some class has one. The roster must be held by a
 * shared_ptr, since its posted handlers keep it alive through shared_from_this().
 */
#include "teacher/roster.h"

#include <algorithm>
#include <boost/asio/post.hpp>

#include "record/record_csv.h"

namespace web {

namespace net = boost::asio;

// `also` may be null. It is kept as a plain pointer, so what it points to must outlive the roster.
Roster::Roster(net::any_io_executor strand, std::shared_ptr<rt::Clock> clock, PupilEvents* also)
    : strand_(strand), clock_(std::move(clock)), also_(also), timer_(strand) {}

// Goes from the tab's session to its tile's number, then to the tile. The pointer holds only while
// mutex_ is held and the tile is not erased; adding other tiles to the map does not move it.
Roster::Tile* Roster::tile_of(Class& c, std::uint64_t session) {
  auto at = c.tile_of.find(session);
  if (at == c.tile_of.end()) return nullptr;
  auto t = c.tiles.find(at->second);
  return t == c.tiles.end() ? nullptr : &t->second;
}

// Looks through all the class's tiles, those taken off the view too, so a pupil whose tile was
// removed gets the same tile and counts back.
std::map<std::uint64_t, Roster::Tile>::iterator Roster::named(Class& c, const Pupil& who,
                                                              std::uint64_t except) {
  // A pupil with neither a code nor a name is its own tab.
  if (who.listed == 0 && who.name.empty()) return c.tiles.end();
  const std::string identity = pupil_identity(who);
  for (auto it = c.tiles.begin(); it != c.tiles.end(); ++it)
    if (it->first != except && it->second.identity == identity) return it;
  return c.tiles.end();
}

// Changes only whose tile it is; counts, tabs and last answer stay, which is what a plain rename
// relies on.
void Roster::name_tile(Tile& t, const Pupil& who) {
  t.name = who.name;
  t.identity = pupil_identity(who);
  t.listed = who.listed;
  t.number = who.number;
}

// The newest key of any tab, so typing in an older tab still counts: keys at 5000 and 8000 give
// 8000. Tabs without a link are passed over, and 0 means no key yet.
std::int64_t Roster::last_key_ms(const Tile& t) {
  std::int64_t ms = 0;
  for (const Tab& tab : t.tabs)
    if (tab.link) ms = std::max(ms, tab.link->last_key_ms());
  return ms;
}

void Roster::joined(const Pupil& who, std::int64_t unix_ms) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Class& c = classes_[who.class_code];
    auto same = named(c, who, who.session);
    if (same != c.tiles.end()) {
      // Another tab of a pupil already here: its tile follows this one.
      same->second.tabs.push_back(Tab{who.session, nullptr});
      // Opening another tab brings back a tile that a teacher took off the view.
      same->second.removed = false;
      name_tile(same->second, who);
      // The new tab has no link until link() is called, so the tile's own link is null in between
      // and pupil() returns null.
      relink(same->second);
      c.tile_of[who.session] = same->first;
    } else {
      Tile& t = c.tiles[who.session];
      name_tile(t, who);
      // Need of help is measured from the later of joining and the lesson's start: a join at 1000
      // in a class whose lesson began at 5000 counts from 5000. With no lesson, lesson_ms is 0 and
      // the join time wins.
      t.help = HelpRule(std::max(unix_ms, c.lesson_ms));
      t.tabs.push_back(Tab{who.session, nullptr});
      c.tile_of[who.session] = who.session;
    }
    c.map.joined(who);
  }
  if (also_) also_->joined(who, unix_ms);
}

// Must come after joined() for the same session: without a class or a tile for it, the link is
// dropped and nothing is told.
void Roster::link(const Pupil& who, std::shared_ptr<PupilLink> link) {
  std::optional<ClassTask> task;
  bool hints = false;
  std::uint64_t task_version = 0, hints_version = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto c = classes_.find(who.class_code);
    if (c == classes_.end()) return;
    Tile* t = tile_of(c->second, who.session);
    if (!t) return;
    for (Tab& tab : t->tabs)
      if (tab.session == who.session) tab.link = link;
    relink(*t);
    // Each setting is copied with its version under one lock. set_task or set_hints may run before
    // the calls below, and the versions let the link drop whichever setting is older.
    task = c->second.task;
    hints = c->second.hints;
    task_version = c->second.task_version;
    hints_version = c->second.hints_version;
  }
  // A pupil joining a class that has a task or hints is told at once.
  if (task) link->set_task(task_version, task);
  if (hints) link->set_hints(hints_version, true);
}

// The copied pointers keep the feeds alive after the lock is released, so the caller can deliver
// without holding mutex_.
std::vector<std::shared_ptr<TeacherFeed>> Roster::feeds_of(const Class& c) const {
  std::vector<std::shared_ptr<TeacherFeed>> out;
  for (const Teacher& t : c.teachers) out.push_back(t.feed);
  return out;
}

// Every tab of every pupil: each page gets what the class is told.
std::vector<std::shared_ptr<PupilLink>> Roster::links_of(const Class& c) const {
  std::vector<std::shared_ptr<PupilLink>> out;
  for (const auto& [number, tile] : c.tiles)
    for (const Tab& tab : tile.tabs)
      if (tab.link) out.push_back(tab.link);
  return out;
}
void Roster::set_task(const std::string& class_code, std::optional<ClassTask> task) {
  std::vector<std::shared_ptr<TeacherFeed>> feeds;
  std::vector<std::shared_ptr<PupilLink>> links;
  std::uint64_t version = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Class& c = classes_[class_code];
    // One counter serves tasks and hints of all classes, so a later setting has a larger version.
    // The version is also the task's id: after 6, the new task gets 7, and judged() ignores
    // progress reported for any other id.
    version = c.task_version = ++last_version_;
    if (task) task->id = version;
    c.task = task;
    for (auto& [session, tile] : c.tiles) tile.task_done = 0;
    feeds = feeds_of(c);
    links = links_of(c);
    // [] above may have made the class just to clear a task it never had. This can erase it, so
    // `c` must not be used afterwards; feeds and links are copied before.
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
    // Drawn from the same counter as the tasks, and taken under the lock, so two calls at once
    // still get versions in the order they changed the class.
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

// An answer from a session without a tile still counts in the map and the summary; only the tile's
// part is skipped.
void Roster::judged(const Pupil& who, const Judged& what) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Class& c = classes_[who.class_code];
    if (Tile* found = tile_of(c, who.session)) {
      Tile& t = *found;
      // A pupil who answers comes back into view after its tile was taken off.
      t.removed = false;
      t.drill = what.drill;
      t.level = what.level;
      t.question = what.question;
      t.last_ms = what.unix_ms;
      t.answer = LastAnswer{problem_text(what.pa, what.pb, what.pc), what.answer, what.wrong,
                            what.verdict.right ? std::string() : what.mistake};
      t.help.answered(what.verdict.right, what.unix_ms, last_key_ms(t));
      if (!what.hint.empty()) ++t.hints;
      // The session's own count is stored, not added to, and only if the answer was for the
      // present task: with task 7 set, an answer still marked with task 5 leaves the progress as
      // it is.
      if (c.task && what.task == c.task->id) t.task_done = what.task_done;
      if (what.verdict.right) {
        ++t.right;
        t.last = 1;
      } else {
        ++t.wrong;
        t.last = -1;
      }
    }
    c.map.judged(who, what);
    // [] starts a drill and level not seen before at 0 of 0. A wrong answer raises only `answers`,
    // so right, wrong, right gives 2 of 3.
    Count& n = c.summary[{what.drill, what.level}];
    ++n.answers;
    if (what.verdict.right) ++n.right;
  }
  if (also_) also_->judged(who, what);
}

// A problem from an older tab goes on to also_ but leaves the tile alone. One whose three parts
// are all 0 clears the tile's text.
void Roster::posed(const Pupil& who, const Posed& what) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto c = classes_.find(who.class_code);
    if (c != classes_.end()) {
      Tile* t = tile_of(c->second, who.session);
      // The tile shows the latest tab's problem.
      if (t && !t->tabs.empty() && t->tabs.back().session == who.session)
        t->problem = what.pa || what.pb || what.pc ? problem_text(what.pa, what.pb, what.pc) : "";
    }
  }
  if (also_) also_->posed(who, what);
}

// A tab renamed goes to the tile of its new name; the tile it leaves, if it
// was that tile's only tab, goes with it (its counts added to the other's).
void Roster::move_tab(Class& c, std::uint64_t session, const Pupil& who, std::int64_t now) {
  // renamed() has checked that the session has an entry, so [] adds none here.
  auto from = c.tiles.find(c.tile_of[session]);
  if (from == c.tiles.end()) return;
  Tile& old = from->second;
  auto to = named(c, who, from->first);
  bool alone = old.tabs.size() == 1;
  // No other tile is this pupil's and no other tab shares the tile, so it only changes its name
  // and keeps its number and counts.
  if (to == c.tiles.end() && alone) {
    name_tile(old, who);
    return;
  }
  auto tab =
      std::find_if(old.tabs.begin(), old.tabs.end(), [&](const Tab& t) { return t.session == session; });
  if (tab == old.tabs.end()) return;
  // Taken out before the erase, which shifts the later tabs and leaves `tab` no longer pointing at
  // this one.
  Tab moving = std::move(*tab);
  old.tabs.erase(tab);
  relink(old);
  if (to == c.tiles.end()) {
    // A new pupil of its own; should its number be the tile it leaves, that
    // tile takes the number of its oldest tab left.
    std::uint64_t number = session;
    // Tile 5 with tabs 5 and 8, tab 5 renamed: the old tile, with its counts, becomes tile 8,
    // tile_of[8] is set to 8, and tab 5 gets a fresh tile 5.
    if (from->first == session) {
      // Moved out before the erase, because `old` refers into the map entry that goes away. At
      // least one tab is left here: a lone tab with no tile to join returned above.
      Tile rest = std::move(old);
      c.tiles.erase(from);
      std::uint64_t renumbered = rest.tabs.front().session;
      for (const Tab& t : rest.tabs) c.tile_of[t.session] = renumbered;
      c.tiles.emplace(renumbered, std::move(rest));
    }
    Tile& fresh = c.tiles[number];
    name_tile(fresh, who);
    fresh.help = HelpRule(std::max(now, c.lesson_ms));
    fresh.tabs.push_back(std::move(moving));
    relink(fresh);
    c.tile_of[session] = number;
    return;
  }
  Tile& into = to->second;
  // The whole pupil moves, so the counts are added: 4 right and 2 right become 6. Drill, level,
  // question and last answer come from whichever tile was answered later. If other tabs stay
  // behind, the counts stay with them.
  if (alone) {
    into.right += old.right;
    into.wrong += old.wrong;
    if (old.last_ms > into.last_ms) {
      into.drill = old.drill;
      into.level = old.level;
      into.question = old.question;
      into.last = old.last;
      into.last_ms = old.last_ms;
      into.answer = old.answer;
    }
    // `old` and `from` are dead after this. `to` stays good, since erasing from a std::map leaves
    // the other entries in place.
    c.tiles.erase(from);
  }
  into.removed = false;
  name_tile(into, who);
  into.tabs.push_back(std::move(moving));
  relink(into);
  c.tile_of[session] = to->first;
}

// The class map hears of the new name even when the session has no tile.
void Roster::renamed(const Pupil& who, std::int64_t unix_ms) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto c = classes_.find(who.class_code);
    if (c != classes_.end() && c->second.tile_of.count(who.session))
      move_tab(c->second, who.session, who, unix_ms);
    if (c != classes_.end()) c->second.map.renamed(who);
  }
  if (also_) also_->renamed(who, unix_ms);
}

void Roster::left(const Pupil& who, std::int64_t unix_ms) {
  std::shared_ptr<PupilLink> link;  // let go outside the lock
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto c = classes_.find(who.class_code);
    if (c != classes_.end()) {
      auto at = c->second.tile_of.find(who.session);
      if (at != c->second.tile_of.end()) {
        auto t = c->second.tiles.find(at->second);
        c->second.tile_of.erase(at);
        if (t != c->second.tiles.end()) {
          std::vector<Tab>& tabs = t->second.tabs;
          auto tab =
              std::find_if(tabs.begin(), tabs.end(), [&](const Tab& x) { return x.session == who.session; });
          if (tab != tabs.end()) {
            // Moved out before relink() drops the tile's own copy, so the roster never lets go of
            // the last reference under mutex_.
            link = std::move(tab->link);
            tabs.erase(tab);
          }
          relink(t->second);
          // The tick tells the teachers of a tile gone.
          if (tabs.empty()) c->second.tiles.erase(t);
        }
      }
      c->second.map.left(who);
      // May erase the class, so `c` must not be used after it.
      drop_if_empty(who.class_code);
    }
  }
  if (also_) also_->left(who, unix_ms);
}

// The tick calls this on copied tiles without mutex_, so it may read only the tile and the links'
// atomics, not classes_.
TileView Roster::tile_view(std::uint64_t session, const Tile& t, std::int64_t now, bool tasked) const {
  std::int64_t key_ms = last_key_ms(t);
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
  v.pupil = t.listed;
  v.number = t.number;
  // Connected if any tab is. A tab whose link has not come yet counts as connected, so a pupil who
  // has just joined does not show as away.
  v.connected = t.tabs.empty();
  for (const Tab& tab : t.tabs) v.connected |= !tab.link || tab.link->connected();
  // Away, a pupil cannot be helped at its desk: the tile says it is away instead.
  v.help = v.connected && t.help.needs_help(now, key_ms);
  v.problem = t.problem;
  v.answer = t.answer;
  v.recent_right = t.help.recent_right();
  v.recent_answers = t.help.recent_answers();
  if (tasked) v.task_done = t.task_done;
  v.hints = t.hints;
  return v;
}

// add_teacher calls this holding mutex_, so also_->behind() must not call back into a roster
// method that locks it.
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

std::vector<std::string> Roster::add_teacher(const std::string& class_code,
                                             const std::shared_ptr<TeacherFeed>& feed) {
  std::lock_guard<std::mutex> lock(mutex_);
  Class& c = classes_[class_code];
  std::int64_t now = clock_->unix_ms();
  // The summary and map version sent at the start are noted as already sent. Under this one lock
  // no event can fall between the first messages and what the tick later compares with.
  Teacher t{feed, {}, summary_of(c.summary), c.map.version()};
  std::vector<TileView> tiles;
  tiles.reserve(c.tiles.size());
  for (const auto& [number, tile] : c.tiles) {
    if (tile.removed) continue;
    tiles.push_back(tile_view(number, tile, now, c.task.has_value()));
    t.sent.emplace(number, tiles.back());
  }
  std::vector<std::string> first{
      roster_message(class_code, tiles, t.summary_sent, c.task, c.hints, c.lesson_ms, now),
      map_message(c.map.rows_since(0))};
  // Moved only now, because the roster message above still reads t.summary_sent.
  c.teachers.push_back(std::move(t));
  start_ticking();
  return first;
}

// An unknown class or an empty cell gives a message with no answers rather than an error.
std::string Roster::map_answers(const std::string& class_code, const std::string& pupil,
                                const std::string& mistake) {
  std::vector<MapAnswer> answers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto c = classes_.find(class_code);
    if (c != classes_.end()) answers = c->second.map.answers(pupil, mistake);
  }
  return map_answers_message(pupil, mistake, answers);
}

void Roster::remove_teacher(const TeacherFeed* feed) {
  // Declared before the lock, so it is destroyed after the lock is released.
  std::shared_ptr<TeacherFeed> last;  // let go outside the lock
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [code, c] : classes_) {
    for (auto it = c.teachers.begin(); it != c.teachers.end(); ++it) {
      if (it->feed.get() != feed) continue;
      last = std::move(it->feed);
      c.teachers.erase(it);
      // This may erase the very class the loop stands on, so the return must follow at once.
      drop_if_empty(code);
      return;
    }
  }
}

// The number is tried as a tile first, then as a tab's session: for tile 5 with tabs 5 and 8, both
// numbers give the link of the latest tab. The result may be null.
std::shared_ptr<PupilLink> Roster::pupil(const std::string& class_code, std::uint64_t tile) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto c = classes_.find(class_code);
  if (c == classes_.end()) return nullptr;
  auto t = c->second.tiles.find(tile);
  if (t != c->second.tiles.end()) return t->second.link;
  const Tile* of = tile_of(c->second, tile);
  return of ? of->link : nullptr;
}

void Roster::set_title(const std::string& class_code, const std::string& title) {
  std::vector<std::shared_ptr<TeacherFeed>> feeds;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Class& c = classes_[class_code];
    // An empty title clears the name, and a class with nothing else to keep then goes in
    // drop_if_empty().
    c.title = title;
    feeds = feeds_of(c);
    drop_if_empty(class_code);
  }
  const std::string told = title_message(title);
  for (const auto& feed : feeds) feed->deliver({told});
}

std::string Roster::title(const std::string& class_code) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto c = classes_.find(class_code);
  return c == classes_.end() ? "" : c->second.title;
}

// Includes pupils whose tiles a teacher has taken off the view.
std::vector<std::shared_ptr<PupilLink>> Roster::pupils(const std::string& class_code) {
  std::vector<std::shared_ptr<PupilLink>> out;
  std::lock_guard<std::mutex> lock(mutex_);
  auto c = classes_.find(class_code);
  if (c == classes_.end()) return out;
  for (const auto& [number, tile] : c->second.tiles)
    for (const Tab& tab : tile.tabs)
      if (tab.link) out.push_back(tab.link);
  return out;
}

void Roster::tell_teachers(const std::string& class_code, const std::string& text) {
  std::vector<std::shared_ptr<TeacherFeed>> feeds;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto c = classes_.find(class_code);
    if (c == classes_.end()) return;
    for (const Teacher& t : c->second.teachers) feeds.push_back(t.feed);
  }
  for (const auto& f : feeds) f->deliver({text});
}

// Counts tiles, not tabs: a pupil with two connected tabs is one. A tab without a link does not
// count.
std::size_t Roster::connected_pupils(const std::string& class_code) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto c = classes_.find(class_code);
  if (c == classes_.end()) return 0;
  return static_cast<std::size_t>(
      std::count_if(c->second.tiles.begin(), c->second.tiles.end(), [](const auto& t) {
        return std::any_of(t.second.tabs.begin(), t.second.tabs.end(),
                           [](const Tab& tab) { return tab.link && tab.link->connected(); });
      }));
}

bool Roster::remove_tile(const std::string& class_code, std::uint64_t tile) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto c = classes_.find(class_code);
  if (c == classes_.end()) return false;
  auto t = c->second.tiles.find(tile);
  if (t == c->second.tiles.end() || t->second.removed) return false;
  // Only a mark: the tile keeps its tabs and counts, so it can return as it was. A second removal
  // returns false.
  t->second.removed = true;  // the tick tells the teachers
  return true;
}

void Roster::start_lesson(const std::string& class_code) {
  std::vector<std::shared_ptr<TeacherFeed>> feeds;
  std::int64_t now = clock_->unix_ms();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Class& c = classes_[class_code];
    // From now on drop_if_empty() keeps this class even when it has no pupils or teachers, so that
    // later pupils still start from this lesson.
    c.lesson_ms = now;
    c.summary.clear();
    for (auto& [number, t] : c.tiles) {
      t.right = t.wrong = t.last = 0;
      t.last_ms = 0;
      t.drill.clear();
      t.level = t.question = 0;
      t.answer = LastAnswer{};
      t.help = HelpRule(now);
    }
    c.map.start_over();
    for (const Teacher& t : c.teachers) feeds.push_back(t.feed);
  }
  // The tiles, the summary and the map follow with the next tick.
  std::string told = lesson_message(now);
  for (const auto& f : feeds) f->deliver({told});
}

void Roster::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Set before the cancel, so a tick already under way cannot arm the timer again. The cancel is
  // posted because timer_ may be touched only on strand_.
  stopped_ = true;
  net::post(strand_, [self = shared_from_this()] { self->timer_.cancel(); });
}

// Any reference to the class may dangle after this. A class with answers counted, a lesson, a
// task, hints or a title is kept, as these must outlast its pupils and teachers.
void Roster::drop_if_empty(const std::string& code) {
  auto c = classes_.find(code);
  if (c != classes_.end() && c->second.tiles.empty() && c->second.teachers.empty() &&
      c->second.summary.empty() && !c->second.lesson_ms && !c->second.task && !c->second.hints &&
      c->second.title.empty())
    classes_.erase(c);
}

// Under mutex_: the tick runs while any teacher watches, and only then.
void Roster::start_ticking() {
  // ticking_ is true from the post until the wait ends, so a second teacher, or a second class in
  // tick()'s loops, does not start another timer.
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
    // The map's rows changed since the ready teacher sent the least, and its version now.
    std::vector<MapRow> map_rows;
    std::uint64_t map_version = 0;
    // Each view's message and each row's JSON, written once for all the class's teachers.
    std::vector<std::string> messages, map_messages;
    std::string summary_message;
  };
  std::vector<Watched> watched;
  std::int64_t now = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The wait is over; without this, start_ticking() below would return at once and the ticks
    // would end.
    ticking_ = false;
    now = clock_->unix_ms();
    for (auto& [code, c] : classes_) {
      if (c.teachers.empty()) continue;
      bool any_ready = false;
      // Finds the ready teacher furthest behind: at version 12, with ready teachers at 9 and 11,
      // the rows since 9 are copied once, and each teacher's own are picked out later.
      std::uint64_t map_seen = c.map.version();
      for (const Teacher& t : c.teachers) {
        if (!t.feed->ready()) continue;
        any_ready = true;
        map_seen = std::min(map_seen, t.map_seen);
      }
      if (!any_ready) continue;
      // The values follow the order of Watched's fields; the empty braces are what is filled in
      // after the lock.
      Watched w{code,
                {c.tiles.begin(), c.tiles.end()},
                c.summary,
                c.task.has_value(),
                {},
                {},
                c.map.rows_since(map_seen),
                c.map.version(),
                {},
                {},
                {}};
      watched.push_back(std::move(w));
    }
    // Nobody is ready, but a feed may be by the next tick, so the timer is armed again while any
    // class has a teacher.
    if (watched.empty()) {
      for (const auto& [code, c] : classes_)
        if (!c.teachers.empty()) start_ticking();
      return;
    }
  }
  for (Watched& w : watched) {
    w.views.reserve(w.tiles.size());
    for (const auto& [number, tile] : w.tiles)
      if (!tile.removed) w.views.push_back(tile_view(number, tile, now, w.tasked));
    w.summary_now = summary_of(w.summary);
  }
  // What changed for each teacher, chosen under the lock and written out
  // as messages without it.
  struct Changes {
    std::shared_ptr<TeacherFeed> feed;
    std::vector<std::uint64_t> gone;
    // Points into `watched`, which must not grow once these are made.
    Watched* of = nullptr;
    std::vector<std::size_t> tiles;  // indices into of->views
    std::vector<std::size_t> rows;   // indices into of->map_rows
    bool summary = false;
  };
  std::vector<Changes> out;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Watched& w : watched) {
      // The lock was released meanwhile, so the class may be gone and its tiles and teachers may
      // have changed; they are looked up afresh.
      auto found = classes_.find(w.code);
      if (found == classes_.end()) continue;
      Class& c = found->second;
      for (Teacher& t : c.teachers) {
        if (!t.feed->ready()) continue;
        Changes changes{t.feed, {}, &w, {}, {}, false};
        // Tiles sent that are gone now, or taken off the view.
        for (auto it = t.sent.begin(); it != t.sent.end();) {
          auto now_there = c.tiles.find(it->first);
          if (now_there != c.tiles.end() && !now_there->second.removed) {
            ++it;
            continue;
          }
          changes.gone.push_back(it->first);
          // Forgetting the tile means that, should it come back, it is sent again even if nothing
          // in it changed.
          it = t.sent.erase(it);
        }
        for (std::size_t i = 0; i < w.views.size(); ++i) {
          const TileView& view = w.views[i];
          auto now_there = c.tiles.find(view.session);
          if (now_there == c.tiles.end() || now_there->second.removed) continue;  // gone meanwhile
          TileView& sent = t.sent[view.session];
          if (sent == view) continue;
          sent = view;
          changes.tiles.push_back(i);
        }
        if (w.summary_now != t.summary_sent) {
          t.summary_sent = w.summary_now;
          changes.summary = true;
        }
        for (std::size_t i = 0; i < w.map_rows.size(); ++i)
          if (w.map_rows[i].changed > t.map_seen) changes.rows.push_back(i);
        // A teacher added since the copying may already have a newer version; max keeps it from
        // being set back.
        t.map_seen = std::max(t.map_seen, w.map_version);
        if (!changes.gone.empty() || !changes.tiles.empty() || changes.summary || !changes.rows.empty())
          out.push_back(std::move(changes));
      }
    }
    for (const auto& [code, c] : classes_)
      if (!c.teachers.empty()) start_ticking();
  }
  for (Changes& changes : out) {
    Watched& w = *changes.of;
    std::vector<std::string> texts;
    texts.reserve(changes.gone.size() + changes.tiles.size() + 2);
    for (std::uint64_t session : changes.gone) texts.push_back(gone_message(session));
    // For the class's next teacher the size is the same, so messages already written stay. An
    // empty string means not written yet: a tile that changed for three teachers is written once.
    if (!changes.tiles.empty()) w.messages.resize(w.views.size());
    for (std::size_t i : changes.tiles) {
      if (w.messages[i].empty()) w.messages[i] = tile_message(w.views[i], now);
      texts.push_back(w.messages[i]);
    }
    if (!changes.rows.empty()) {
      w.map_messages.resize(w.map_rows.size());
      // These point into w.map_messages, which has its full size already and must not be resized
      // before the message is made.
      std::vector<const std::string*> rows;
      rows.reserve(changes.rows.size());
      for (std::size_t i : changes.rows) {
        if (w.map_messages[i].empty()) w.map_messages[i] = map_row_json(w.map_rows[i]);
        rows.push_back(&w.map_messages[i]);
      }
      texts.push_back(map_rows_message(rows));
    }
    if (changes.summary) {
      if (w.summary_message.empty()) w.summary_message = summary_message(w.summary_now, now);
      texts.push_back(w.summary_message);
    }
    // One delivery holds everything, tiles gone first, so the feed's readiness covers the whole
    // set.
    changes.feed->deliver(std::move(texts));
  }
}

}  // namespace web
