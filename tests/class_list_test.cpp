// The class list over the real server's sockets: what a teacher changes
// reaches every teacher of the class (and no other class's), changes the
// list does not take are refused with the reason, the cards carry each
// pupil's own address; a pupil's join code makes the session that pupil on
// the teacher's page, and a class kept to its list lets no one else in.
#include "teacher/class_list.h"

#include <gtest/gtest.h>

#include <string>

#include "teacher/join_code.h"
#include "tests/support/commands.h"
#include "tests/support/page_play.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/teacher_client.h"
#include "tests/support/test_server.h"
#include "tests/support/ws_client.h"

namespace {

using namespace std::chrono_literals;
using wstest::json;
using wstest::PageClient;
using wstest::TeacherClient;
using wstest::TestServer;

// `solnika --serve --records FILE` in a pseudo-terminal: its port once it
// says it serves, 0 when it does not.
int start_binary(ptytest::PtyTerminal& term, const std::string& record, const std::string& key_file) {
  term.start({SOLNIKA_BINARY, "--serve", "127.0.0.1:0", "--mute", "--records", record, "--teacher-key-file",
              key_file});
  if (!term.wait_for_text("SIGTERM stops it", 5000ms)) return 0;
  return wstest::printed_port(term.screen_text());
}

// The last class list a teacher was sent.
json last_list(const TeacherClient& t) {
  for (auto it = t.messages.rbegin(); it != t.messages.rend(); ++it)
    if ((*it)["type"] == "class_list") return *it;
  return json();
}
std::size_t count_of(const TeacherClient& t, const std::string& type) {
  std::size_t n = 0;
  for (const json& m : t.messages) n += m["type"] == type;
  return n;
}

TEST(ClassListProtocol, ChangesReachEveryTeacherOfTheClassAndRefusalsSayWhy) {
  TestServer server;
  const std::string key = server.teacher_key().hex();
  TeacherClient one, two, other;
  ASSERT_TRUE(one.open(server.port(), "A", key));
  ASSERT_TRUE(two.open(server.port(), "A", key));
  ASSERT_TRUE(other.open(server.port(), "B", key));
  for (TeacherClient* t : {&one, &two, &other}) {
    ASSERT_TRUE(t->read_until([&] { return !last_list(*t).is_null(); }));
    EXPECT_EQ(last_list(*t), json::parse(R"({"type":"class_list","list_only":false,"pupils":[]})"));
  }

  ASSERT_TRUE(one.send({{"type", "list_put"},
                        {"pupils", {{{"number", 2}, {"name", "佐藤"}}, {{"number", 1}, {"name", "山田"}}}}}));
  for (TeacherClient* t : {&one, &two})
    ASSERT_TRUE(t->read_until([&] { return last_list(*t)["pupils"].size() == 2; }));
  json pupils = last_list(two)["pupils"];
  EXPECT_EQ(pupils[0]["number"], 1);
  EXPECT_EQ(pupils[0]["name"], "山田");
  const std::string code = pupils[0]["code"];
  EXPECT_EQ(web::typed_join_code(code).size(), web::kJoinCodeLength) << code;
  EXPECT_EQ(code[4], '-');

  // Refused, each with its reason, and the list as it was.
  for (const json& bad : {json{{"type", "list_put"}, {"pupils", {{{"number", 0}, {"name", "x"}}}}},
                          json{{"type", "list_put"}, {"pupils", {{{"number", 3}, {"name", " "}}}}},
                          json{{"type", "list_renew"}, {"pupil", 999}},
                          json{{"type", "cards"}, {"address", "javascript:alert(1)/"}},
                          json{{"type", "cards"}, {"address", "http://x/c/A/#join=y/"}}}) {
    SCOPED_TRACE(bad.dump());
    std::size_t before = count_of(one, "list_refused");
    ASSERT_TRUE(one.send(bad));
    ASSERT_TRUE(one.read_until([&] { return count_of(one, "list_refused") == before + 1; }));
    EXPECT_EQ(one.messages.back(), json::parse(R"({"type":"list_refused","why":"refused"})"));
  }
  EXPECT_EQ(last_list(one)["pupils"], pupils);

  // A renewed code, told to both; the other class hears nothing of it.
  ASSERT_TRUE(one.send({{"type", "list_renew"}, {"pupil", pupils[0]["pupil"]}}));
  for (TeacherClient* t : {&one, &two})
    ASSERT_TRUE(t->read_until([&] { return last_list(*t)["pupils"][0]["code"] != code; }));
  ASSERT_TRUE(two.send({{"type", "list_only"}, {"on", true}}));
  ASSERT_TRUE(one.read_until([&] { return last_list(one)["list_only"] == true; }));
  other.settle(100ms);
  EXPECT_EQ(count_of(other, "class_list"), 1u);

  // The cards: each pupil's own address, and its QR code.
  ASSERT_TRUE(one.send({{"type", "cards"}, {"address", "http://192.0.2.1:8080/c/A/"}}));
  ASSERT_TRUE(one.read_until([&] { return one.messages.back()["type"] == "cards"; }));
  json cards = one.messages.back()["cards"];
  ASSERT_EQ(cards.size(), 2u);
  pupils = last_list(one)["pupils"];
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(cards[i]["pupil"], pupils[i]["pupil"]);
    EXPECT_EQ(cards[i]["address"], "http://192.0.2.1:8080/c/A/#join=" + pupils[i]["code"].get<std::string>());
    ASSERT_GE(cards[i]["qr"].size(), 21u);                                    // version 1 and up
    EXPECT_EQ(cards[i]["qr"][0].get<std::string>().substr(0, 7), "1111111");  // a finder pattern
    EXPECT_EQ(cards[i]["qr"][0].get<std::string>().size(), cards[i]["qr"].size());
  }

