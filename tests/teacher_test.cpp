// The classroom over loopback with the real server: class addresses, the
// pupils' names, the teacher's key, the tiles and the summary a teacher
// sees of its own class only, need of help on a scripted clock, how often
// a tile is sent, the live screen, and the message to the class.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pages/web_assets.h"
#include "record/record_store.h"
#include "session/plain_text.h"
#include "tests/support/commands.h"
#include "tests/support/drill_answers.h"
#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/page_play.h"
#include "tests/support/raw_http.h"
#include "tests/support/sqlite_rows.h"
#include "tests/support/teacher_client.h"
#include "tests/support/test_server.h"
#include "tests/support/ws_client.h"

namespace {

using namespace std::chrono_literals;
using wstest::json;
using wstest::PageClient;
using wstest::TeacherClient;
using wstest::TestServer;

std::string get(int port, const std::string& path) {
  return wstest::exchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                    "\r\nConnection: close\r\n\r\n");
}

// What the records hear: every event, with the pupil's class and name.
struct Heard : web::PupilEvents {
  std::mutex mutex;
  std::vector<std::string> said;
  void note(const std::string& s) {
    std::lock_guard<std::mutex> lock(mutex);
    said.push_back(s);
  }
  void joined(const web::Pupil& who, std::int64_t) override { note("joined " + who.class_code); }
  void judged(const web::Pupil& who, const web::Judged& j) override {
    note("judged " + who.class_code + " " + who.name + " " + (j.verdict.right ? "right" : "wrong"));
  }
  void left(const web::Pupil& who, std::int64_t) override { note("left " + who.class_code + " " + who.name); }
  void renamed(const web::Pupil& who, std::int64_t) override { note("renamed " + who.name); }
  std::vector<std::string> copy() {
    std::lock_guard<std::mutex> lock(mutex);
    return said;
  }
};

// A pupil's page in a class, with its name given.
struct Pupil {
  std::unique_ptr<PageClient> owned = std::make_unique<PageClient>();
  PageClient& page = *owned;
  testing::AssertionResult open(int port, const std::string& code, const std::string& name) {
    if (!page.open(port, wstest::pupil_handshake(code)))
      return testing::AssertionFailure() << page.ws().error();
    page.send(web::AudioReadyMessage{});
    if (!name.empty()) page.send(web::NameMessage{name});
    page.settle(30ms);
    return testing::AssertionSuccess();
  }
};

TEST(ClassPaths, EachClassHasThePageAndItsWebSocketUnderItsCode) {
  Heard heard;
  web::ServerConfig config = wstest::scripted_config();
  config.events = &heard;
  TestServer server(config);
  const std::string page = wstest::body(get(server.port(), "/"));
  struct Case {
    std::string path;
    int status;
  };
  const std::vector<Case> cases = {
      {"/c/3-1/", 200},
      {"/c/A_b-9/app.js", 200},
      {"/c/" + std::string(32, 'x') + "/", 200},
      {"/c/" + std::string(33, 'x') + "/", 404},
      {"/c/3-1", 308},
      {"/c/", 404},
      {"/c//", 404},
      {"/c/3.1/", 404},
      {"/c/%33/", 404},
      {"/c/3-1/nothing", 404},
      {"/c/3-1/c/3-1/", 404},
      {"/c/組/", 404},
      {"/teacher", web::find_asset("/teacher.html") ? 200 : 404},
  };
  for (const Case& c : cases) {
    std::string res = get(server.port(), c.path);
    EXPECT_EQ(wstest::status(res), c.status) << c.path;
    if (c.status == 200 && c.path.back() == '/') {
      EXPECT_EQ(wstest::body(res), page) << c.path;
    }
  }
  EXPECT_EQ(wstest::header(get(server.port(), "/c/3-1"), "Location"), "/c/3-1/");
  EXPECT_EQ(wstest::body(get(server.port(), "/c/A/app.js")), wstest::body(get(server.port(), "/app.js")));

  // The WebSockets: a pupil's under the class, a teacher's beside it, each
  // with its own subprotocol, and the Host and Origin rules as everywhere.
  struct Upgrade {
    wstest::Handshake h;
    int status;
  };
  auto with = [](wstest::Handshake h, auto&& change) {
    change(h);
    return h;
  };
  const std::vector<Upgrade> refused = {
      {with(wstest::pupil_handshake("bad!"), [](auto&) {}), 404},
      {with(wstest::pupil_handshake(std::string(33, 'x')), [](auto&) {}), 404},
      {with(wstest::pupil_handshake("3-1"), [](auto& h) { h.target += "/"; }), 404},
      {with(wstest::pupil_handshake("3-1"), [](auto& h) { h.origin = "http://evil.example"; }), 403},
      {with(wstest::pupil_handshake("3-1"), [](auto& h) { h.subprotocol = "solnika-teacher.1"; }), 400},
      {with(wstest::teacher_handshake("3-1"), [](auto& h) { h.subprotocol = "solnika.v1"; }), 400},
      {with(wstest::teacher_handshake("3-1"), [](auto& h) { h.origin = "http://evil.example"; }), 403},
      {with(wstest::teacher_handshake(""), [](auto& h) { h.host = "evil.example"; }), 421},
  };
  for (const Upgrade& u : refused) {
    wstest::WsClient ws;
    EXPECT_FALSE(ws.connect(server.port(), u.h)) << u.h.target;
    EXPECT_EQ(ws.refused_status(), u.status) << u.h.target << " " << ws.error();
  }
  Pupil a, b;
  ASSERT_TRUE(a.open(server.port(), "3-1", ""));
  ASSERT_TRUE(b.open(server.port(), "", ""));
  EXPECT_TRUE(wstest::shows(a.page, "終   了")) << "the menu";
  std::vector<std::string> said = heard.copy();
  EXPECT_EQ(said, (std::vector<std::string>{"joined 3-1", "joined "}));
}

// Names as the page sends them: taken trimmed when short and printable,
// else ignored; the teacher's tile shows the name taken, as text.
TEST(ClassNames, TheTileShowsTheNameTakenAndARefusedOneChangesNothing) {
  Heard heard;
  web::ServerConfig config = wstest::scripted_config();
  config.events = &heard;
  TestServer server(config);
  Pupil p;
  ASSERT_TRUE(p.open(server.port(), "", ""));
  TeacherClient t;
  ASSERT_TRUE(t.open(server.port(), "", server.teacher_key().hex()));
  ASSERT_TRUE(t.read_until([&] { return t.roster && t.tiles.size() == 1; }));
  std::uint64_t session = t.tiles.begin()->first;
  struct Case {
    std::string sent, shown;
  };
  const std::vector<Case> cases = {
      {"  山田 花子 ", "山田 花子"},
      {"\"太郎\\", "\"太郎\\"},  // quotes and backslashes come through the JSON as they are
      {"<b>12</b>", "<b>12</b>"},
      {std::string(21, 'a'), "<b>12</b>"},
      {"\u202E12", "<b>12</b>"},
      {"a\u200Bb", "<b>12</b>"},
      {"\x1b[31m", "<b>12</b>"},
      {"出席番号１２", "出席番号１２"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.sent));
    ASSERT_TRUE(p.page.send(web::NameMessage{c.sent}));
    // A name that changes nothing sends nothing: a marker after it shows it has been handled.
    ASSERT_TRUE(p.page.send(web::NameMessage{"marker"}));
    ASSERT_TRUE(t.read_until([&] { return t.tiles[session]["name"] == "marker"; }, 3000ms));
    ASSERT_TRUE(p.page.send(web::NameMessage{c.shown}));
    ASSERT_TRUE(t.read_until([&] { return t.tiles[session]["name"] == c.shown; }, 3000ms));
  }
  // A name that is not UTF-8 breaks the protocol.
  ASSERT_TRUE(p.page.ws().send("\x07\xC0\xAF"));
  ASSERT_TRUE(p.page.wait_closed(2s));
  EXPECT_EQ(p.page.ws().close_code(), web::close_code::kProtocol);
  // The records heard each name taken, and none refused.
  std::vector<std::string> renames, expected;
  for (const std::string& s : heard.copy())
    if (s.rfind("renamed ", 0) == 0 && s != "renamed marker") renames.push_back(s.substr(8));
  for (const Case& c : cases) {
    if (web::plain_text(c.sent, web::kMaxNameChars)) expected.push_back(c.shown);  // the name sent
    expected.push_back(c.shown);                                                   // again after the marker
  }
  EXPECT_EQ(renames, expected);
}

