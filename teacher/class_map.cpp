/*
 * Counts wrong answers by pattern for each session, gathers the sessions into one row per pupil,
 * and writes rows and answers as JSON messages. Counts stay with the session, filed under a key
 * when it is first seen, and row() adds up a group's sessions only when asked. A change stamps its
 * group with the next version_, so rows_since() can pick out the rows changed after a given
 * version. Nothing here locks, so calls from several threads must be kept apart by the caller.
 */
#include "teacher/class_map.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "drill/misconception.h"
#include "record/record_csv.h"
#include "texts/texts.h"

namespace web {

namespace {

using json = nlohmann::ordered_json;

// Bytes that are not valid UTF-8 are replaced; by default dump() would throw on them.
std::string dumped(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

json row_json(const MapRow& r) {
  json counts = json::object();
  for (const auto& [id, n] : r.counts) counts[id] = n;
  json by = json::array();
  for (const MapRow::ByDrill& b : r.by_drill)
    by.push_back(json::array({b.drill, b.level, b.mistake, b.count}));
  return json{{"pupil", r.pupil},       {"name", r.name},
              {"sessions", r.sessions}, {"counts", std::move(counts)},
              {"wrong", r.wrong},       {"by_drill", std::move(by)}};
}

// A wrong answer the drill did not name is of no pattern.
std::string_view pattern_of(const Judged& what) {
  return what.mistake.empty() ? drill::mistake::kOther : std::string_view(what.mistake);
}

}  // namespace

// The prefixes keep the kinds of key apart: a pupil who gives the name 7 gets n:7, not the row p:7
// of the listed pupil 7. A session with neither gets a row of its own.
std::string ClassMap::key_of(const Pupil& who) {
  if (who.listed != 0) return "p:" + std::to_string(who.listed);
  return who.name.empty() ? "s:" + std::to_string(who.session) : "n:" + who.name;
}

ClassMap::Seen& ClassMap::seen(const Pupil& who) {
  auto [it, added] = sessions_.try_emplace(who.session);
  if (added) {
    it->second.name = who.name;
    it->second.key = key_of(who);
    groups_[it->second.key].sessions.insert(who.session);
    changed(it->second.key);
  }
  return it->second;
}

void ClassMap::changed(const std::string& key) { groups_[key].changed = ++version_; }

void ClassMap::joined(const Pupil& who) { seen(who); }

void ClassMap::judged(const Pupil& who, const Judged& what) {
  Seen& s = seen(who);
  // A right answer counts nothing, but seen() has by now given a new session its row.
  if (what.verdict.right) return;
  const std::string_view id = pattern_of(what);
  ++s.counts[{what.drill, what.level, std::string(id)}];
  auto latest = s.latest.find(id);
  if (latest == s.latest.end()) latest = s.latest.emplace(std::string(id), std::deque<MapAnswer>{}).first;
  latest->second.push_back(MapAnswer{what.unix_ms, what.drill, what.level, what.question, what.pa, what.pb,
                                     what.pc, what.answer, what.wrong});
  // Only the oldest answer goes, not its count, so a row may count more answers than answers() can
  // show.
  if (latest->second.size() > kAnswersKept) latest->second.pop_front();
  changed(s.key);
}

// The session's answers go with it to the row of its new name.
void ClassMap::renamed(const Pupil& who) {
  Seen& s = seen(who);
  const std::string before = s.key, after = key_of(who);
  s.name = who.name;
  s.key = after;
  // A listed pupil's key does not hang on the name, so the row stays and is only marked as
  // changed.
  if (before == after) return changed(after);
  // A group left empty is kept and stamped, so that rows_since() still reports it, now without
  // this session.
  groups_[before].sessions.erase(who.session);
  changed(before);
  groups_[after].sessions.insert(who.session);
  changed(after);
}

void ClassMap::left(const Pupil& who) {
  auto s = sessions_.find(who.session);
  // An unknown session is not added here, and leaving twice marks no second change. The counts
  // stay in the row until start_over().
  if (s == sessions_.end() || s->second.ended) return;
  s->second.ended = true;
  changed(s->second.key);
}

void ClassMap::start_over() {
  for (auto s = sessions_.begin(); s != sessions_.end();) {
    if (s->second.ended) {
      // Must come before the erase below, which destroys the key and the session number used here.
      groups_[s->second.key].sessions.erase(s->first);
      s = sessions_.erase(s);
      continue;
    }
    s->second.counts.clear();
    s->second.latest.clear();
    ++s;
  }
  // Every row again; those left with no pupil once more, for the page to drop.
  for (auto& [key, g] : groups_) g.changed = ++version_;
}

MapRow ClassMap::row(const std::string& key, const Group& g) const {
  MapRow r;
  r.pupil = key;
  r.changed = g.changed;
  r.name = key.rfind("n:", 0) == 0 ? key.substr(2) : "";
  std::map<std::string_view, int> counts;
  std::map<std::tuple<std::string, int, std::string>, int> by;
  for (std::uint64_t session : g.sessions) {
    auto s = sessions_.find(session);
    if (s == sessions_.end()) continue;
    if (!s->second.ended) r.sessions.push_back(session);
    if (r.name.empty()) r.name = s->second.name;  // a listed pupil's, from the list
    for (const auto& [what, n] : s->second.counts) {
      counts[std::get<2>(what)] += n;
      by[what] += n;
    }
  }
  for (const auto& [what, n] : by)
    r.by_drill.push_back({std::get<0>(what), std::get<1>(what), std::get<2>(what), n});
  // The texts set the order of the counts. Each id found is erased, so the loop after this one
  // sees just the rest: with x 2 and y 1, and only y in the texts, the row lists y 1, then x 2,
  // and wrong is 3.
  for (const texts::MistakeText& m : texts::kMistakes) {
    auto n = counts.find(m.id);
    if (n == counts.end()) continue;
    r.counts.emplace_back(m.id, n->second);
    r.wrong += n->second;
    counts.erase(n);
  }
  // An id the texts do not name yet still counts, after the named ones.
  for (const auto& [id, n] : counts) {
    r.counts.emplace_back(std::string(id), n);
    r.wrong += n;
  }
  return r;
}

std::vector<MapRow> ClassMap::rows_since(std::uint64_t version) const {
  std::vector<MapRow> out;
  for (const auto& [key, g] : groups_)
    if (g.changed > version) out.push_back(row(key, g));
  return out;
}

std::vector<MapAnswer> ClassMap::answers(const std::string& pupil, std::string_view mistake) const {
  std::vector<MapAnswer> out;
  auto g = groups_.find(pupil);
  if (g == groups_.end()) return out;
  for (std::uint64_t session : g->second.sessions) {
    auto s = sessions_.find(session);
    if (s == sessions_.end()) continue;
    auto latest = s->second.latest.find(mistake);
    if (latest != s->second.latest.end()) out.insert(out.end(), latest->second.begin(), latest->second.end());
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const MapAnswer& a, const MapAnswer& b) { return a.unix_ms < b.unix_ms; });
  // Each session may hold kAnswersKept answers, so two full ones bring twice that, and the older
  // half goes.
  if (out.size() > kAnswersKept) out.erase(out.begin(), out.end() - kAnswersKept);
  return out;
}

std::string map_message(const std::vector<MapRow>& rows) {
  json all = json::array();
  for (const MapRow& r : rows) all.push_back(row_json(r));
  return dumped(json{{"type", "map"}, {"pupils", std::move(all)}});
}

std::string map_row_json(const MapRow& row) { return dumped(row_json(row)); }

// Joins rows already written by map_row_json() as they stand, without parsing them, so one row's
// text can serve several messages. Each pointer must be non-null and its text whole JSON.
std::string map_rows_message(const std::vector<const std::string*>& rows) {
  std::string out = R"({"type":"map_rows","pupils":[)";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i) out += ',';
    out += *rows[i];
  }
  return out + "]}";
}

std::string map_answers_message(const std::string& pupil, std::string_view mistake,
                                const std::vector<MapAnswer>& answers) {
  // Made an array from the start, so that no answers gives [] and not null.
  json all = json::array();
  for (const MapAnswer& a : answers)
    all.push_back({{"time", a.unix_ms},
                   {"drill", a.drill},
                   {"level", a.level},
                   {"question", a.question},
                   {"problem", problem_text(a.pa, a.pb, a.pc)},
                   {"answer", a.answer},
                   {"wrong", a.wrong}});
  return dumped(
      json{{"type", "map_answers"}, {"pupil", pupil}, {"mistake", mistake}, {"answers", std::move(all)}});
}

}  // namespace web
