#include "teacher/roster.h"

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

namespace web {

namespace net = boost::asio;
using json = nlohmann::json;

namespace {

// Names are checked UTF-8; should anything else slip in, it is replaced
// rather than thrown on.
std::string dumped(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// A JSON string of checked UTF-8 text: quotes, backslashes and controls escaped.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 15];
      out += kHex[c & 15];
    } else {
      out += c;
    }
  }
  return out + '"';
}

}  // namespace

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
  std::lock_guard<std::mutex> lock(mutex_);
  auto c = classes_.find(who.class_code);
  if (c == classes_.end()) return;
  auto t = c->second.tiles.find(who.session);
  if (t != c->second.tiles.end()) t->second.link = std::move(link);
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

// Written by hand rather than through a JSON tree: the tick writes every
// watched tile four times a second, on the threads that serve the pupils.
std::string Roster::tile_json(std::uint64_t session, const Tile& t, std::int64_t now) const {
  std::int64_t key_ms = t.link ? t.link->last_key_ms() : 0;
  bool typing = key_ms && now - key_ms <= kTypingWithin;
  bool help = t.wrong_in_a_row >= kWrongInARow || (typing && now - t.since_ms >= kNoRightFor);
  auto time = [](std::int64_t ms) { return ms ? std::to_string(ms) : std::string("null"); };
  std::string j;
  j.reserve(256);
  j += "{\"session\":" + std::to_string(session);
  j += ",\"name\":" + quoted(t.name);
  j += ",\"drill\":" + quoted(t.drill);
  j += ",\"level\":" + std::to_string(t.level);
  j += ",\"question\":" + std::to_string(t.question);
  j += ",\"right\":" + std::to_string(t.right);
  j += ",\"wrong\":" + std::to_string(t.wrong);
  j += ",\"last\":";
  j += t.last == 0 ? "null" : t.last > 0 ? "\"right\"" : "\"wrong\"";
  j += ",\"last_ms\":" + time(t.last_ms);
  j += ",\"key_ms\":" + time(key_ms);
  j += ",\"help\":";
  j += help ? "true" : "false";
  j += ",\"connected\":";
  j += !t.link || t.link->connected() ? "true" : "false";
  j += '}';
  return j;
}

std::string Roster::summary_json(const Class& c) const {
  json by = json::array();
  for (const auto& [what, n] : c.summary)
    by.push_back({{"drill", what.first}, {"level", what.second}, {"right", n.right}, {"answers", n.answers}});
  // The records' state goes with it, looked at as often: every class's
  // teacher hears that answers wait for the file.
  return dumped(json{{"by_drill", by}, {"record_behind", also_ && also_->behind()}});
}

std::string Roster::add_teacher(const std::string& class_code, const std::shared_ptr<TeacherFeed>& feed) {
  std::lock_guard<std::mutex> lock(mutex_);
  Class& c = classes_[class_code];
  std::int64_t now = clock_->unix_ms();
  Teacher t{feed, {}, {}, summary_json(c)};
  std::string tiles = "[";
  for (const auto& [session, tile] : c.tiles) {
    std::string j = tile_json(session, tile, now);
    if (tiles.size() > 1) tiles += ',';
    tiles += j;
    t.sent.emplace(session, std::move(j));
  }
  tiles += ']';
  std::string roster = "{\"type\":\"roster\",\"class\":" + dumped(class_code) + ",\"tiles\":" + tiles +
                       ",\"summary\":" + t.summary_sent + ",\"now\":" + std::to_string(now) + "}";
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
      c->second.summary.empty())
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
    std::vector<std::pair<std::uint64_t, std::string>> json;
    std::string summary_json;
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
      Watched w{code, {c.tiles.begin(), c.tiles.end()}, c.summary, {}, {}};
      watched.push_back(std::move(w));
    }
    if (watched.empty()) {
      for (const auto& [code, c] : classes_)
        if (!c.teachers.empty()) start_ticking();
      return;
    }
  }
  for (Watched& w : watched) {
    w.json.reserve(w.tiles.size());
    for (const auto& [session, tile] : w.tiles) w.json.emplace_back(session, tile_json(session, tile, now));
    Class counts;
    counts.summary = std::move(w.summary);
    w.summary_json = summary_json(counts);
  }
  std::vector<std::pair<std::shared_ptr<TeacherFeed>, std::vector<std::string>>> out;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string stamp = ",\"now\":" + std::to_string(now) + "}";
    for (Watched& w : watched) {
      auto found = classes_.find(w.code);
      if (found == classes_.end()) continue;
      Class& c = found->second;
      for (Teacher& t : c.teachers) {
        if (!t.feed->ready()) continue;
        std::vector<std::string> texts;
        for (std::uint64_t session : t.gone)
          texts.push_back("{\"type\":\"gone\",\"session\":" + std::to_string(session) + "}");
        t.gone.clear();
        for (const auto& [session, j] : w.json) {
          if (!c.tiles.count(session)) continue;  // gone meanwhile
          std::string& sent = t.sent[session];
          if (sent == j) continue;
          sent = j;
          texts.push_back("{\"type\":\"tile\",\"tile\":" + j + stamp);
        }
        if (w.summary_json != t.summary_sent) {
          t.summary_sent = w.summary_json;
          texts.push_back("{\"type\":\"summary\",\"summary\":" + w.summary_json + stamp);
        }
        if (!texts.empty()) out.emplace_back(t.feed, std::move(texts));
      }
    }
    for (const auto& [code, c] : classes_)
      if (!c.teachers.empty()) start_ticking();
  }
  for (auto& [feed, texts] : out) feed->deliver(std::move(texts));
}

}  // namespace web