// Characters that draw nothing: a name of nothing else is no name (the tile
// shows the pupil as nameless), and one with them is the name without them,
// so that two names that look the same are one. The records hear the same.
TEST(ClassNames, CharactersThatDrawNothingAreNoNameAndNoDifference) {
  Heard heard;
  web::ServerConfig config = wstest::scripted_config();
  config.events = &heard;
  TestServer server(config);
  Pupil p;
  ASSERT_TRUE(p.open(server.port(), "", "marker"));
  TeacherClient t;
  ASSERT_TRUE(t.open(server.port(), "", server.teacher_key().hex()));
  ASSERT_TRUE(t.read_until([&] { return t.roster && t.tiles.size() == 1; }));
  std::uint64_t session = t.tiles.begin()->first;
  struct Case {
    const char* what;
    std::string sent;
    std::optional<std::string> shown;  // nothing: refused, the name stays
  };
  const std::vector<Case> cases = {
      {"Hangul fillers", "\u3164\u3164\u3164", ""},
      {"a choseong filler", "\u115F", ""},
      {"the halfwidth filler among blanks", " \uFFA0\u3000", ""},
      {"a combining grapheme joiner", "\u034F", ""},
      {"a Mongolian variation selector", "\u180B", ""},
      {"a Khmer inherent vowel", "\u17B4", ""},
      {"an emoji presentation selector", "太郎\uFE0F", "太郎"},
      {"an ideographic variation selector", "葛\U000E0100飾", "葛飾"},
      {"fillers around a name", "\u3164花子\u3164", "花子"},
      {"the object replacement character", "\uFFFC", std::nullopt},
      {"it inside a name", "花\uFFFC子", std::nullopt},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(p.page.send(web::NameMessage{c.sent}));
    if (c.shown) {
      ASSERT_TRUE(t.read_until([&] { return t.tiles[session]["name"] == *c.shown; }, 3000ms))
          << t.tiles[session].dump();
      expected.push_back(*c.shown);
    }
    // Back to the marker; for a refused name, the tile never left it.
    ASSERT_TRUE(p.page.send(web::NameMessage{"marker"}));
    if (c.shown) expected.push_back("marker");
    ASSERT_TRUE(p.page.send(web::NameMessage{"probe"}));
    ASSERT_TRUE(t.read_until([&] { return t.tiles[session]["name"] == "probe"; }, 3000ms));
    expected.push_back("probe");
    ASSERT_TRUE(p.page.send(web::NameMessage{"marker"}));
    ASSERT_TRUE(t.read_until([&] { return t.tiles[session]["name"] == "marker"; }, 3000ms));
    expected.push_back("marker");
  }
  std::vector<std::string> renames;
  for (const std::string& s : heard.copy())
    if (s.rfind("renamed ", 0) == 0) renames.push_back(s.substr(8));
  ASSERT_FALSE(renames.empty());
  renames.erase(renames.begin());  // the first marker
  EXPECT_EQ(renames, expected);
}

