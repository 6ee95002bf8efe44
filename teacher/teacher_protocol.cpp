#include "teacher/teacher_protocol.h"

#include <nlohmann/json.hpp>

namespace web {

namespace {

// Keys in the order server/PROTOCOL.md writes them.
using json = nlohmann::ordered_json;

// Names are checked UTF-8; should anything else slip in, it is replaced
// rather than thrown on.
std::string dumped(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// A time, or null for none yet.
json time_or_null(std::int64_t ms) { return ms ? json(ms) : json(nullptr); }

json tile_json(const TileView& t) {
  json last =
      t.last == LastVerdict::None ? json(nullptr) : json(t.last == LastVerdict::Right ? "right" : "wrong");
  return json{{"session", t.session},
              {"name", t.name},
              {"drill", t.drill},
              {"level", t.level},
              {"question", t.question},
              {"right", t.right},
              {"wrong", t.wrong},
              {"last", std::move(last)},
              {"last_ms", time_or_null(t.last_ms)},
              {"key_ms", time_or_null(t.key_ms)},
              {"help", t.help},
              {"connected", t.connected}};
}

json summary_json(const ClassSummary& summary) {
  json by = json::array();
  for (const DrillCount& n : summary.by_drill)
    by.push_back({{"drill", n.drill}, {"level", n.level}, {"right", n.right}, {"answers", n.answers}});
  return json{{"by_drill", std::move(by)}, {"record_behind", summary.record_behind}};
}

// The string at `key` of an object, if it is one.
const std::string* string_at(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

TeacherMessage read_teacher_message(std::string_view text) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return {};
  const std::string* type = string_at(j, "type");
  if (!type) return {};
  if (*type == "hello") {
    if (const std::string* key = string_at(j, "key")) return HelloMessage{*key};
  } else if (*type == "watch") {
    auto session = j.find("session");
    if (session != j.end() && session->is_number_unsigned())
      return WatchMessage{session->get<std::uint64_t>()};
  } else if (*type == "unwatch") {
    return UnwatchMessage{};
  } else if (*type == "say") {
    if (const std::string* said = string_at(j, "text")) return SayMessage{*said};
  } else if (*type == "map_answers") {
    const std::string* pupil = string_at(j, "pupil");
    const std::string* mistake = string_at(j, "mistake");
    if (pupil && mistake) return MapAnswersMessage{*pupil, *mistake};
  } else if (*type == "title") {
    if (const std::string* title = string_at(j, "title")) return TitleMessage{*title};
  }
  return {};
}

std::string roster_message(const std::string& class_code, const std::vector<TileView>& tiles,
                           const ClassSummary& summary, std::int64_t now) {
  json all = json::array();
  for (const TileView& t : tiles) all.push_back(tile_json(t));
  return dumped(json{{"type", "roster"},
                     {"class", class_code},
                     {"tiles", std::move(all)},
                     {"summary", summary_json(summary)},
                     {"now", now}});
}

std::string tile_message(const TileView& tile, std::int64_t now) {
  return dumped(json{{"type", "tile"}, {"tile", tile_json(tile)}, {"now", now}});
}

std::string gone_message(std::uint64_t session) {
  return dumped(json{{"type", "gone"}, {"session", session}});
}

std::string summary_message(const ClassSummary& summary, std::int64_t now) {
  return dumped(json{{"type", "summary"}, {"summary", summary_json(summary)}, {"now", now}});
}

std::string watching_message(std::optional<std::uint64_t> session) {
  return dumped(json{{"type", "watching"}, {"session", session ? json(*session) : json(nullptr)}});
}

std::string said_message(std::size_t pupils) { return dumped(json{{"type", "said"}, {"pupils", pupils}}); }

std::string say_refused_message() { return dumped(json{{"type", "said"}, {"pupils", 0}, {"refused", true}}); }

std::string title_message(const std::string& title) {
  return dumped(json{{"type", "title"}, {"title", title}});
}

std::string title_refused_message() { return dumped(json{{"type", "title"}, {"refused", true}}); }

}  // namespace web
