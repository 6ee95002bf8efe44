// The teacher's socket's messages (server/PROTOCOL.md): JSON text frames
// both ways, read and written through nlohmann-json, beside the pupils'
// binary protocol of session/protocol.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "record/listed_pupil.h"
#include "session/pupil_events.h"

namespace web {

// What the teacher's socket is spoken in.
inline constexpr const char* kTeacherSubprotocol = "solnika-teacher.1";
// The close code of a teacher's socket without the key.
inline constexpr std::uint16_t kTeacherForbidden = 4403;

// What a teacher's page sends.
struct HelloMessage {
  std::string key;
};
struct WatchMessage {
  std::uint64_t session = 0;
};
struct UnwatchMessage {};
// To the class, or to one pupil.
struct SayMessage {
  std::string text;
  std::optional<std::uint64_t> session;
};
// The class's task (a drill of the catalogue, one of its levels, right
// answers from 1 to kMaxTaskRight), or none.
inline constexpr int kMaxTaskRight = 999;
struct SetTaskMessage {
  std::optional<ClassTask> task;  // its id unset
};
struct SetHintsMessage {
  bool on = false;
};
// Take a tile off the view (a pupil gone home, say).
struct RemoveMessage {
  std::uint64_t session = 0;
};
// A lesson starts: the counts start from now.
struct LessonMessage {};
// The class list (teacher/class_list.h): rows put on it (typed or from a
// CSV file), a pupil taken off it or given a new code, the switch that
// keeps pupils not on it out, and the cards to print.
struct ListPutMessage {
  struct Row {
    int number = 0;
    std::string name;
  };
  std::vector<Row> rows;
};
struct ListRemoveMessage {
  std::int64_t pupil = 0;
};
struct ListRenewMessage {
  std::int64_t pupil = 0;
};
struct ListOnlyMessage {
  bool on = false;
};
// `address`: the class's pupils' page as the cards are to name it.
struct CardsMessage {
  std::string address;
};
// The answers of one cell of the class map: a pupil's row and a pattern.
struct MapAnswersMessage {
  std::string pupil, mistake;
};
// The class's name to show beside its code ("" for none).
struct TitleMessage {
  std::string title;
};
// std::monostate: text that is not one of the messages.
using TeacherMessage =
    std::variant<std::monostate, HelloMessage, WatchMessage, UnwatchMessage, SayMessage, SetTaskMessage,
                 SetHintsMessage, RemoveMessage, LessonMessage, ListPutMessage, ListRemoveMessage,
                 ListRenewMessage, ListOnlyMessage, CardsMessage, MapAnswersMessage, TitleMessage>;

TeacherMessage read_teacher_message(std::string_view text);

// A pupil's last 展開, as the tile shows it.
struct LastAnswer {
  std::string problem;          // the problem it answered, as text ("" before one)
  std::string answer;           // the answer row as the screen showed it
  std::array<bool, 3> wrong{};  // the coefficients (x², x, constant) not right
  std::string mistake;          // the id of the pattern a wrong answer fits; "" when right
  bool operator==(const LastAnswer&) const = default;
};

// A pupil's tile as the teacher's page shows it.
enum class LastVerdict { None, Right, Wrong };
struct TileView {
  std::uint64_t session = 0;  // the tile's number
  std::string name;
  std::string drill;  // the form of the last 展開, "" before one
  int level = 0, question = 0, right = 0, wrong = 0;
  LastVerdict last = LastVerdict::None;
  std::int64_t last_ms = 0, key_ms = 0;  // 0: none yet
  bool help = false, connected = true;
  std::string problem;  // the problem before the pupil now, "" on the menu before one
  LastAnswer answer;
  int recent_right = 0, recent_answers = 0;  // of the last ten answers
  std::optional<int> task_done;              // right answers toward the class's task; none without one
  int hints = 0;                             // hints the pupil's page was given
  std::int64_t pupil = 0;                    // the pupil of the class list, 0 for a pupil who gave a name
  int number = 0;                            // their 出席番号
  bool operator==(const TileView&) const = default;
};

// Right answers and all answers of a class at one drill and level.
struct DrillCount {
  std::string drill;
  int level = 0, right = 0, answers = 0;
  bool operator==(const DrillCount&) const = default;
};
struct ClassSummary {
  std::vector<DrillCount> by_drill;  // ordered by drill and level
  // Answers wait for the records' file (a full disk, say).
  bool record_behind = false;
  bool operator==(const ClassSummary&) const = default;
};

// What a teacher's page is sent; `now` is the server's wall clock in ms.
// `lesson_ms`: when the lesson started, 0 for none.
std::string roster_message(const std::string& class_code, const std::vector<TileView>& tiles,
                           const ClassSummary& summary, const std::optional<ClassTask>& task, bool hints,
                           std::int64_t lesson_ms, std::int64_t now);
std::string lesson_message(std::int64_t lesson_ms);
// The class's task and its hints setting, when changed.
std::string task_message(const std::optional<ClassTask>& task);
std::string hints_message(bool on);
std::string tile_message(const TileView& tile, std::int64_t now);
std::string gone_message(std::uint64_t session);
std::string summary_message(const ClassSummary& summary, std::int64_t now);
// The answer to a watch: whose screen follows, none after an unwatch or for
// a session not in the class.
std::string watching_message(std::optional<std::uint64_t> session);
// The answer to a say: how many pupils (connected now) it went to, or that its text was refused.
std::string said_message(std::size_t pupils);
std::string say_refused_message();
// The class's name, to every teacher of the class once one of them set it;
// refused, to the one who gave a name that cannot be shown.
std::string title_message(const std::string& title);
std::string title_refused_message();

// The class's list, the codes among it (the teacher's page prints them).
std::string class_list_message(const std::vector<ListedPupil>& pupils, bool list_only);
// A change of the list that was not made: "refused" (not one the list
// takes) or "not_kept" (the record did not take it).
std::string list_refused_message(bool not_kept);
// The cards: each pupil's own address and its QR code's modules, a row of
// '1' (dark) and '0' a string.
struct Card {
  std::int64_t pupil = 0;
  std::string address;
  std::vector<std::string> qr;
};
std::string cards_message(const std::vector<Card>& cards);

}  // namespace web
