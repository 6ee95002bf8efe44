// The page's messages and the server's: what decodes to what, what is
// refused and why, and the screen and notes messages read back.
#include "session/protocol.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drill/glyphs.h"
#include "pages/web_assets.h"
#include "runtime/text.h"
#include "server/http_pages.h"

namespace {

using namespace web;
using namespace std::string_literals;

// Lists a message byte by byte. The cast keeps the low eight bits, so 0x8E or 0xFF can be written
// as plain ints, and push_back keeps zero bytes, at which a string made from a bare literal would
// stop.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int x : b) s.push_back(static_cast<char>(x));
  return s;
}

// Takes each row through decode_client(), encode_client(), to_events() and message_for(), so the
// decoder, the encoder and the two event conversions are held to one table.
TEST(ClientMessages, DecodeToTheEventsATerminalWouldGive) {
  struct Case {
    std::string wire;
    ClientMessage message;
    std::vector<rt::InputEvent> events;
  };
  // Two-byte numbers have the low byte first: 0x80, 0x07 is 0x0780 = 1920 and 0x38, 0x04 is 0x0438
  // = 1080. Some literals are split after the type byte because a hex escape takes every hex digit
  // that follows: "\x02" joined to "1" would be read as the one number 0x21. Rows with an empty
  // event list are messages that give the program no input.
  const std::vector<Case> cases = {
      {bytes({1, 1, 0}), KeyMessage{KeyCode::Tab}, {rt::InputEvent::of(rt::Key::Tab)}},
      {bytes({1, 2, 0}), KeyMessage{KeyCode::BackTab}, {rt::InputEvent::of(rt::Key::BackTab)}},
      {bytes({1, 3, 0}), KeyMessage{KeyCode::Enter}, {rt::InputEvent::of(rt::Key::Enter)}},
      {bytes({1, 4, 0}), KeyMessage{KeyCode::Backspace}, {rt::InputEvent::of(rt::Key::Backspace)}},
      {bytes({1, 5, 0}), KeyMessage{KeyCode::Delete}, {rt::InputEvent::of(rt::Key::Delete)}},
      {bytes({1, 9, 0}), KeyMessage{KeyCode::Down}, {rt::InputEvent::of(rt::Key::Down)}},
      {bytes({1, 11, 0}), KeyMessage{KeyCode::End}, {rt::InputEvent::of(rt::Key::End)}},
      {bytes({1, 12, 0}), KeyMessage{KeyCode::Escape}, {rt::InputEvent::of(rt::Key::Escape)}},
      {bytes({1, 13, 0}), KeyMessage{KeyCode::Redraw}, {rt::InputEvent::of(rt::Key::Redraw)}},
      {bytes({1, 14, 'x'}), KeyMessage{KeyCode::Alt, 'x'}, {rt::InputEvent::alt(U'x')}},
      {bytes({1, 14, '7'}), KeyMessage{KeyCode::Alt, '7'}, {rt::InputEvent::alt(U'7')}},
      {"\x02"
       "1"s,
       TextMessage{U"1"},
       {rt::InputEvent::character(U'1')}},
      {"\x02 "s, TextMessage{U" "}, {rt::InputEvent::character(U' ')}},
      {"\x02－１２"s,
       TextMessage{U"－１２"},
       {rt::InputEvent::character(U'－'), rt::InputEvent::character(U'１'),
        rt::InputEvent::character(U'２')}},
      {"\x02\xF0\xA0\x80\x8B"s, TextMessage{U"\U0002000B"}, {rt::InputEvent::character(U'\U0002000B')}},
      {bytes({3, 0, 0}), ClickMessage{0, 0}, {rt::InputEvent::click(0, 0)}},
      {bytes({3, 24, 79}), ClickMessage{24, 79}, {rt::InputEvent::click(24, 79)}},
      {bytes({4, 0x80, 0x07, 0x38, 0x04}), ResizeMessage{1920, 1080}, {}},
      {bytes({4, 1, 0, 1, 0}), ResizeMessage{1, 1}, {}},
      {bytes({5}), AudioReadyMessage{}, {}},
      {bytes({6}), SessionMessage{}, {}},
      {"\x06"s + std::string(32, '\xA5'),
       SessionMessage{ResumeKey{[] {
         // An array has no constructor that repeats a value, so the lambda fills one in place to
         // match the 32 bytes of 0xA5 on the wire.
         ResumeKey k;
         k.fill(0xA5);
         return k;
       }()}},
       {}},
      // A name is any well-formed UTF-8 on the wire; whether it is taken is decided after.
      {bytes({7}), NameMessage{""}, {}},
      {"\x07山田 花子"s, NameMessage{"山田 花子"}, {}},
      {"\x07 12 "s, NameMessage{" 12 "}, {}},
      {"\x07\xE2\x80\xAE"
       "evil"s,
       NameMessage{"\xE2\x80\xAE"
                   "evil"},
       {}},
      {"\x07"s + std::string(kMaxNameBytes, 'n'), NameMessage{std::string(kMaxNameBytes, 'n')}, {}},
      // A join code as the card's address gave it, or as typed: the server reads it after.
      {"\x08"
       "abcd-efgh"s,
       JoinMessage{"abcd-efgh"},
       {}},
      {"\x08ＡＢＣＤ ｅｆｇｈ"s, JoinMessage{"ＡＢＣＤ ｅｆｇｈ"}, {}},
      {"\x08"s + std::string(kMaxJoinCodeBytes, 'a'), JoinMessage{std::string(kMaxJoinCodeBytes, 'a')}, {}},
  };
  for (const Case& c : cases) {
    // Adds the wire bytes to any failure inside the loop; without them a failed check would not
    // tell which row it was.
    SCOPED_TRACE(testing::PrintToString(c.wire));
    Decoded d = decode_client(c.wire);
    // Stops the whole test at the first row that is refused: a failed Decoded still holds a
    // message, so the comparisons below would only mislead.
    ASSERT_TRUE(d) << describe(d.error);
    EXPECT_EQ(d.message, c.message);
    // The encoder has to give back exactly the bytes that were decoded, not merely bytes that mean
    // the same.
    EXPECT_EQ(encode_client(d.message), c.wire);
    std::vector<rt::InputEvent> events = to_events(d.message);
    // Has to stop on a difference, because the loop below indexes both lists with one counter.
    ASSERT_EQ(events.size(), c.events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].key, c.events[i].key);
      EXPECT_EQ(events[i].ch, c.events[i].ch);
      EXPECT_EQ(events[i].row, c.events[i].row);
      EXPECT_EQ(events[i].col, c.events[i].col);
      EXPECT_EQ(events[i].press, c.events[i].press);
      // And back: the message the page sends for that event.
      std::optional<ClientMessage> again = message_for(events[i]);
      // Guards the dereference below. A text of several characters comes back as one message per
      // event: "－１２" gives three events, so three messages of one character. For that reason only
      // the key of the first event is compared, not the message with the row's own.
      ASSERT_TRUE(again);
      EXPECT_EQ(to_events(*again).front().key, events[i].key);
    }
  }
}