// Every way in without the key: closed with 4403, and not one message.
TEST(TeacherKey, AWrongOrMissingKeyGetsNothingButTheClose) {
  web::Limits limits;
  limits.handshake_timeout = std::chrono::seconds(1);
  TestServer server(wstest::scripted_config(limits));
  Pupil p;
  ASSERT_TRUE(p.open(server.port(), "", "花子"));
  const std::string key = server.teacher_key().hex();
  std::string one_off = key;
  one_off[31] = one_off[31] == '0' ? '1' : '0';
  struct Case {
    std::string what;
    std::string first;  // "" sends nothing at all
    bool binary = false;
  };
  const std::vector<Case> cases = {
      {"a wrong key", json{{"type", "hello"}, {"key", one_off}}.dump()},
      {"the key in capitals", json{{"type", "hello"}, {"key", "X" + key.substr(1)}}.dump()},
      {"a key too long", json{{"type", "hello"}, {"key", key + "0"}}.dump()},
      {"no key", json{{"type", "hello"}}.dump()},
      {"a key that is a number", json{{"type", "hello"}, {"key", 12}}.dump()},
      {"a type that is not a string", json{{"type", 5}, {"key", key}}.dump()},
      {"a hello that is a list", json::array({"hello", key}).dump()},
      {"not a hello", json{{"type", "watch"}, {"session", 1}}.dump()},
      {"not JSON", "hello " + key},
      {"binary", web::encode_client(web::KeyMessage{web::KeyCode::Tab}), true},
      {"nothing within the handshake timeout", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wstest::WsClient ws;
    ASSERT_TRUE(ws.connect(server.port(), wstest::teacher_handshake(""))) << ws.error();
    if (!c.first.empty()) {
      ASSERT_TRUE(ws.send(c.first, c.binary));
    }
    int messages = 0;
    while (ws.read(3000ms)) ++messages;
    EXPECT_TRUE(ws.closed());
    EXPECT_EQ(ws.close_code(), 4403);
    EXPECT_EQ(messages, 0);
  }
  // The key is nowhere in what a pupil's page is served or sent.
  for (const char* path : {"/", "/app.js", "/teacher"})
    EXPECT_EQ(get(server.port(), path).find(key), std::string::npos) << path;
  TeacherClient right;
  ASSERT_TRUE(right.open(server.port(), "", key));
  EXPECT_TRUE(right.read_until([&] { return right.roster.has_value(); }));
}

// Two pupils in class A, one in class B, answering: each teacher's tiles
// count exactly the answers of its own class, and so does the summary.
TEST(TeacherRoster, TilesAndSummaryCountTheAnswersOfTheTeachersOwnClass) {
  TestServer server(wstest::scripted_config(), 2);
  const std::string key = server.teacher_key().hex();
  Pupil a1, a2, b1;
  ASSERT_TRUE(a1.open(server.port(), "A", "あきら"));
  ASSERT_TRUE(a2.open(server.port(), "A", "いずみ"));
  ASSERT_TRUE(b1.open(server.port(), "B", "うみ"));
  TeacherClient ta, tb;
  ASSERT_TRUE(ta.open(server.port(), "A", key));
  ASSERT_TRUE(tb.open(server.port(), "B", key));
  ASSERT_TRUE(ta.read_until([&] { return ta.roster && ta.tiles.size() == 2; })) << ta.tiles.size();
  ASSERT_TRUE(tb.read_until([&] { return tb.roster && tb.tiles.size() == 1; }));
  EXPECT_EQ((*ta.roster)["class"], "A");
  for (const auto& [s, tile] : ta.tiles) {
    EXPECT_EQ(tile["right"], 0);
    EXPECT_EQ(tile["last"], nullptr);
    EXPECT_EQ(tile["connected"], true);
    EXPECT_EQ(tile["help"], false);
  }

  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(a1.page, 'a'));
  ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(a1.page));
  ASSERT_NO_FATAL_FAILURE(wstest::answer_right(a1.page, 'a'));
  ASSERT_NO_FATAL_FAILURE(wstest::close_box(a1.page, "正解です。"));
  ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(a1.page));
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(a2.page, 'b'));
  ASSERT_NO_FATAL_FAILURE(wstest::answer_right(a2.page, 'b'));
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(b1.page, 'a'));
  ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(b1.page));

  std::uint64_t s1 = ta.session_of("あきら"), s2 = ta.session_of("いずみ");
  ASSERT_TRUE(s1 && s2);
  auto counts = [](const json& t) { return std::make_pair(t["right"].get<int>(), t["wrong"].get<int>()); };
  ASSERT_TRUE(ta.read_until([&] {
    return counts(ta.tiles[s1]) == std::make_pair(1, 2) && counts(ta.tiles[s2]) == std::make_pair(1, 0);
  })) << ta.tiles[s1].dump()
      << ta.tiles[s2].dump();
  ta.settle(400ms);
  EXPECT_EQ(ta.tiles[s1]["drill"], "case1");
  EXPECT_EQ(ta.tiles[s1]["level"], 1);
  EXPECT_EQ(ta.tiles[s1]["last"], "wrong");
  EXPECT_EQ(ta.tiles[s1]["question"], 4) << "第４問: the first, then three 出題";
  EXPECT_EQ(ta.tiles[s1]["last_ms"], 1767225600000) << "the session's clock";
  EXPECT_EQ(ta.tiles[s2]["drill"], "case2");
  EXPECT_EQ(ta.tiles[s2]["last"], "right");
  EXPECT_EQ(ta.tiles.size(), 2u) << "class B's pupil is not among them";
  EXPECT_EQ(ta.summary, json::parse(R"({"by_drill":[{"drill":"case1","level":1,"right":1,"answers":3},
                                                     {"drill":"case2","level":1,"right":1,"answers":1}],
                                                     "record_behind":false})"));
  ASSERT_TRUE(tb.read_until([&] { return counts(tb.tiles.begin()->second) == std::make_pair(0, 1); }));
  tb.settle(300ms);
  EXPECT_EQ(tb.tiles.size(), 1u);
  EXPECT_EQ(tb.tiles.begin()->second["name"], "うみ");
  EXPECT_EQ(tb.summary,
            json::parse(
                R"({"by_drill":[{"drill":"case1","level":1,"right":0,"answers":1}],"record_behind":false})"));

  // A pupil that ends the drill is gone from the tiles; one whose page
  // dropped waits, not connected, until it resumes.
  ASSERT_TRUE(a2.page.send(web::KeyMessage{web::KeyCode::Enter}));
  ASSERT_TRUE(a2.page.send(web::KeyMessage{web::KeyCode::Alt, 'x'}));  // 終了
  ASSERT_TRUE(a2.page.wait_closed(3s));
  ASSERT_TRUE(ta.read_until([&] { return ta.gone == std::vector<std::uint64_t>{s2}; })) << ta.gone.size();
  EXPECT_EQ(ta.tiles.count(s2), 0u);
  ASSERT_TRUE(a1.page.send(web::SessionMessage{}));
  ASSERT_TRUE(a1.page.read_until([&](const web::WireGrid&) { return a1.page.resume_key.has_value(); }));
  a1.page.ws().drop();
  ASSERT_TRUE(ta.read_until([&] { return ta.tiles[s1]["connected"] == false; }));
  PageClient again;
  ASSERT_TRUE(again.open(server.port(), wstest::pupil_handshake("A")));
  ASSERT_TRUE(again.send(web::SessionMessage{*a1.page.resume_key}));
  ASSERT_TRUE(ta.read_until([&] { return ta.tiles[s1]["connected"] == true; }));
  EXPECT_EQ(ta.tiles[s1]["name"], "あきら") << "a resumed session keeps its name";
  EXPECT_EQ(counts(ta.tiles[s1]), std::make_pair(1, 2));
}

// Nothing a teacher sends reaches a drill: no keys, no clicks, no text.
TEST(TeacherRoster, ATeachersSocketCannotTypeIntoADrill) {
  TestServer server;
  Pupil p;
  ASSERT_TRUE(p.open(server.port(), "", "花子"));
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(p.page, 'a'));
  const web::WireGrid before = p.page.grid;
  struct Case {
    std::string sent;
    bool binary;
    std::uint16_t code;
  };
  const std::vector<Case> cases = {
      {web::encode_client(web::KeyMessage{web::KeyCode::Alt, 'a'}), true, web::close_code::kUnsupported},
      {web::encode_client(web::TextMessage{U"5"}), true, web::close_code::kUnsupported},
      {web::encode_client(web::ClickMessage{1, 1}), true, web::close_code::kUnsupported},
      {R"({"type":"key","code":14,"letter":"a"})", false, web::close_code::kProtocol},
      {R"({"type":"click","row":1,"col":1})", false, web::close_code::kProtocol},
      {R"({"type":"watch","session":"1"})", false, web::close_code::kProtocol},
      {R"({"type":"watch","session":-1})", false, web::close_code::kProtocol},
      {R"({"type":"say","text":5})", false, web::close_code::kProtocol},
      {R"({"type":["say"],"text":"5"})", false, web::close_code::kProtocol},
      {"not json", false, web::close_code::kProtocol},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.sent));
    TeacherClient t;
    ASSERT_TRUE(t.open(server.port(), "", server.teacher_key().hex()));
    ASSERT_TRUE(t.read_until([&] { return t.roster.has_value(); }));
    // Watching, so that the pupil's screen would show anything typed.
    ASSERT_TRUE(t.send(json{{"type", "watch"}, {"session", t.tiles.begin()->first}}));
    ASSERT_TRUE(t.read_until([&] { return t.frames > 0; }));
    ASSERT_TRUE(t.ws().send(c.sent, c.binary));
    ASSERT_TRUE(t.ws().wait_closed(2s));
    EXPECT_EQ(t.ws().close_code(), c.code);
  }
  std::size_t messages = p.page.messages;
  p.page.settle(200ms);
  EXPECT_EQ(p.page.messages, messages) << "the pupil's page was sent something";
  EXPECT_EQ(p.page.grid.cells, before.cells);
}

