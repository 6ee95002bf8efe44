/*
 * Turns a class's history into the JSON tree for the teacher's page. series_json applies
 * tally_json to each day, each week and the total, and history_json applies series_json to the
 * whole class and to each pupil. The calendar comes from the span alone, so it also lists days for
 * which no series has a tally.
 */
#include "teacher/history_json.h"

#include "texts/texts.h"

namespace web {

using nlohmann::json;

namespace {

json tally_json(const history::Tally& t) {
  // Starts as an object because a default json is null, and a tally without drills must come out
  // as {}.
  json drills = json::object();
  for (const auto& [form, d] : t.drills)
    drills[form] = {{"answers", d.answers}, {"right", d.right}, {"top_level", d.top_level}};
  json mistakes = json::object();
  for (const auto& [id, n] : t.mistakes) mistakes[id] = n;
  return {{"answers", t.answers},         {"right", t.right},
          {"practice_ms", t.practice_ms}, {"home_answers", t.home_answers},
          {"home_right", t.home_right},   {"drills", drills},
          {"mistakes", mistakes}};
}

json series_json(const history::Series& s) {
  json days = json::object(), weeks = json::object();
  for (const auto& [day, t] : s.days) days[day] = tally_json(t);
  for (const auto& [week, t] : s.weeks) weeks[week] = tally_json(t);
  return {{"days", days}, {"weeks", weeks}, {"all", tally_json(s.all)}};
}

}  // namespace

json history_json(const history::History& h, const std::string& class_code, history::Span span) {
  // The calendar: each day's noon is clear of any change of summer time.
  json days = json::array(), weeks = json::array();
  constexpr std::int64_t kDay = 24 * 60 * 60 * 1000;
  // Steps are 24 hours, so if span.from is a midnight and the clocks then change by one hour,
  // later steps land at 11:00 or 13:00, still inside the right day.
  for (std::int64_t at = span.from + kDay / 2; at < span.to; at += kDay) {
    std::string day = history::day_key(at), week = history::week_key(at);
    if (!days.empty() && days.back() == day) continue;
    days.push_back(day);
    // Days come in order, so comparing with the last week listed is enough to list each once.
    if (weeks.empty() || weeks.back() != week) weeks.push_back(week);
  }
  json pupils = json::array();
  for (const auto& [key, s] : h.pupils) {
    json p = series_json(s);
    p["name"] = key;
    pupils.push_back(std::move(p));
  }
  // The patterns' names, in the table's order, so the page's legend keeps
  // one order and one colour per pattern.
  json patterns = json::array();
  for (const texts::MistakeText& m : texts::kMistakes) patterns.push_back({{"id", m.id}, {"name", m.name}});
  return {{"class", class_code},
          {"days", days},
          {"weeks", weeks},
          {"longest_gap_ms", history::kLongestGap},
          {"first_answer_ms", history::kFirstAnswer},
          {"patterns", patterns},
          {"whole_class", series_json(h.whole_class)},
          {"pupils", pupils}};
}

}  // namespace web