// The exact reason matters, not just the refusal, since protocol_close_code() picks the close code
// from it.
TEST(ClientMessages, MalformedOnesAreRefusedWithTheReason) {
  struct Case {
    std::string wire;
    DecodeError error;
  };
  // Many rows sit one step past a limit. 129 bytes of text exceed kMaxTextBytes and give
  // BadLength, while 33 ones fit in the bytes but exceed kMaxTextChars and give BadText. Row 25
  // and column 80 are the first outside the screen, and 0x00, 0x80 is a width of 32768, one over
  // kMaxPixels.
  const std::vector<Case> cases = {
      {"", DecodeError::Empty},
      {bytes({0}), DecodeError::UnknownType},
      {bytes({9}), DecodeError::UnknownType},
      {"\x08"s + std::string(kMaxJoinCodeBytes + 1, 'a'), DecodeError::BadLength},
      {"\x08\xFF"s, DecodeError::BadText},
      {"\x07"s + std::string(kMaxNameBytes + 1, 'n'), DecodeError::BadLength},
      {"\x07\xC0\xAF"s, DecodeError::BadText},                   // an overlong "/"
      {"\x07\xED\xA0\x80"s, DecodeError::BadText},               // a surrogate
      {"\x07\xE5\xB1"s, DecodeError::BadText},                   // cut short
      {"\x06"s + std::string(31, 'k'), DecodeError::BadLength},  // a resume key one byte short
      {"\x06"s + std::string(33, 'k'), DecodeError::BadLength},
      {bytes({0x81, 0, 0}), DecodeError::UnknownType},  // a server message sent back
      {bytes({0xFF}), DecodeError::UnknownType},
      {bytes({1}), DecodeError::BadLength},
      {bytes({1, 1}), DecodeError::BadLength},
      {bytes({1, 1, 0, 0}), DecodeError::BadLength},
      {bytes({1, 0, 0}), DecodeError::BadKey},
      {bytes({1, 15, 0}), DecodeError::BadKey},
      {bytes({1, 255, 0}), DecodeError::BadKey},
      {bytes({1, 1, 'a'}), DecodeError::BadKey},   // a letter on a key that takes none
      {bytes({1, 14, 0}), DecodeError::BadKey},    // Alt without its letter
      {bytes({1, 14, 'A'}), DecodeError::BadKey},  // letters go in lower case
      {bytes({1, 14, '!'}), DecodeError::BadKey},
      {bytes({1, 14, 0xE3}), DecodeError::BadKey},
      {bytes({2}), DecodeError::BadLength},
      {"\x02" + std::string(kMaxTextBytes + 1, 'a'), DecodeError::BadLength},
      {"\x02" + std::string(kMaxTextChars + 1, '1'), DecodeError::BadText},
      {"\x02\x01"s, DecodeError::BadText},  // a control character
      {"\x02\x7f"s, DecodeError::BadText},
      {"\x02"
       "a\nb"s,
       DecodeError::BadText},
      {"\x02\xC2\x85"s, DecodeError::BadText},          // NEL, a C1 control
      {"\x02\xE3\x81"s, DecodeError::BadText},          // cut short
      {"\x02\xC0\xAF"s, DecodeError::BadText},          // overlong
      {"\x02\xE0\x80\xAF"s, DecodeError::BadText},      // overlong in three bytes
      {"\x02\xED\xA0\x80"s, DecodeError::BadText},      // a surrogate
      {"\x02\xF4\x90\x80\x80"s, DecodeError::BadText},  // past U+10FFFF
      {"\x02\xFF"s, DecodeError::BadText},
      {"\x02\xEF\xBF\xBD"s, DecodeError::BadText},  // U+FFFD
      {"\x02\xEE\x82\xAE"s, DecodeError::BadText},  // a glyph's private code point
      {"\x02\xCC\x81"s, DecodeError::BadText},      // a combining mark
      {"\x02\xE2\x80\x8B"s, DecodeError::BadText},  // zero width space
      {bytes({3, 0}), DecodeError::BadLength},
      {bytes({3, 0, 0, 0}), DecodeError::BadLength},
      {bytes({3, 25, 0}), DecodeError::OutOfRange},
      {bytes({3, 0, 80}), DecodeError::OutOfRange},
      {bytes({3, 255, 255}), DecodeError::OutOfRange},
      {bytes({4, 1, 0, 1}), DecodeError::BadLength},
      {bytes({4, 0, 0, 1, 0}), DecodeError::OutOfRange},
      {bytes({4, 1, 0, 0, 0}), DecodeError::OutOfRange},
      {bytes({4, 0, 0x80, 1, 0}), DecodeError::OutOfRange},
      {bytes({5, 0}), DecodeError::BadLength},
  };
  for (const Case& c : cases) {
    Decoded d = decode_client(c.wire);
    // EXPECT rather than ASSERT, so one wrong reason does not hide the rows after it.
    EXPECT_EQ(d.error, c.error) << testing::PrintToString(c.wire) << ": " << describe(d.error);
    EXPECT_FALSE(d);
  }
  // An unknown type closes with 1003, while a known type with bad contents closes with 1002.
  EXPECT_EQ(protocol_close_code(DecodeError::UnknownType), close_code::kUnsupported);
  EXPECT_EQ(protocol_close_code(DecodeError::BadText), close_code::kProtocol);
}