// The rules of need of help through the server, on a clock the test moves
// on (teacher/help_rule_test.cpp has them case by case): three wrong in a
// row, held over one right answer and cleared once the recent answers are
// half right; and typing with no right answer for three minutes.
TEST(TeacherRoster, APupilNeedsHelpAfterThreeWrongOrThreeMinutesTypingWithoutARightAnswer) {
  wstest::ScriptedTime time;
  TestServer server(wstest::scripted_config(time));
  Pupil p;
  ASSERT_TRUE(p.open(server.port(), "", "花子"));
  TeacherClient t;
  ASSERT_TRUE(t.open(server.port(), "", server.teacher_key().hex()));
  ASSERT_TRUE(t.read_until([&] { return t.roster && t.tiles.size() == 1; }));
  const std::uint64_t s = t.tiles.begin()->first;
  auto help_is = [&](bool help) { return t.read_until([&] { return t.tiles[s]["help"] == help; }, 3000ms); };
  auto right_answer = [&] {
    int right = t.tiles[s]["right"];
    wstest::answer_right(p.page, 'a');
    wstest::close_box(p.page, "正解です。");
    ASSERT_TRUE(t.read_until([&] { return t.tiles[s]["right"] == right + 1; }));
    t.settle(300ms);
  };
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(p.page, 'a'));
  for (int wrong = 1; wrong <= 3; ++wrong) {
    ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(p.page));
    ASSERT_TRUE(t.read_until([&] { return t.tiles[s]["wrong"] == wrong; }));
    t.settle(300ms);
    EXPECT_EQ(t.tiles[s]["help"], wrong == 3) << wrong << " wrong";
  }
  ASSERT_NO_FATAL_FAILURE(right_answer());
  EXPECT_EQ(t.tiles[s]["help"], true) << "one right answer does not clear it";
  ASSERT_NO_FATAL_FAILURE(right_answer());
  EXPECT_EQ(t.tiles[s]["help"], true) << "two of five right: fewer than half";
  EXPECT_EQ(t.tiles[s]["recent_right"], 2);
  EXPECT_EQ(t.tiles[s]["recent_answers"], 5);
  ASSERT_NO_FATAL_FAILURE(right_answer());
  EXPECT_EQ(t.tiles[s]["help"], false) << "three of six";
  EXPECT_EQ(t.tiles[s]["key_ms"], time.now());

  // Three minutes without a key: not typing, so not flagged.
  time.advance(3 * 60'000);
  t.settle(600ms);
  EXPECT_EQ(t.tiles[s]["help"], false);
  // A key now: typing, and no right answer for three minutes.
  ASSERT_TRUE(p.page.send(web::KeyMessage{web::KeyCode::Tab}));
  ASSERT_TRUE(help_is(true));
  EXPECT_EQ(t.tiles[s]["key_ms"], time.now());
  // A minute and more without a key: no longer typing.
  time.advance(61'000);
  ASSERT_TRUE(help_is(false));
  // Typing again; a right answer then holds it, a second clears it.
  ASSERT_TRUE(p.page.send(web::KeyMessage{web::KeyCode::BackTab}));
  ASSERT_TRUE(help_is(true));
  ASSERT_NO_FATAL_FAILURE(right_answer());
  EXPECT_EQ(t.tiles[s]["help"], true);
  ASSERT_NO_FATAL_FAILURE(right_answer());
  EXPECT_EQ(t.tiles[s]["help"], false);
  // Just short of three minutes after it, typing: not yet.
  time.advance(3 * 60'000 - 1);
  ASSERT_TRUE(p.page.send(web::KeyMessage{web::KeyCode::Tab}));
  t.settle(600ms);
  EXPECT_EQ(t.tiles[s]["help"], false);
  time.advance(1);
  ASSERT_TRUE(help_is(true));
}

// Many changes at once reach the teacher as at most one tile update each
// quarter second, and the last one is the state at the end.
TEST(TeacherRoster, ATileIsSentAtMostFourTimesASecondAndEndsInTheLatestState) {
  TestServer server;
  Pupil p;
  ASSERT_TRUE(p.open(server.port(), "", "花子"));
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(p.page, 'a'));
  ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(p.page));
  TeacherClient t;
  ASSERT_TRUE(t.open(server.port(), "", server.teacher_key().hex()));
  ASSERT_TRUE(t.read_until([&] { return t.roster && t.tiles.size() == 1; }));
  const std::uint64_t s = t.tiles.begin()->first;
  ASSERT_EQ(t.tiles[s]["wrong"], 1);
  // 展開 again and again, a few ms apart: each is judged again.
  constexpr int kPresses = 30;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPresses; ++i) {
    ASSERT_TRUE(p.page.send(web::KeyMessage{web::KeyCode::Alt, 'c'}));
    std::this_thread::sleep_for(3ms);
  }
  ASSERT_TRUE(t.read_until([&] { return t.tiles[s]["wrong"] == 1 + kPresses; }, 3000ms)) << t.tiles[s].dump();
  t.settle(600ms);
  auto elapsed = std::chrono::steady_clock::now() - start;
  const auto& times = t.updates[s];
  ASSERT_FALSE(times.empty());
  EXPECT_LE(times.size(), static_cast<std::size_t>(elapsed / 250ms) + 1)
      << "updates in " << (elapsed / 1ms) << " ms";
  // On a busy machine the presses spread out: the bound above follows the
  // time they took, and however long, 30 changes are never 30 updates.
  EXPECT_LT(times.size(), static_cast<std::size_t>(kPresses) / 3)
      << "30 changes, but a tile at most every 250 ms";
  for (std::size_t i = 1; i < times.size(); ++i)
    EXPECT_GE(times[i] - times[i - 1], 150ms) << "two updates close together";
  EXPECT_EQ(t.tiles[s]["wrong"], 1 + kPresses);
  EXPECT_EQ(t.tiles[s]["last"], "wrong");
  EXPECT_EQ(t.summary["by_drill"][0]["answers"], 1 + kPresses);
}

// The watched pupil's screen, from the whole screen at the start through
// every change, is the pupil's own, cell for cell; then unwatch stops it.
TEST(TeacherWatch, TheFramesRebuildThePupilsScreenExactly) {
  TestServer server(wstest::scripted_config(), 2);
  Pupil p, other_class;
  ASSERT_TRUE(p.open(server.port(), "A", "花子"));
  ASSERT_TRUE(other_class.open(server.port(), "B", "太郎"));
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(p.page, 'a'));
  for (const web::ClientMessage& m : e2e::messages_of(e2e::events_of("\t\t\t12")))
    ASSERT_TRUE(p.page.send(m));
  p.page.settle(100ms);
  TeacherClient t;
  ASSERT_TRUE(t.open(server.port(), "A", server.teacher_key().hex()));
  ASSERT_TRUE(t.read_until([&] { return t.roster && t.tiles.size() == 1; }));
  const std::uint64_t s = t.tiles.begin()->first;
  ASSERT_TRUE(t.send(json{{"type", "watch"}, {"session", s}}));
  ASSERT_TRUE(t.read_until([&] { return t.watching == s && t.frames > 0; }));
  t.settle(100ms);
  EXPECT_EQ(t.grid.cells, p.page.grid.cells) << "the whole screen at the start";
  EXPECT_EQ(t.grid.cursor_row, p.page.grid.cursor_row);
  EXPECT_EQ(t.grid.cursor_col, p.page.grid.cursor_col);
  // Typing, a wrong answer, a right one with its message box, all as the pupil sees them.
  auto same = [&] {
    p.page.settle(50ms);
    EXPECT_TRUE(t.read_until([&] { return t.grid.cells == p.page.grid.cells; }, 2000ms));
    t.settle(50ms);  // the cursor comes in a message after the cells
    EXPECT_EQ(t.grid.cells, p.page.grid.cells);
    EXPECT_EQ(t.grid.cursor_row, p.page.grid.cursor_row);
    EXPECT_EQ(t.grid.cursor_col, p.page.grid.cursor_col);
  };
  for (const web::ClientMessage& m : e2e::messages_of(e2e::events_of("\x7f"
                                                                     "3")))
    ASSERT_TRUE(p.page.send(m));
  same();
  ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(p.page));
  same();
  ASSERT_NO_FATAL_FAILURE(wstest::answer_right(p.page, 'a'));
  same();
  EXPECT_TRUE(wstest::shows(p.page, "正解です。"));
  // A drill on the other side of the class line cannot be watched.
  ASSERT_TRUE(t.send(json{{"type", "watch"}, {"session", s + 1}}));
  ASSERT_TRUE(t.read_until([&] { return t.watching == 0u; }));
  std::size_t frames = t.frames;
  ASSERT_TRUE(p.page.send(web::KeyMessage{web::KeyCode::Enter}));
  p.page.settle(100ms);
  t.settle(200ms);
  EXPECT_EQ(t.frames, frames) << "no frames once not watching";
  // Watched again: the whole screen again; then unwatch.
  ASSERT_TRUE(t.send(json{{"type", "watch"}, {"session", s}}));
  ASSERT_TRUE(t.read_until([&] { return t.watching == s && t.grid.cells == p.page.grid.cells; }));
  ASSERT_TRUE(t.send(json{{"type", "unwatch"}}));
  ASSERT_TRUE(t.read_until([&] { return t.watching == 0u; }));
  frames = t.frames;
  ASSERT_TRUE(p.page.send(web::KeyMessage{web::KeyCode::Tab}));
  p.page.settle(100ms);
  t.settle(200ms);
  EXPECT_EQ(t.frames, frames);
}

