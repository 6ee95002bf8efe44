/*
 * Turns the JSON text of a teacher's page into a TeacherMessage and builds the JSON text sent
 * back. Incoming text is parsed once, then sorted by its "type"; small helpers fetch fields and
 * check their kind, and whatever does not fit ends as std::monostate rather than an exception.
 * Outgoing messages are put together from shared builders for tiles, summaries and tasks, then
 * written by `dumped`. Nothing is kept between calls, so they may come in any order.
 */
#include "teacher/teacher_protocol.h"

#include <nlohmann/json.hpp>

#include "forms/catalogue.h"
#include "teacher/join_code.h"

namespace web {

namespace {

// Keys in the order server/PROTOCOL.md writes them.
using json = nlohmann::ordered_json;

// Names are checked UTF-8; should anything else slip in, it is replaced
// rather than thrown on.
std::string dumped(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// A time, or null for none yet.
json time_or_null(std::int64_t ms) { return ms ? json(ms) : json(nullptr); }

// The coefficients an answer got wrong, by name.
json wrong_json(const std::array<bool, 3>& wrong) {
  // In the order of the flags in `wrong`: {true, false, true} gives ["x2", "constant"].
  static const char* const kTerms[] = {"x2", "x", "constant"};
  // Starts as an array because a default json value is null; with nothing wrong the page gets []
  // and not null.
  json out = json::array();
  for (std::size_t i = 0; i < wrong.size(); ++i)
    if (wrong[i]) out.push_back(kTerms[i]);
  return out;
}

// Fields without a value yet are sent as null, not as 0 or "". "pupil" and "number" go together:
// both are null when `pupil` is 0. "task_right" tells 0 right answers (0) from no task (null),
// because `task_done` is optional.
json tile_json(const TileView& t) {
  json last =
      t.last == LastVerdict::None ? json(nullptr) : json(t.last == LastVerdict::Right ? "right" : "wrong");
  // Null exactly when "last" is null, so a page need test only one of them.
  json answer = t.last == LastVerdict::None
                    ? json(nullptr)
                    : json{{"problem", t.answer.problem},
                           {"answer", t.answer.answer},
                           {"wrong", wrong_json(t.answer.wrong)},
                           {"mistake", t.answer.mistake.empty() ? json(nullptr) : json(t.answer.mistake)}};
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
              {"connected", t.connected},
              {"problem", t.problem},
              {"answer", std::move(answer)},
              {"recent_right", t.recent_right},
              {"recent_answers", t.recent_answers},
              {"pupil", t.pupil ? json(t.pupil) : json(nullptr)},
              {"number", t.pupil ? json(t.number) : json(nullptr)},
              {"task_right", t.task_done ? json(*t.task_done) : json(nullptr)},
              {"hints", t.hints}};
}

// The roster and the task message both use this, so "no task" is null in each. The task's id is
// not sent.
json task_json(const std::optional<ClassTask>& task) {
  if (!task) return nullptr;
  return json{{"drill", task->drill}, {"level", task->level}, {"right", task->right}};
}

json summary_json(const ClassSummary& summary) {
  json by = json::array();
  for (const DrillCount& n : summary.by_drill)
    by.push_back({{"drill", n.drill}, {"level", n.level}, {"right", n.right}, {"answers", n.answers}});
  return json{{"by_drill", std::move(by)}, {"record_behind", summary.record_behind}};
}

// The string at `key` of an object, if it is one.
const std::string* string_at(const nlohmann::json& j, const char* key) {
  // The pointer returned points into `j` and lasts only as long as it does; callers copy the
  // string into their message before `j` goes away.
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// A number at `key` within [low, high].
std::optional<int> int_at(const nlohmann::json& j, const char* key, int low, int high) {
  auto it = j.find(key);
  // Refuses negative numbers and fractions, and also 3.0, which is parsed as a floating-point
  // number.
  if (it == j.end() || !it->is_number_unsigned()) return std::nullopt;
  std::uint64_t n = it->get<std::uint64_t>();
  // Compared in 64 bits before narrowing, or 4294967297 would be cut down to 1 and pass. `low` and
  // `high` must not be negative, as the casts would turn them into huge bounds.
  if (n < static_cast<std::uint64_t>(low) || n > static_cast<std::uint64_t>(high)) return std::nullopt;
  return static_cast<int>(n);
}

// {"type":"task","task":null} or a task of a drill the program has, at one of its levels.
TeacherMessage read_task(const nlohmann::json& j) {
  auto it = j.find("task");
  // A missing "task" is malformed, while an explicit null takes the task away; a mistyped message
  // therefore cannot clear it.
  if (it == j.end()) return {};
  if (it->is_null()) return SetTaskMessage{};
  if (!it->is_object()) return {};
  const std::string* drill = string_at(*it, "drill");
  const forms::DrillEntry* entry = drill ? forms::find_drill(*drill) : nullptr;
  if (!entry) return {};
  // The upper bound comes from the drill's own entry, so the drill has to be found first.
  std::optional<int> level = int_at(*it, "level", 1, entry->shape->levels);
  std::optional<int> right = int_at(*it, "right", 1, kMaxTaskRight);
  if (!level || !right) return {};
  // The leading 0 is the id, which is not taken from the page.
  return SetTaskMessage{ClassTask{0, *drill, *level, *right}};
}

}  // namespace

// A branch whose fields do not fit either returns {} at once or falls through to the last line, so
// a caller sees the same std::monostate for bad JSON, an unknown type and a bad field. Only form
// is checked here; the key in a hello, for one, is passed on as given.
TeacherMessage read_teacher_message(std::string_view text) {
  // With `false` as the last argument, bad JSON yields a discarded value instead of throwing. That
  // value is not an object, so the next line catches it along with arrays and bare numbers.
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
  } else if (*type == "remove") {
    auto session = j.find("session");
    if (session != j.end() && session->is_number_unsigned())
      return RemoveMessage{session->get<std::uint64_t>()};
  } else if (*type == "lesson") {
    return LessonMessage{};
  } else if (*type == "say") {
    const std::string* said = string_at(j, "text");
    auto session = j.find("session");
    if (!said) return {};
    // Only a missing "session" means the whole class. One that is present but unusable, null
    // included, makes the message malformed, so words meant for one pupil do not go to everyone.
    if (session == j.end()) return SayMessage{*said, std::nullopt};
    if (session->is_number_unsigned()) return SayMessage{*said, session->get<std::uint64_t>()};
  } else if (*type == "task") {
    return read_task(j);
  } else if (*type == "hints") {
    auto on = j.find("on");
    if (on != j.end() && on->is_boolean()) return SetHintsMessage{on->get<bool>()};
  } else if (*type == "list_put") {
    auto rows = j.find("pupils");
    if (rows == j.end() || !rows->is_array()) return {};
    ListPutMessage m;
    // One malformed row drops the whole message, so a list is never put on in part. An empty array
    // is well formed and gives no rows.
    for (const nlohmann::json& r : *rows) {
      if (!r.is_object()) return {};
      auto number = r.find("number");
      const std::string* name = string_at(r, "name");
      if (number == r.end() || !number->is_number_integer() || !name) return {};
      // 1000000 is kept, while 1000001 and -5 both become -1. An unsigned value too big for 64
      // signed bits turns negative here and so ends as -1 too.
      const std::int64_t n = number->get<std::int64_t>();
      // Out of range is for the list to refuse, not a malformed message.
      m.rows.push_back({n < 0 || n > 1'000'000 ? -1 : static_cast<int>(n), *name});
    }
    return m;
  } else if (*type == "list_remove" || *type == "list_renew") {
    // Both types carry the same field, so it is checked once and the type looked at again
    // afterwards.
    auto pupil = j.find("pupil");
    if (pupil == j.end() || !pupil->is_number_integer()) return {};
    if (*type == "list_remove") return ListRemoveMessage{pupil->get<std::int64_t>()};
    return ListRenewMessage{pupil->get<std::int64_t>()};
  } else if (*type == "list_only") {
    auto on = j.find("on");
    if (on != j.end() && on->is_boolean()) return ListOnlyMessage{on->get<bool>()};
  } else if (*type == "cards") {
    if (const std::string* address = string_at(j, "address")) return CardsMessage{*address};
  } else if (*type == "map_answers") {
    const std::string* pupil = string_at(j, "pupil");
    const std::string* mistake = string_at(j, "mistake");
    // Empty strings pass; only a missing or non-string field is refused.
    if (pupil && mistake) return MapAnswersMessage{*pupil, *mistake};
  } else if (*type == "title") {
    if (const std::string* title = string_at(j, "title")) return TitleMessage{*title};
  }
  return {};
}

std::string roster_message(const std::string& class_code, const std::vector<TileView>& tiles,
                           const ClassSummary& summary, const std::optional<ClassTask>& task, bool hints,
                           std::int64_t lesson_ms, std::int64_t now) {
  json all = json::array();
  // The same builder as in tile_message, so a tile looks alike whether it comes in the roster or
  // alone.
  for (const TileView& t : tiles) all.push_back(tile_json(t));
  return dumped(json{{"type", "roster"},
                     {"class", class_code},
                     {"tiles", std::move(all)},
                     {"summary", summary_json(summary)},
                     {"task", task_json(task)},
                     {"hints", hints},
                     {"lesson_ms", time_or_null(lesson_ms)},
                     {"now", now}});
}

std::string task_message(const std::optional<ClassTask>& task) {
  return dumped(json{{"type", "task"}, {"task", task_json(task)}});
}

std::string hints_message(bool on) { return dumped(json{{"type", "hints"}, {"on", on}}); }

std::string lesson_message(std::int64_t lesson_ms) {
  return dumped(json{{"type", "lesson"}, {"lesson_ms", time_or_null(lesson_ms)}});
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

// No session is sent as null, with the key still present.
std::string watching_message(std::optional<std::uint64_t> session) {
  return dumped(json{{"type", "watching"}, {"session", session ? json(*session) : json(nullptr)}});
}

std::string said_message(std::size_t pupils) { return dumped(json{{"type", "said"}, {"pupils", pupils}}); }

std::string class_list_message(const std::vector<ListedPupil>& pupils, bool list_only) {
  json all = json::array();
  for (const ListedPupil& p : pupils)
    all.push_back(
        {{"pupil", p.id}, {"number", p.number}, {"name", p.name}, {"code", shown_join_code(p.code)}});
  return dumped(json{{"type", "class_list"}, {"list_only", list_only}, {"pupils", std::move(all)}});
}

// The flag picks the reason: true gives "not_kept", false gives "refused".
std::string list_refused_message(bool not_kept) {
  return dumped(json{{"type", "list_refused"}, {"why", not_kept ? "not_kept" : "refused"}});
}

std::string cards_message(const std::vector<Card>& cards) {
  json all = json::array();
  for (const Card& c : cards) all.push_back({{"pupil", c.pupil}, {"address", c.address}, {"qr", c.qr}});
  return dumped(json{{"type", "cards"}, {"cards", std::move(all)}});
}

// Shares its type with said_message, and a say that reached nobody also has "pupils" 0, so
// "refused" is what tells the two apart.
std::string say_refused_message() { return dumped(json{{"type", "said"}, {"pupils", 0}, {"refused", true}}); }

std::string title_message(const std::string& title) {
  return dumped(json{{"type", "title"}, {"title", title}});
}

// Carries no "title" at all, unlike an empty title, which title_message sends as "".
std::string title_refused_message() { return dumped(json{{"type", "title"}, {"refused", true}}); }

}  // namespace web