TEST(ClientMessages, EventsNoPageSendsHaveNoMessage) {
  // Cell (3, 3) is on the screen, so its position cannot be why there is no message: in this event
  // only the release can be, and in the next only the button.
  rt::InputEvent release = rt::InputEvent::click(3, 3);
  release.press = false;
  rt::InputEvent right = rt::InputEvent::click(3, 3);
  right.button = 2;
  // The last three events are of kinds a page does send, but with values the wire does not allow:
  // a row past 24, a control character, and an Alt character that is neither letter nor digit.
  for (const rt::InputEvent& e :
       {rt::InputEvent::of(rt::Key::EndOfInput), rt::InputEvent::of(rt::Key::Interrupt),
        rt::InputEvent::of(rt::Key::Resize), rt::InputEvent::of(rt::Key::None), release, right,
        rt::InputEvent::click(25, 0), rt::InputEvent::character(U'\x07'), rt::InputEvent::alt(U'#')})
    EXPECT_FALSE(message_for(e)) << static_cast<int>(e.key);
  // A capital is lowered rather than dropped, because decode_client() refuses Alt with 'A' to 'Z'.
  // The expected value is wrapped in ClientMessage so that it compares with the optional variant.
  EXPECT_EQ(message_for(rt::InputEvent::alt(U'X')), ClientMessage(KeyMessage{KeyCode::Alt, 'x'}));
}