// The teacher's message reaches every pupil of the class beside the drill:
// no message box opens, a box the pupil has open stays as it is; to one
// pupil it goes to that pupil only; nowhere in another class.
TEST(TeacherSay, EveryPupilOfTheClassGetsTheMessageBesideTheDrill) {
  TestServer server(wstest::scripted_config(), 2);
  Pupil a1, a2, b1;
  ASSERT_TRUE(a1.open(server.port(), "A", "あきら"));
  ASSERT_TRUE(a2.open(server.port(), "A", "いずみ"));
  ASSERT_TRUE(b1.open(server.port(), "B", "うみ"));
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(a1.page, 'a'));
  ASSERT_NO_FATAL_FAILURE(wstest::answer_right(a1.page, 'a'));  // its box stays open
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(a2.page, 'a'));
  TeacherClient t;
  ASSERT_TRUE(t.open(server.port(), "A", server.teacher_key().hex()));
  ASSERT_TRUE(t.read_until([&] { return t.roster && t.tiles.size() == 2; }));
  const std::string text = "あと５分で終わりです。";
  std::size_t b_messages = b1.page.messages;
  const web::WireGrid a1_before = a1.page.grid, a2_before = a2.page.grid;
  ASSERT_TRUE(t.send(json{{"type", "say"}, {"text", text}}));
  ASSERT_TRUE(t.read_until([&] { return !t.messages.empty() && t.messages.back()["type"] == "said"; }));
  EXPECT_EQ(t.messages.back(), json::parse(R"({"type":"said","pupils":2})"));
  for (Pupil* p : {&a1, &a2}) {
    ASSERT_TRUE(p->page.read_until([&](const web::WireGrid&) { return !p->page.teacher_notes.empty(); }));
    p->page.settle(50ms);
    EXPECT_EQ(p->page.teacher_notes, std::vector<std::string>{text});
    EXPECT_FALSE(wstest::shows(p->page, text)) << "not on the drill's screen";
  }
  EXPECT_EQ(a1.page.grid.cells, a1_before.cells) << "the open box stays as it was";
  EXPECT_EQ(a2.page.grid.cells, a2_before.cells);
  EXPECT_FALSE(wstest::shows(a2.page, "OK")) << "no message box";
  ASSERT_NO_FATAL_FAILURE(wstest::close_box(a1.page, "正解です。"));
  // To one pupil, from its tile: that one only; a pupil of another class is none.
  const std::uint64_t s2 = t.session_of("いずみ");
  std::size_t before = t.messages.size();
  ASSERT_TRUE(t.send(json{{"type", "say"}, {"text", "いずみさん、前へ"}, {"session", s2}}));
  ASSERT_TRUE(
      t.read_until([&] { return t.messages.size() > before && t.messages.back()["type"] == "said"; }));
  EXPECT_EQ(t.messages.back(), json::parse(R"({"type":"said","pupils":1})"));
  ASSERT_TRUE(a2.page.read_until([&](const web::WireGrid&) { return a2.page.teacher_notes.size() == 2; }));
  EXPECT_EQ(a2.page.teacher_notes.back(), "いずみさん、前へ");
  a1.page.settle(100ms);
  EXPECT_EQ(a1.page.teacher_notes.size(), 1u);
  before = t.messages.size();
  ASSERT_TRUE(t.send(json{{"type", "say"}, {"text", "x"}, {"session", s2 + 100}}));
  ASSERT_TRUE(
      t.read_until([&] { return t.messages.size() > before && t.messages.back()["type"] == "said"; }));
  EXPECT_EQ(t.messages.back(), json::parse(R"({"type":"said","pupils":0})"));
  // Class B heard nothing.
  b1.page.settle(100ms);
  EXPECT_EQ(b1.page.messages, b_messages);
  // A text that is empty, too long or not printable goes nowhere.
  for (const std::string& bad :
       {std::string("  "), std::string(201, 'x'), std::string("a\nb"), std::string("\u202Eabc")}) {
    before = t.messages.size();
    ASSERT_TRUE(t.send(json{{"type", "say"}, {"text", bad}}));
    ASSERT_TRUE(
        t.read_until([&] { return t.messages.size() > before && t.messages.back()["type"] == "said"; }));
    EXPECT_EQ(t.messages.back(), json::parse(R"({"type":"said","pupils":0,"refused":true})"));
  }
  std::size_t a2_messages = a2.page.messages;
  a2.page.settle(100ms);
  EXPECT_EQ(a2.page.messages, a2_messages);
}

// A message that comes between the keys of a right answer takes none of
// them: the verdict is right, and so is the record's row, at each place
// the message may fall.
TEST(TeacherSay, AMessageBetweenTheKeysOfAnAnswerChangesNoVerdictAndNoRow) {
  cmdtest::ScratchDir dir;
  web::RecordStore record(dir.path() + "/record.db");
  web::ServerConfig config = wstest::scripted_config();
  config.events = &record;
  TestServer server(std::move(config), 2);
  Pupil p;
  ASSERT_TRUE(p.open(server.port(), "", "はると"));
  TeacherClient t;
  ASSERT_TRUE(t.open(server.port(), "", server.teacher_key().hex()));
  ASSERT_TRUE(t.read_until([&] { return t.roster.has_value(); }));
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(p.page, 'a'));
  int answers = 0;
  for (double where : {0.0, 0.3, 0.6, 1.0}) {
    SCOPED_TRACE(where);
    std::optional<std::string> keys;
    for (int n = 0; n < 200 && !keys; ++n) {
      const std::string row = p.page.grid.row_text(e2e::kProblemRow);
      ASSERT_TRUE(p.page.send(web::KeyMessage{web::KeyCode::Alt, 'a'}));
      ASSERT_TRUE(
          p.page.read_until([&](const web::WireGrid& g) { return g.row_text(e2e::kProblemRow) != row; }));
      p.page.settle(20ms);
      keys = e2e::right_answer_keys('a', p.page.grid.row_text(e2e::kProblemRow));
    }
    ASSERT_TRUE(keys);
    std::vector<web::ClientMessage> typed = e2e::messages_of(e2e::events_of(*keys));
    // The last message is 展開: the teacher's comes before it at the latest.
    const std::size_t split = static_cast<std::size_t>(where * static_cast<double>(typed.size() - 1));
    for (std::size_t i = 0; i < split; ++i) ASSERT_TRUE(p.page.send(typed[i]));
    const std::size_t notes = p.page.teacher_notes.size();
    ASSERT_TRUE(t.send(json{{"type", "say"}, {"text", "静かに"}}));
    ASSERT_TRUE(p.page.read_until([&](const web::WireGrid&) { return p.page.teacher_notes.size() > notes; }));
    p.page.announcements.clear();
    for (std::size_t i = split; i < typed.size(); ++i) ASSERT_TRUE(p.page.send(typed[i]));
    ASSERT_TRUE(p.page.read_until([&](const web::WireGrid&) { return !p.page.announcements.empty(); }));
    EXPECT_EQ(p.page.announcements.front(), "正解です。");
    ++answers;
    ASSERT_NO_FATAL_FAILURE(wstest::close_box(p.page, "正解です。"));
  }
  EXPECT_EQ(sqltest::rows(record.path(), "SELECT count(*), sum(correct) FROM expansions"),
            (sqltest::Rows{{std::to_string(answers), std::to_string(answers)}}));
}

