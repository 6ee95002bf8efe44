// The messages between the page and the server, protocol version 1 (the
// WebSocket subprotocol "solnika.v1"); server/PROTOCOL.md describes every
// byte. Binary frames, little-endian. Decoding checks everything a client
// could get wrong: a message that does not decode closes its session.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/input.h"
#include "runtime/screen.h"
#include "runtime/screen_diff.h"
#include "runtime/sound.h"

namespace web {

inline constexpr const char* kSubprotocol = "solnika.v1";

// Client messages.
enum class ClientType : std::uint8_t {
  Key = 0x01,
  Text = 0x02,
  Click = 0x03,
  Resize = 0x04,
  AudioReady = 0x05,
  Session = 0x06,
  Name = 0x07,
  Join = 0x08,
};

// The keys a key message names; Alt carries its letter or digit.
enum class KeyCode : std::uint8_t {
  Tab = 1,
  BackTab,
  Enter,
  Backspace,
  Delete,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  Escape,
  Redraw,
  Alt,
};
inline constexpr std::uint8_t kLastKeyCode = static_cast<std::uint8_t>(KeyCode::Alt);

// Typed text: at most this many characters, and bytes, in one message.
inline constexpr std::size_t kMaxTextChars = 32;
inline constexpr std::size_t kMaxTextBytes = 4 * kMaxTextChars;
// A resize gives the page's size in CSS pixels, each 1 to this.
inline constexpr int kMaxPixels = 32767;

struct KeyMessage {
  KeyCode code;
  char alt = 0;  // Alt: 'a'-'z' or '0'-'9'; 0 otherwise
  bool operator==(const KeyMessage&) const = default;
};
struct TextMessage {
  std::u32string text;  // printable characters only
  bool operator==(const TextMessage&) const = default;
};
struct ClickMessage {
  int row, col;  // a cell of the 25x80 screen
  bool operator==(const ClickMessage&) const = default;
};
struct ResizeMessage {
  int width, height;
  bool operator==(const ResizeMessage&) const = default;
};
struct AudioReadyMessage {
  bool operator==(const AudioReadyMessage&) const = default;
};
// The bytes of a resume key: what a page holds to get its session back
// after its connection dropped.
inline constexpr std::size_t kResumeKeyBytes = 32;
using ResumeKey = std::array<std::uint8_t, kResumeKeyBytes>;
// A page that can keep a resume key asks for one (no key), or for the
// session of the key it holds.
struct SessionMessage {
  std::optional<ResumeKey> resume;
  bool operator==(const SessionMessage&) const = default;
};
// The pupil's name or seat number as the page asked for it: any
// well-formed UTF-8 of at most kMaxNameBytes; whether it is a name the
// server takes is for plain_text() to say, a name it refuses is ignored.
inline constexpr std::size_t kMaxNameBytes = 128;
struct NameMessage {
  std::string utf8;
  bool operator==(const NameMessage&) const = default;
};
// The join code of a pupil of the class list, as typed or as the card's
// address gave it: any well-formed UTF-8 of at most kMaxJoinCodeBytes
// (the server reads it as teacher/join_code.h says). A secret.
inline constexpr std::size_t kMaxJoinCodeBytes = 64;
struct JoinMessage {
  std::string code;
  bool operator==(const JoinMessage&) const = default;
};

using ClientMessage = std::variant<KeyMessage, TextMessage, ClickMessage, ResizeMessage, AudioReadyMessage,
                                   SessionMessage, NameMessage, JoinMessage>;

// What was wrong with a client message; each closes the session with the
// close code protocol_close_code() gives.
enum class DecodeError {
  None,
  Empty,
  UnknownType,
  BadLength,
  BadKey,
  BadText,
  OutOfRange,
};
struct Decoded {
  DecodeError error = DecodeError::None;
  ClientMessage message = AudioReadyMessage{};
  explicit operator bool() const { return error == DecodeError::None; }
};
Decoded decode_client(std::string_view bytes);
// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF)
// appended to `out`; false when `s` is not that.
bool decode_utf8(std::string_view s, std::u32string& out);
std::string encode_client(const ClientMessage& m);
const char* describe(DecodeError e);

// The run-time events a client message stands for, as the terminal's
// decoder would have produced them: a text gives one character event each.
std::vector<rt::InputEvent> to_events(const ClientMessage& m);
// The message a page sends for one event, as the page's script does it;
// nothing for an event no page sends (mouse release, end of input, ...).
std::optional<ClientMessage> message_for(const rt::InputEvent& e);

// Server messages.
enum class ServerType : std::uint8_t {
  Screen = 0x81,
  Runs = 0x82,
  Cursor = 0x83,
  Notes = 0x84,
  Bell = 0x85,
  Announce = 0x86,
  End = 0x87,
  Hush = 0x88,
  Session = 0x89,
  Focus = 0x8A,
  Teacher = 0x8B,
  Task = 0x8C,
  Hint = 0x8D,
  Pupil = 0x8E,
};

// A cell as the page shows it: `ch` is the character to draw (the glyphs in
// their display form), 0 for the right half of a wide character.
struct WireCell {
  char32_t ch = U' ';
  std::uint8_t fg = 7, bg = 0, attr = 0;
  bool operator==(const WireCell&) const = default;
};
WireCell wire_cell(const rt::Cell& c);

// A note of a notes message: starts `start` seconds after the one before
// the message's first note ends (or now, when nothing plays).
struct WireNote {
  float hz, start, length, sounding;
  bool operator==(const WireNote&) const = default;
};

// Why a session ended.
enum class EndReason : std::uint8_t {
  ProgramEnded = 1,  // 終了
  ServerStopping = 2,
  IdleTimeout = 3,
  Refused = 4,  // the client broke the protocol or a limit
  Gone = 5,     // the session a resume key named is over or unknown
};

// A screen, runs or cursor message: what draws the screen (and what a
// later whole screen makes stale).
bool draws_screen(std::string_view message);

std::string encode_screen(const rt::ScreenBuffer& s, int cursor_row, int cursor_col);
std::string encode_runs(const std::vector<rt::CellRun>& runs);
// A runs message written as its runs are found, with no list of them first.
class RunsEncoder {
 public:
  RunsEncoder();
  void add(int row, int col, const rt::Cell* cells, int count);
  bool empty() const { return count_ == 0; }
  // The message; the encoder is spent.
  std::string take();