// Brings one grid up to date by a blank screen, runs and a cursor, and another by a single whole
// screen. Both routes must end in the same cells.
TEST(ServerMessages, ScreenAndRunsRebuildTheCellsWithGlyphsAndWideHalves) {
  // The glyphs are registered before any is put in a buffer or encoded; the checks below expect
  // them in their display form, ｘ and ².
  drill::register_glyphs();
  // `before` stays blank, so the three changes made to `after` are the whole difference between
  // the two.
  rt::ScreenBuffer before, after;
  after.text(2, 10, rt::expand_glyphs("<EBAE><EBA0>＋５"), 7, 0);
  after.put(24, 79, U'┘', 3, 0, rt::kAttrUnderline);
  // Only the attribute changes here and the character stays as it was, so this cell becomes a run
  // only if attributes count as a difference.
  after.at(0, 0).attr = rt::kAttrReverse;

  WireGrid grid;
  // Runs carry only changed cells, so the grid first needs a whole screen to apply them to. The
  // cursor position -1, -1 must also come through the encoding as -1.
  ASSERT_TRUE(grid.apply(decode_server(encode_screen(before, -1, -1))));
  EXPECT_EQ(grid.cursor_row, -1);
  std::vector<rt::CellRun> runs = rt::changed_runs(before, after);
  // One run each for (0, 0), (2, 10) and (24, 79), from the top row down, which is why runs[1] is
  // the text. The check stops the test before that index is used.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].row, 2);
  EXPECT_EQ(runs[1].col, 10);
  EXPECT_EQ(runs[1].cells.size(), 8u);  // ｘ, ², ＋ and ５ take two cells each
  ASSERT_TRUE(grid.apply(decode_server(encode_runs(runs))));
  // The text fills columns 10 to 17, so column 17 is the right half of ５: a cursor may stand on
  // such a cell.
  ASSERT_TRUE(grid.apply(decode_server(encode_cursor(2, 17))));

  WireGrid whole;
  ASSERT_TRUE(whole.apply(decode_server(encode_screen(after, 2, 17))));
  EXPECT_EQ(grid.cells, whole.cells);
  EXPECT_EQ(grid.cursor_row, 2);
  EXPECT_EQ(grid.cursor_col, 17);
  EXPECT_EQ(grid.row_text(2), after.row_text(2));
  // The space after ² is that glyph's second cell: its display form is narrow, so the cell holds a
  // space and not the 0 of a wide half. The row adds up to 10 + 8 + 62 = 80 cells, of which
  // row_text() leaves out the three halves.
  EXPECT_EQ(grid.row_text(2), std::string(10, ' ') + "ｘ² ＋５" + std::string(62, ' '));
  const WireCell& x = grid.cells[2 * rt::kCols + 10];
  EXPECT_EQ(x.ch, U'ｘ');
  EXPECT_EQ(grid.cells[2 * rt::kCols + 11].ch, 0u);  // its right half
  EXPECT_EQ(grid.cells[2 * rt::kCols + 12].ch, U'²');
  // The last cell of the grid, 24 * 80 + 79 = 1999, where an index off by one would show.
  const WireCell& corner = grid.cells[24 * rt::kCols + 79];
  EXPECT_EQ(corner, (WireCell{U'┘', 3, 0, rt::kAttrUnderline}));
  EXPECT_EQ(grid.cells[0].attr, rt::kAttrReverse);
  EXPECT_TRUE(rt::changed_runs(after, after).empty());
}