// A pupil whose page dropped gets the message, and a teacher watching it
// the whole screen again, once the page comes back with its key.
TEST(TeacherSay, APupilWhosePageDroppedGetsItWhenThePageComesBack) {
  TestServer server(wstest::scripted_config(), 2);
  Pupil p;
  ASSERT_TRUE(p.open(server.port(), "A", "あきら"));
  ASSERT_TRUE(p.page.send(web::SessionMessage{}));
  ASSERT_TRUE(p.page.read_until([&](const web::WireGrid&) { return p.page.resume_key.has_value(); }));
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(p.page, 'a'));
  TeacherClient t;
  ASSERT_TRUE(t.open(server.port(), "A", server.teacher_key().hex()));
  ASSERT_TRUE(t.read_until([&] { return t.roster && t.tiles.size() == 1; }));
  const std::uint64_t s = t.tiles.begin()->first;
  p.page.ws().drop();
  ASSERT_TRUE(t.read_until([&] { return t.tiles[s]["connected"] == false; }));
  ASSERT_TRUE(t.send(json{{"type", "watch"}, {"session", s}}));
  ASSERT_TRUE(t.read_until([&] { return t.watching == s; }));
  const std::string text = "先生の話を聞きましょう。";
  ASSERT_TRUE(t.send(json{{"type", "say"}, {"text", text}}));
  ASSERT_TRUE(t.read_until([&] { return t.messages.back()["type"] == "said"; }));
  EXPECT_EQ(t.messages.back()["pupils"], 0) << "counted are the pupils connected now";
  t.settle(100ms);
  EXPECT_EQ(t.frames, 0u) << "a dropped page's drill sends nothing";
  PageClient again;
  ASSERT_TRUE(again.open(server.port(), wstest::pupil_handshake("A")));
  ASSERT_TRUE(again.send(web::SessionMessage{*p.page.resume_key}));
  ASSERT_TRUE(again.read_until([&](const web::WireGrid&) { return !again.teacher_notes.empty(); }));
  again.settle(50ms);
  EXPECT_EQ(again.teacher_notes, std::vector<std::string>{text});
  EXPECT_TRUE(wstest::shows(again, "第１問")) << "the drill it left, as it was";
  ASSERT_TRUE(t.read_until([&] { return t.grid.cells == again.grid.cells; }));
  ASSERT_TRUE(t.read_until([&] { return t.tiles[s]["connected"] == true; }));
}

// The class's task: every teacher of the class and every pupil, one that
// joins later too, is told; each tile counts its pupil's right answers at
// the task's drill and level, as the pupil's page does; a task that names
// no drill or level of the program is not a message.
TEST(TeacherTask, EachTileAndPageCountTheRightAnswersTowardTheClasssTask) {
  TestServer server(wstest::scripted_config(), 2);
  const std::string key = server.teacher_key().hex();
  Pupil a, other;
  ASSERT_TRUE(a.open(server.port(), "A", "あきら"));
  ASSERT_TRUE(other.open(server.port(), "B", "うみ"));
  TeacherClient t, t2;
  ASSERT_TRUE(t.open(server.port(), "A", key));
  ASSERT_TRUE(t.read_until([&] { return t.roster && t.tiles.size() == 1; }));
  EXPECT_EQ((*t.roster)["task"], nullptr);
  EXPECT_EQ((*t.roster)["hints"], false);
  const std::uint64_t sa = t.session_of("あきら");
  EXPECT_EQ(t.tiles[sa]["task_right"], nullptr);
  const json task = json::parse(R"({"drill":"case1","level":1,"right":3})");
  ASSERT_TRUE(t.send(json{{"type", "task"}, {"task", task}}));
  ASSERT_TRUE(t.read_until([&] { return t.messages.back() == json{{"type", "task"}, {"task", task}}; }));
  ASSERT_TRUE(a.page.read_until([&](const web::WireGrid&) { return a.page.task.has_value(); }));
  EXPECT_EQ(a.page.task->task, (web::TaskProgress{"case1", 1, 3, 0}));
  ASSERT_TRUE(t.read_until([&] { return t.tiles[sa]["task_right"] == 0; }));
  ASSERT_TRUE(t2.open(server.port(), "A", key));
  ASSERT_TRUE(t2.read_until([&] { return t2.roster.has_value(); }));
  EXPECT_EQ((*t2.roster)["task"], task) << "a teacher who opens the page later";
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(a.page, 'a'));
  ASSERT_NO_FATAL_FAILURE(wstest::answer_right(a.page, 'a'));
  ASSERT_NO_FATAL_FAILURE(wstest::close_box(a.page, "正解です。"));
  ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(a.page));
  ASSERT_NO_FATAL_FAILURE(wstest::answer_right(a.page, 'a'));
  ASSERT_NO_FATAL_FAILURE(wstest::close_box(a.page, "正解です。"));
  ASSERT_TRUE(t.read_until([&] { return t.tiles[sa]["task_right"] == 2; })) << t.tiles[sa].dump();
  EXPECT_EQ(a.page.task->task, (web::TaskProgress{"case1", 1, 3, 2}));
  // A pupil who joins now is told the task, from nothing done.
  Pupil late;
  ASSERT_TRUE(late.open(server.port(), "A", "いずみ"));
  ASSERT_TRUE(late.page.read_until([&](const web::WireGrid&) { return late.page.task.has_value(); }));
  EXPECT_EQ(late.page.task->task, (web::TaskProgress{"case1", 1, 3, 0}));
  // Class B has no task.
  other.page.settle(100ms);
  EXPECT_FALSE(other.page.task.has_value());
  // Taken away: the tiles and pages say none.
  ASSERT_TRUE(t.send(json{{"type", "task"}, {"task", nullptr}}));
  ASSERT_TRUE(t.read_until([&] { return t.tiles[sa]["task_right"] == nullptr; }));
  ASSERT_TRUE(a.page.read_until([&](const web::WireGrid&) { return !a.page.task->task.has_value(); }));
  // Not a drill, not one of its levels, no right answers: not a message.
  for (const char* bad :
       {R"({"drill":"case9","level":1,"right":3})", R"({"drill":"case3","level":3,"right":3})",
        R"({"drill":"case1","level":1,"right":0})", R"({"drill":"case1","level":1})"}) {
    TeacherClient b;
    ASSERT_TRUE(b.open(server.port(), "A", key));
    ASSERT_TRUE(b.read_until([&] { return b.roster.has_value(); }));
    ASSERT_TRUE(b.send(json{{"type", "task"}, {"task", json::parse(bad)}}));
    EXPECT_TRUE(b.ws().wait_closed(3000ms)) << bad;
    EXPECT_EQ(b.ws().close_code(), web::close_code::kProtocol) << bad;
  }
}