  // Not a message of the protocol: closed as any other.
  ASSERT_TRUE(one.send({{"type", "list_put"}, {"pupils", "山田"}}));
  EXPECT_FALSE(one.read_until([] { return false; }, 2000ms));
  EXPECT_EQ(one.ws().close_code(), 1002);
}

TEST(ClassListProtocol, AJoinCodeMakesTheSessionThatPupilAndAListOnlyClassKeepsOthersOut) {
  auto lists = std::make_shared<web::ClassLists>();
  ASSERT_EQ(lists->put("A", {{12, "山田 太郎"}}), web::ClassLists::Done::kDone);
  const web::ListedPupil taro = lists->pupils("A")[0];
  web::ServerConfig config = wstest::scripted_config();
  config.class_lists = lists;
  TestServer server(config);
  TeacherClient teacher;
  ASSERT_TRUE(teacher.open(server.port(), "A", server.teacher_key().hex()));

  PageClient card, guest;
  ASSERT_TRUE(card.open(server.port(), wstest::pupil_handshake("A")));
  ASSERT_TRUE(card.send(web::JoinMessage{"wxyz-wxyz"}));
  ASSERT_TRUE(card.read_until([&](const web::WireGrid&) { return card.pupil.has_value(); }));
  EXPECT_EQ(card.pupil->state, web::PupilState::NoSuchCode);
  // Another class's page does not know the code.
  PageClient elsewhere;
  ASSERT_TRUE(elsewhere.open(server.port(), wstest::pupil_handshake("B")));
  ASSERT_TRUE(elsewhere.send(web::JoinMessage{taro.code}));
  ASSERT_TRUE(elsewhere.read_until([&](const web::WireGrid&) { return elsewhere.pupil.has_value(); }));
  EXPECT_EQ(elsewhere.pupil->state, web::PupilState::NoSuchCode);

  ASSERT_TRUE(card.send(web::JoinMessage{"  " + web::shown_join_code(taro.code) + " "}));
  ASSERT_TRUE(
      card.read_until([&](const web::WireGrid&) { return card.pupil->state == web::PupilState::Listed; }));
  EXPECT_EQ(card.pupil->number, 12);
  EXPECT_EQ(card.pupil->name, "山田 太郎");
  // The tile is the list's pupil; a name the page sends after changes nothing.
  ASSERT_TRUE(card.send(web::NameMessage{"にせもの"}));
  ASSERT_TRUE(teacher.read_until([&] {
    for (const auto& [s, t] : teacher.tiles)
      if (t["pupil"] == taro.id) return t["number"] == 12 && t["name"] == "山田 太郎";
    return false;
  }));
  teacher.settle(300ms);
  for (const auto& [s, t] : teacher.tiles) EXPECT_NE(t["name"], "にせもの");
  // Someone who only types the same name is not that pupil: a tile of its own.
  PageClient namesake;
  ASSERT_TRUE(namesake.open(server.port(), wstest::pupil_handshake("A")));
  ASSERT_TRUE(namesake.send(web::NameMessage{"山田 太郎"}));
  ASSERT_TRUE(teacher.read_until([&] {
    int listed = 0, named = 0;
    for (const auto& [s, t] : teacher.tiles)
      if (t["name"] == "山田 太郎") (t["pupil"].is_null() ? named : listed)++;
    return listed == 1 && named == 1;
  })) << json(teacher.tiles).dump();

  // Kept to its list: a page without a code is told so, and its keys go nowhere.
  ASSERT_EQ(lists->set_list_only("A", true), web::ClassLists::Done::kDone);
  ASSERT_TRUE(guest.open(server.port(), wstest::pupil_handshake("A")));
  ASSERT_TRUE(guest.send(web::NameMessage{"見学"}));
  ASSERT_TRUE(guest.read_until([&](const web::WireGrid&) { return guest.pupil.has_value(); }));
  EXPECT_EQ(guest.pupil->state, web::PupilState::ListOnly);
  ASSERT_TRUE(guest.send(web::KeyMessage{web::KeyCode::Alt, 'a'}));
  guest.settle(300ms);
  EXPECT_FALSE(wstest::shows(guest, "第１問"));
  EXPECT_EQ(guest.pupil_messages, 1u);  // told once, for its name; its key only dropped
  // The pupil of the list plays on.
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(card, 'a'));
}