// A note's start is the sum of the lengths before it. The first sounds for 0.1 but lasts 0.125, so
// the second starts at 0.125; the silent one in the middle still takes its time, which puts the
// third at 0.25.
TEST(ServerMessages, NotesStartOneAfterAnother) {
  std::vector<rt::Note> notes = {{261.6, 0.125, 0.1}, {0, 0.125, 0}, {293.7, 0.25, 0.25}};
  ServerMessage decoded = decode_server(encode_notes(notes, true));
  // The pointer reaches into `decoded`, which is a named variable so that it outlives the checks
  // below.
  auto* m = std::get_if<NotesMessage>(&decoded);
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->background);
  ASSERT_EQ(m->notes.size(), 3u);
  EXPECT_FLOAT_EQ(m->notes[0].start, 0);
  EXPECT_FLOAT_EQ(m->notes[1].start, 0.125f);
  EXPECT_FLOAT_EQ(m->notes[2].start, 0.25f);
  EXPECT_FLOAT_EQ(m->notes[2].hz, 293.7f);
  EXPECT_FLOAT_EQ(m->notes[0].sounding, 0.1f);
}

TEST(ServerMessages, OthersAndBrokenOnes) {
  ServerMessage a = decode_server(encode_announce("正解です。"));
  ASSERT_TRUE(std::holds_alternative<AnnounceMessage>(a));
  EXPECT_EQ(std::get<AnnounceMessage>(a).text, "正解です。");
  ServerMessage e = decode_server(encode_end(EndReason::ServerStopping, "bye"));
  ASSERT_TRUE(std::holds_alternative<EndMessage>(e));
  EXPECT_EQ(std::get<EndMessage>(e).reason, EndReason::ServerStopping);
  EXPECT_EQ(std::get<EndMessage>(e).text, "bye");
  EXPECT_TRUE(std::holds_alternative<BellMessage>(decode_server(encode_bell())));
  EXPECT_TRUE(std::holds_alternative<HushMessage>(decode_server(encode_hush())));
  ServerMessage f = decode_server(encode_focus("展開 ボタン"));
  ASSERT_TRUE(std::holds_alternative<FocusMessage>(f));
  EXPECT_EQ(std::get<FocusMessage>(f).text, "展開 ボタン");
  // Beside the screen: the teacher's message, the task and its progress, a hint.
  ServerMessage said = decode_server(encode_teacher("あと５分です"));
  ASSERT_TRUE(std::holds_alternative<TeacherNoteMessage>(said));
  EXPECT_EQ(std::get<TeacherNoteMessage>(said).text, "あと５分です");
  // Pins the layout: type, level, then two counts of two bytes, low byte first, and the drill's
  // name up to the end with no length of its own. 300 is 0x012C, so it goes as 0x2C, 1.
  EXPECT_EQ(encode_task(TaskProgress{"case2", 3, 300, 12}), bytes({0x8C, 3, 0x2C, 1, 12, 0}) + "case2");
  ServerMessage task = decode_server(encode_task(TaskProgress{"case2", 3, 300, 12}));
  ASSERT_TRUE(std::holds_alternative<TaskMessage>(task));
  EXPECT_EQ(std::get<TaskMessage>(task).task, (TaskProgress{"case2", 3, 300, 12}));
  // Having no task is a valid message too: it decodes to a TaskMessage with an empty optional, not
  // to the monostate that stands for broken bytes.
  ServerMessage none = decode_server(encode_task(std::nullopt));
  ASSERT_TRUE(std::holds_alternative<TaskMessage>(none));
  EXPECT_FALSE(std::get<TaskMessage>(none).task.has_value());
  // This one ends after the first count; the next has both counts but no name after them.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(decode_server(bytes({0x8C, 1, 5, 0}))));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(decode_server(bytes({0x8C, 1, 5, 0, 0, 0}))))
      << "a task names its drill";
  ServerMessage hint = decode_server(encode_hint("かけて１２、たして７になる２つの数を探そう"));
  ASSERT_TRUE(std::holds_alternative<HintMessage>(hint));
  EXPECT_EQ(std::get<HintMessage>(hint).text, "かけて１２、たして７になる２つの数を探そう");
  ResumeKey key;
  // Gives 1, 8, 15 and so on up to 7 * 31 + 1 = 218: all different and within a byte, so a swapped
  // or shifted byte would show.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(7 * i + 1);
  ServerMessage k = decode_server(encode_session(key));
  ASSERT_TRUE(std::holds_alternative<SessionKeyMessage>(k));
  EXPECT_EQ(std::get<SessionKeyMessage>(k).key, key);
  std::string session = encode_session(key);
  // After the type byte, 32 bytes leave only 31 for the key. The line below tries one byte too
  // many: the length must match exactly.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(decode_server(session.substr(0, 32))));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(decode_server(session + "x")));
  // Who the pupil is: the list's number and name, or why not.
  ServerMessage listed = decode_server(encode_pupil(PupilState::Listed, 312, "山田 太郎"));
  ASSERT_TRUE(std::holds_alternative<PupilMessage>(listed));
  EXPECT_EQ(std::get<PupilMessage>(listed).state, PupilState::Listed);
  EXPECT_EQ(std::get<PupilMessage>(listed).number, 312);
  EXPECT_EQ(std::get<PupilMessage>(listed).name, "山田 太郎");
  // The number 312 is 0x0138, sent as 0x38, 0x01, and the name runs to the end of the message.
  EXPECT_EQ(encode_pupil(PupilState::Listed, 312, "x"), bytes({0x8E, 0, 0x38, 0x01, 'x'}));
  for (PupilState state : {PupilState::NoSuchCode, PupilState::ListOnly}) {
    // When there is no pupil to name, the message is just type and state; the default number and
    // name are not sent.
    EXPECT_EQ(encode_pupil(state), bytes({0x8E, static_cast<int>(state)}));
    ServerMessage m = decode_server(encode_pupil(state));
    ASSERT_TRUE(std::holds_alternative<PupilMessage>(m));
    EXPECT_EQ(std::get<PupilMessage>(m).state, state);
  }
  // A whole screen to spoil, by one byte too few and one too many. Among the others are a run on
  // row 25, a run of two cells from column 79, a bell with a byte after it, a pupil state past the
  // last one, and a listed pupil with half a number.
  std::string screen = encode_screen(rt::ScreenBuffer(), 0, 0);
  for (const std::string& broken :
       {std::string(), bytes({0x80}), screen.substr(0, screen.size() - 1), screen + "x",
        bytes({0x82, 1, 0, 0, 0}), bytes({0x82, 1, 0, 25, 0, 0}), bytes({0x82, 1, 0, 0, 79, 2}),
        bytes({0x83, 0}), bytes({0x85, 0}), bytes({0x84, 0, 1, 0, 1, 2, 3}), bytes({0x8E}), bytes({0x8E, 3}),
        bytes({0x8E, 1, 0}), bytes({0x8E, 0, 1})})
    EXPECT_TRUE(std::holds_alternative<std::monostate>(decode_server(broken)))
        << testing::PrintToString(broken);
}

}  // namespace