// Hints, turned on for a class: its pupils get one after a second wrong
// answer to a problem, and the tile counts the hints shown; another class
// gets none.
TEST(TeacherHints, TurnedOnForAClassItsPupilsGetThemAndTheTileCountsThem) {
  TestServer server(wstest::scripted_config(), 2);
  Pupil a, b;
  ASSERT_TRUE(a.open(server.port(), "A", "あきら"));
  ASSERT_TRUE(b.open(server.port(), "B", "うみ"));
  TeacherClient t;
  ASSERT_TRUE(t.open(server.port(), "A", server.teacher_key().hex()));
  ASSERT_TRUE(t.read_until([&] { return t.roster && t.tiles.size() == 1; }));
  const std::uint64_t sa = t.tiles.begin()->first;
  EXPECT_EQ(t.tiles[sa]["hints"], 0);
  ASSERT_TRUE(t.send(json{{"type", "hints"}, {"on", true}}));
  ASSERT_TRUE(t.read_until([&] { return t.messages.back() == json{{"type", "hints"}, {"on", true}}; }));
  for (Pupil* p : {&a, &b}) {
    ASSERT_NO_FATAL_FAILURE(wstest::open_drill(p->page, 'a'));
    ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(p->page));
    p->page.announcements.clear();
    ASSERT_TRUE(p->page.send(web::KeyMessage{web::KeyCode::Alt, 'c'}));  // the same answer again
    ASSERT_TRUE(p->page.read_until([&](const web::WireGrid&) { return !p->page.announcements.empty(); }));
    p->page.settle(50ms);
  }
  ASSERT_TRUE(a.page.hint.has_value());
  EXPECT_EQ(*a.page.hint, "空いている欄があります。かっこの中の数を全部入れよう");
  EXPECT_FALSE(b.page.hint.has_value()) << "class B has none";
  ASSERT_TRUE(t.read_until([&] { return t.tiles[sa]["hints"] == 1; })) << t.tiles[sa].dump();
}

// A teacher's page that stops reading while it watches a pupil who keeps
// asking for whole screens: the pupil is served all along, the screens
// waiting for the teacher merge, and the stalled write drops the teacher.
TEST(TeacherFaults, ATeacherThatStopsReadingIsDroppedAndThePupilPlaysOn) {
  web::Limits limits;
  limits.events_per_second = 10000;
  limits.write_stall = std::chrono::seconds(1);
  TestServer server(wstest::scripted_config(limits));
  Pupil p;
  ASSERT_TRUE(p.open(server.port(), "", "花子"));
  TeacherClient t;
  ASSERT_TRUE(t.open(server.port(), "", server.teacher_key().hex(), 4096));
  ASSERT_TRUE(t.read_until([&] { return t.roster && t.tiles.size() == 1; }));
  ASSERT_TRUE(t.send(json{{"type", "watch"}, {"session", t.tiles.begin()->first}}));
  ASSERT_TRUE(t.read_until([&] { return t.frames > 0; }));
  ASSERT_EQ(server.sessions(), 2u);
  // From here the teacher reads nothing.
  auto start = std::chrono::steady_clock::now();
  int redraws = 0;
  while (server.sessions() == 2 && std::chrono::steady_clock::now() - start < 10s) {
    std::size_t before = p.page.messages;
    ASSERT_TRUE(p.page.send(web::KeyMessage{web::KeyCode::Redraw}));
    ASSERT_TRUE(p.page.read_until([&](const web::WireGrid&) { return p.page.messages > before; }, 2000ms))
        << "the pupil waited for the teacher after " << redraws << " whole screens";
    ++redraws;
  }
  EXPECT_EQ(server.sessions(), 1u) << "the teacher was not dropped";
  EXPECT_GT(redraws, 20);
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(p.page, 'a'));
}

}  // namespace

namespace {

// The tile named `name`, or an empty object.
json tile_named(const TeacherClient& t, const std::string& name) {
  std::uint64_t s = t.session_of(name);
  return s ? t.tiles.at(s) : json::object();
}

}  // namespace

// A pupil is its name in its class: a second tab under it is the same tile,
// showing the latest answer and what it got wrong; a pupil's tile stays,
// away, while a dropped page may resume, and goes when the resume time
// ends. The message's count is the pupils connected.
TEST(TeacherTiles, OneTilePerPupilWithItsLastAnswerAwayWhileItMayResume) {
  wstest::ScriptedTime time;
  web::Limits limits;
  limits.resume_timeout = std::chrono::seconds(1);
  TestServer server(wstest::scripted_config(time, limits), 2);
  TeacherClient t;
  ASSERT_TRUE(t.open(server.port(), "A", server.teacher_key().hex()));
  ASSERT_TRUE(t.read_until([&] { return t.roster.has_value(); }));
  auto keyed = [&](Pupil& p, const std::string& code, const std::string& name) {
    ASSERT_TRUE(p.open(server.port(), code, name));
    ASSERT_TRUE(p.page.send(web::SessionMessage{}));
    ASSERT_TRUE(p.page.read_until([&](const web::WireGrid&) { return p.page.resume_key.has_value(); }));
  };
  Pupil first, second, elsewhere, nameless1, nameless2;
  ASSERT_NO_FATAL_FAILURE(keyed(first, "A", "あきら"));
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(first.page, 'a'));
  ASSERT_NO_FATAL_FAILURE(wstest::answer_mistaken(first.page, e2e::Slip::kSignsReversed));
  ASSERT_TRUE(t.read_until([&] { return tile_named(t, "あきら").value("wrong", 0) == 1; }));
  json tile = tile_named(t, "あきら");
  EXPECT_EQ(tile["answer"]["mistake"], "signs-reversed") << tile.dump();
  EXPECT_EQ(tile["answer"]["wrong"], json::array({"x"})) << "reversed signs: the product stays right";
  EXPECT_EQ(tile["answer"]["problem"], tile["problem"]) << "the problem answered is still the one shown";
  EXPECT_EQ(tile["answer"]["answer"].get<std::string>().rfind("（ｘ", 0), 0u) << "as the screen showed it";
  EXPECT_EQ(std::make_pair(tile["recent_right"].get<int>(), tile["recent_answers"].get<int>()),
            std::make_pair(0, 1));
  // 出題: the tile shows the new problem, and still the answer to the last.
  ASSERT_TRUE(first.page.send(web::KeyMessage{web::KeyCode::Alt, 'a'}));
  ASSERT_TRUE(t.read_until([&] { return tile_named(t, "あきら")["problem"] != tile["problem"]; }));
  EXPECT_EQ(tile_named(t, "あきら")["answer"], tile["answer"]);

  // The second tab: named after it joined, it becomes the same pupil.
  ASSERT_NO_FATAL_FAILURE(keyed(second, "A", "あきら"));
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(second.page, 'a'));
  ASSERT_NO_FATAL_FAILURE(wstest::answer_right(second.page, 'a'));
  ASSERT_TRUE(t.read_until([&] { return tile_named(t, "あきら").value("right", 0) == 1; }));
  ASSERT_NO_FATAL_FAILURE(keyed(elsewhere, "B", "あきら"));  // another class's pupil
  ASSERT_NO_FATAL_FAILURE(keyed(nameless1, "A", ""));
  ASSERT_NO_FATAL_FAILURE(keyed(nameless2, "A", ""));
  t.settle(300ms);
  ASSERT_EQ(t.tiles.size(), 3u) << "one for あきら, one for each pupil without a name";
  tile = tile_named(t, "あきら");
  EXPECT_EQ(tile["wrong"], 1);
  EXPECT_EQ(tile["last"], "right");
  EXPECT_EQ(tile["answer"]["mistake"], nullptr);
  EXPECT_EQ(tile["answer"]["wrong"], json::array());
  auto said = [&] {
    t.messages.clear();
    EXPECT_TRUE(t.send(json{{"type", "say"}, {"text", "はい"}}));
    EXPECT_TRUE(t.read_until([&] { return !t.messages.empty() && t.messages.back()["type"] == "said"; }));
    return t.messages.empty() ? json() : t.messages.back()["pupils"];
  };
  EXPECT_EQ(said(), 3);
  // Watching the tile shows the latest tab.
  ASSERT_TRUE(t.send(json{{"type", "watch"}, {"session", t.session_of("あきら")}}));
  ASSERT_TRUE(t.read_until([&] { return t.grid.cells == second.page.grid.cells; }));
  ASSERT_TRUE(t.send(json{{"type", "unwatch"}}));

  // One tab dropped: still connected. Both: away, and no one to say it to.
  const std::uint64_t akira = t.session_of("あきら");
  second.page.ws().drop();
  t.settle(400ms);
  EXPECT_EQ(t.tiles[akira]["connected"], true);
  first.page.ws().drop();
  ASSERT_TRUE(t.read_until([&] { return t.tiles[akira]["connected"] == false; }));
  EXPECT_EQ(said(), 2);
  // The resume time ends: the tile goes.
  ASSERT_TRUE(t.read_until([&] { return !t.tiles.count(akira); }, 5000ms));
  EXPECT_EQ(t.gone, std::vector<std::uint64_t>{akira});
}