// The program itself, with --records: the list and its codes last from one
// start to the next (a week's lessons), a pupil joining by card after the
// restart is the same pupil of the record, --report counts them as one, and
// no code ever reaches the terminal.
TEST(ClassListBinary, TheListLastsFromOneStartToTheNextAndTheRecordFollowsThePupil) {
  cmdtest::ScratchDir dir;
  const std::string record = dir.path() + "/record.db", key_file = dir.path() + "/teacher.key";
  std::string code, output;
  std::optional<web::ResumeKey> kept;  // the first lesson's page's
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first lesson" : "after a restart");
    ptytest::PtyTerminal term;
    const int port = start_binary(term, record, key_file);
    ASSERT_GT(port, 0) << term.screen_text();
    const std::string key = cmdtest::read_file(key_file).substr(0, 32);
    TeacherClient teacher;
    ASSERT_TRUE(teacher.open(port, "1-A", key));
    ASSERT_TRUE(teacher.read_until([&] { return !last_list(teacher).is_null(); }));
    if (start == 0) {
      ASSERT_TRUE(teacher.send({{"type", "list_put"}, {"pupils", {{{"number", 1}, {"name", "山田 太郎"}}}}}));
      ASSERT_TRUE(teacher.send({{"type", "list_only"}, {"on", true}}));
      ASSERT_TRUE(teacher.read_until([&] { return last_list(teacher)["list_only"] == true; }));
      code = last_list(teacher)["pupils"][0]["code"];
    }
    // As it was left: the same pupil, the same code, the class still kept to its list.
    json list = last_list(teacher);
    ASSERT_EQ(list["pupils"].size(), 1u) << list.dump();
    EXPECT_EQ(list["pupils"][0]["code"], code);
    EXPECT_EQ(list["list_only"], true);

    if (kept) {
      // The drill the first lesson's page left, kept in the record: taken
      // up again by the next start, it is still the pupil of the list.
      ASSERT_TRUE(teacher.read_until([&] {
        for (const auto& [s, t] : teacher.tiles)
          if (t["pupil"].is_number() && t["name"] == "山田 太郎" && t["number"] == 1) return true;
        return false;
      })) << json(teacher.tiles).dump();
    }
    PageClient pupil;  // a device of its own each time
    ASSERT_TRUE(pupil.open(port, wstest::pupil_handshake("1-A")));
    if (!kept) {
      ASSERT_TRUE(pupil.send(web::SessionMessage{}));  // as the page asks for a resume key
      ASSERT_TRUE(pupil.read_until([&](const web::WireGrid&) { return pupil.resume_key.has_value(); }));
      kept = pupil.resume_key;
    }
    ASSERT_TRUE(pupil.send(web::JoinMessage{code}));
    ASSERT_TRUE(pupil.read_until([&](const web::WireGrid&) { return pupil.pupil.has_value(); }));
    ASSERT_EQ(pupil.pupil->state, web::PupilState::Listed);
    EXPECT_EQ(pupil.pupil->name, "山田 太郎");
    ASSERT_NO_FATAL_FAILURE(wstest::open_drill(pupil, 'a'));
    ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(pupil));
    term.send_signal(SIGTERM);
    EXPECT_TRUE(pupil.wait_closed(5000ms));
    teacher.read_until([] { return false; }, 2000ms);
    ASSERT_TRUE(term.wait_exit(5000ms));
    term.pump(100ms);
    output += term.screen_text();
  }
  EXPECT_EQ(output.find(code), std::string::npos) << "a join code on the terminal";
  EXPECT_EQ(output.find(code.substr(0, 4) + code.substr(5)), std::string::npos)
      << "a join code on the terminal";
  cmdtest::Result report = cmdtest::run({SOLNIKA_BINARY, "--report", record});
  ASSERT_EQ(report.status, 0) << report.err;
  // One pupil, numbered and named by the list: two sessions, two answers.
  EXPECT_NE(report.out.find("1-A            1  山田 太郎     2     2     0       2  "), std::string::npos)
      << report.out;
}

}  // namespace