namespace {

// Pairs of hexadecimal numbers after `prefix` on each line that starts
// with `line_start`, as the page's script and PROTOCOL.md write the table.
std::vector<rt::CharRange> ranges_in(const std::string& text, const std::string& line_start,
                                     const std::string& prefix) {
  // Numbers are gathered in one flat list over all matching lines and paired only at the end, so a
  // line may hold several pairs.
  std::vector<rt::CharRange> out;
  std::vector<char32_t> numbers;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t eol = text.find('\n', at);
    std::string line = text.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
    // A last line without a newline moves `at` to the end of the text, which ends the loop.
    at = eol == std::string::npos ? text.size() : eol + 1;
    std::size_t first = line.find_first_not_of(' ');
    // Only leading spaces count as indentation. Blank lines and lines that start otherwise are
    // skipped, so numbers in nearby prose or code do not get into the table.
    if (first == std::string::npos || line.compare(first, line_start.size(), line_start) != 0) continue;
    // stoul stops at the first character that is not a hex digit, so a line such as "[0x20,
    // 0x7E]," gives 0x20 and 0x7E. A prefix with no digits after it makes stoul throw, which fails
    // the test.
    for (std::size_t p = line.find(prefix); p != std::string::npos; p = line.find(prefix, p + 1))
      numbers.push_back(static_cast<char32_t>(std::stoul(line.substr(p + prefix.size()), nullptr, 16)));
  }
  // Writing i + 1 < size() keeps the unsigned arithmetic right for an empty list, and leaves out a
  // last number that has no partner.
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) out.push_back({numbers[i], numbers[i + 1]});
  return out;
}