// The teacher takes a tile off the view; it comes back when the pupil
// answers. A lesson started: every tile's counts and the summary start
// afresh, and a teacher joining later is told since when.
TEST(TeacherTiles, ARemovedTileComesBackWithAnAnswerAndALessonStartsTheCountsAfresh) {
  wstest::ScriptedTime time;
  TestServer server(wstest::scripted_config(time));
  TeacherClient t;
  ASSERT_TRUE(t.open(server.port(), "A", server.teacher_key().hex()));
  ASSERT_TRUE(t.read_until([&] { return t.roster.has_value(); }));
  EXPECT_EQ((*t.roster)["lesson_ms"], nullptr);
  Pupil p;
  ASSERT_TRUE(p.open(server.port(), "A", "いずみ"));
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(p.page, 'a'));
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(p.page));
  ASSERT_TRUE(t.read_until([&] { return t.tiles.size() == 1 && t.tiles.begin()->second["help"] == true; }));
  const std::uint64_t s = t.tiles.begin()->first;

  ASSERT_TRUE(t.send(json{{"type", "remove"}, {"session", s}}));
  ASSERT_TRUE(t.read_until([&] { return t.tiles.empty(); }));
  EXPECT_EQ(t.gone, std::vector<std::uint64_t>{s});
  ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(p.page));
  ASSERT_TRUE(t.read_until([&] { return t.tiles.count(s) && t.tiles[s]["wrong"] == 4; }));

  time.advance(5000);
  ASSERT_TRUE(t.send(json{{"type", "lesson"}}));
  ASSERT_TRUE(t.read_until([&] {
    return t.tiles[s]["wrong"] == 0 && t.summary["by_drill"].empty() && t.tiles[s]["help"] == false;
  }));
  json lesson;
  for (const json& m : t.messages)
    if (m["type"] == "lesson") lesson = m;
  EXPECT_EQ(lesson["lesson_ms"], time.now());
  EXPECT_EQ(t.tiles[s]["last"], nullptr);
  EXPECT_EQ(t.tiles[s]["recent_answers"], 0);
  EXPECT_NE(t.tiles[s]["problem"], "") << "the problem before the pupil stays";
  ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(p.page));
  ASSERT_TRUE(t.read_until([&] { return t.tiles[s]["wrong"] == 1; }));
  ASSERT_TRUE(t.read_until([&] { return t.summary["by_drill"].size() == 1; }));
  EXPECT_EQ(t.summary["by_drill"][0]["answers"], 1);
  TeacherClient later;
  ASSERT_TRUE(later.open(server.port(), "A", server.teacher_key().hex()));
  ASSERT_TRUE(later.read_until([&] { return later.roster.has_value(); }));
  EXPECT_EQ((*later.roster)["lesson_ms"], time.now());
  EXPECT_EQ(later.tiles[s]["wrong"], 1);
}

// Names given and changed after the tabs joined: a tab taking a name in
// the class joins that pupil's tile (its answers with it); a tab leaving a
// pupil's name for another becomes that pupil, and the tabs left keep the
// first pupil's tile and counts.
TEST(TeacherTiles, ATabThatTakesOrChangesItsNameMovesToThatPupilsTile) {
  TestServer server(wstest::scripted_config(), 2);
  TeacherClient t;
  ASSERT_TRUE(t.open(server.port(), "A", server.teacher_key().hex()));
  ASSERT_TRUE(t.read_until([&] { return t.roster.has_value(); }));
  Pupil first, second;
  ASSERT_TRUE(first.open(server.port(), "A", "あきら"));
  ASSERT_TRUE(second.open(server.port(), "A", ""));
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(second.page, 'a'));
  ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(second.page));
  ASSERT_TRUE(t.read_until([&] { return t.tiles.size() == 2u && tile_named(t, "").value("wrong", 0) == 1; }));
  const std::uint64_t akira = t.session_of("あきら");
  ASSERT_TRUE(second.page.send(web::NameMessage{"あきら"}));
  // The answer of the tab without a name comes with it.
  ASSERT_TRUE(t.read_until([&] {
    return t.tiles.size() == 1u && t.tiles.count(akira) && t.tiles[akira]["wrong"] == 1;
  })) << t.tiles.size();
  // The first tab, which opened the tile, takes another name: it is another pupil.
  ASSERT_TRUE(first.page.send(web::NameMessage{"ひろ"}));
  ASSERT_TRUE(t.read_until([&] { return t.session_of("ひろ") && t.session_of("あきら"); }));
  t.settle(300ms);
  EXPECT_EQ(t.tiles.size(), 2u);
  EXPECT_EQ(t.tiles[t.session_of("あきら")]["wrong"], 1);
  EXPECT_EQ(t.tiles[t.session_of("ひろ")]["wrong"], 0);
  // Each tile shows its own tab.
  ASSERT_TRUE(t.send(json{{"type", "watch"}, {"session", t.session_of("あきら")}}));
  ASSERT_TRUE(t.read_until([&] { return t.frames > 0 && t.grid.cells == second.page.grid.cells; }));
}