 private:
  std::string out_;
  unsigned count_ = 0;
};
std::string encode_cursor(int row, int col);
std::string encode_notes(const std::vector<rt::Note>& notes, bool background);
std::string encode_bell();
std::string encode_hush();
std::string encode_announce(std::string_view utf8);
std::string encode_end(EndReason reason, std::string_view utf8);
std::string encode_session(const ResumeKey& key);
std::string encode_focus(std::string_view utf8);
// Beside the screen, never in it: a message from the teacher, the class's
// task and the pupil's progress (none: no task), a hint ("" takes it away).
std::string encode_teacher(std::string_view utf8);
struct TaskProgress {
  std::string drill;  // the form, as forms/catalogue.h names the drill
  int level = 1;
  int right = 0;  // right answers asked for
  int done = 0;   // right answers given since the task was set
  bool operator==(const TaskProgress&) const = default;
};
std::string encode_task(const std::optional<TaskProgress>& task);
std::string encode_hint(std::string_view utf8);

// Who the page's pupil is to the class (the answer to a join, or to a name
// or a key the class does not take).
enum class PupilState : std::uint8_t {
  Listed = 0,      // the pupil of the class list whose code it was: number and name follow
  NoSuchCode = 1,  // the code names no pupil of the class (mistyped, or renewed)
  ListOnly = 2,    // the class takes only the pupils of its list: a code is needed
};
std::string encode_pupil(PupilState state, int number = 0, std::string_view name = {});

// Server messages decoded, for the tests and the load run (the page has its
// own decoder in script).
struct ScreenMessage {
  int cursor_row, cursor_col;
  std::vector<WireCell> cells;  // kRows * kCols
};
struct RunsMessage {
  struct Run {
    int row, col;
    std::vector<WireCell> cells;
  };
  std::vector<Run> runs;
};
struct CursorMessage {
  int row, col;
};
struct NotesMessage {
  bool background;
  std::vector<WireNote> notes;
};
struct BellMessage {};
struct HushMessage {};
struct AnnounceMessage {
  std::string text;
};
struct EndMessage {
  EndReason reason;
  std::string text;
};
struct SessionKeyMessage {
  ResumeKey key;
};
struct FocusMessage {
  std::string text;
};
struct TeacherNoteMessage {
  std::string text;
};
struct TaskMessage {
  std::optional<TaskProgress> task;
};
struct HintMessage {
  std::string text;
};
struct PupilMessage {
  PupilState state;
  int number = 0;
  std::string name;
};
using ServerMessage = std::variant<std::monostate, ScreenMessage, RunsMessage, CursorMessage, NotesMessage,
                                   BellMessage, AnnounceMessage, EndMessage, HushMessage, SessionKeyMessage,
                                   FocusMessage, TeacherNoteMessage, TaskMessage, HintMessage, PupilMessage>;
// std::monostate when the bytes are not a server message.
ServerMessage decode_server(std::string_view bytes);

// A grid of wire cells kept up to date from server messages, as the page
// keeps its own; for the tests and the load run.
struct WireGrid {
  std::vector<WireCell> cells = std::vector<WireCell>(rt::kRows * rt::kCols);
  int cursor_row = -1, cursor_col = -1;
  // Applies a screen, runs or cursor message; false for any other.
  bool apply(const ServerMessage& m);
  std::string row_text(int row) const;  // wide halves left out
};

// WebSocket close codes the server ends a session with.
namespace close_code {
inline constexpr std::uint16_t kNormal = 1000;       // the program ended
inline constexpr std::uint16_t kGoingAway = 1001;    // the server stops
inline constexpr std::uint16_t kProtocol = 1002;     // a malformed message
inline constexpr std::uint16_t kUnsupported = 1003;  // a text frame or an unknown type
inline constexpr std::uint16_t kPolicy = 1008;       // over the event rate
inline constexpr std::uint16_t kTooBig = 1009;       // a message over the size limit
inline constexpr std::uint16_t kIdle = 4000;         // the idle timeout
inline constexpr std::uint16_t kGone = 4001;         // no session for the resume key
}  // namespace close_code
std::uint16_t protocol_close_code(DecodeError e);

}  // namespace web