std::string read_source(const std::string& path) {
  // The path starts from the source directory the build defines, so the test does not depend on
  // where it is run. A file that cannot be opened reads as an empty string and so yields no
  // ranges.
  std::ifstream in(std::string(SOLNIKA_SOURCE_DIR) + "/" + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Compares the rule at each place it is applied or written down: fits_text_box(), the decoder,
// message_for(), the script's table and the table in PROTOCOL.md. A change to typable_ranges()
// must be carried to both tables.
TEST(TypedText, OneRuleForTheBoxesThePageAndItsDescription) {
  // Accepted as a page's text exactly when a box takes it.
  const char32_t typable[] = {U'1', U' ',   U'~',   U'－',  U'ー',   U'漢', U'ｱ',
                              U'ﾟ', 0x3000, 0x2212, 0x3030, 0x20BB7, 0xF900};
  const char32_t not_typable[] = {
      0x2066,   0x2069,  0x061C,   // bidi isolates, the Arabic letter mark
      0x2028,   0x2029,  0x2060,   // line and paragraph separators, word joiner
      0x00AD,   0xFE0F,  0x1AB0,   // soft hyphen, a variation selector, a combining mark beyond U+036F
      0xFFFE,   0xFFFF,  0xF0000,  // non-characters, the private use planes
      0x100000, 0xE0041,           // a tag character
      0x302A,   0x302B,  0x302F,   // ideographic tone marks, combining
      0x3099,   0x0301,  0x1F600,  // combining kana voicing, an accent, an emoji
      0xFA6E,   0xFADA,            // unassigned among the compatibility ideographs
      0xE000,   0xE0AE,  0xFFFD,  0x00E9,
  };
  for (char32_t c : typable) {
    EXPECT_TRUE(rt::fits_text_box(c)) << std::hex << static_cast<unsigned>(c);
    Decoded d = decode_client("\x02" + rt::utf8_encode(c));
    EXPECT_TRUE(d) << std::hex << static_cast<unsigned>(c);
  }
  for (char32_t c : not_typable) {
    EXPECT_FALSE(rt::fits_text_box(c)) << std::hex << static_cast<unsigned>(c);
    // One character is within the length limits and arrives whole, so the refusal has to be
    // BadText and not BadLength.
    EXPECT_EQ(decode_client("\x02" + rt::utf8_encode(c)).error, DecodeError::BadText)
        << std::hex << static_cast<unsigned>(c);
    EXPECT_FALSE(message_for(rt::InputEvent::character(c))) << std::hex << static_cast<unsigned>(c);
  }
  // The page's script and PROTOCOL.md repeat the one table.
  std::vector<rt::CharRange> rule(rt::typable_ranges().begin(), rt::typable_ranges().end());
  // Sizes are compared first, so the index stays inside both lists. Ranges must match in order and
  // bounds: the same characters split into other ranges count as different.
  auto same = [&](const std::vector<rt::CharRange>& other) {
    if (other.size() != rule.size()) return false;
    for (std::size_t i = 0; i < rule.size(); ++i)
      if (other[i].first != rule[i].first || other[i].last != rule[i].last) return false;
    return true;
  };
  const web::Asset* script = web::find_asset("/app.js");
  ASSERT_TRUE(script);
  std::string js(script->body());
  std::size_t table = js.find("const TYPABLE = [");
  // Stops here when the table is not found, since the arithmetic on `table` below would be
  // meaningless with npos.
  ASSERT_NE(table, std::string::npos);
  // Keeps only what lies between the outer brackets; 17 is the length of "const TYPABLE = [".
  // Other arrays in the script that start a line with "[" would otherwise be read as ranges.
  js = js.substr(table + 17, js.find("];", table) - table - 17);
  EXPECT_TRUE(same(ranges_in(js, "[", "0x"))) << "the page's TYPABLE table differs";
  // Rows of the table start with "| U+", which keeps out code points mentioned elsewhere in the
  // text.
  EXPECT_TRUE(same(ranges_in(read_source("server/PROTOCOL.md"), "| U+", "U+")))
      << "PROTOCOL.md's table of typed text differs";
}

}  // namespace
