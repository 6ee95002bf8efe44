// The practice page's module (WebAssembly, run by node as the page runs it,
// through practice_link.js) against the classroom server's session: the
// start menu and every golden scene, played as a page plays them, give the
// same messages in the same order, byte for byte; and each 展開 the module
// hands the page to keep is the one the server's session tells its record,
// each with an id of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/scenes.h"
#include "runtime/placement.h"
#include "session/protocol.h"
#include "session/pupil_events.h"
#include "session/web_session.h"
#include "tests/support/commands.h"

namespace {

using nlohmann::json;

// 2026-01-01 00:00:00 UTC: the scenes' seconds are added to it.
constexpr std::int64_t kMidnight = 1767225600000;

// The module's clock reads the same milliseconds and writes them in local
// time, which node is given as UTC.
class UtcClock : public rt::Clock {
 public:
  explicit UtcClock(std::int64_t ms) : ms_(ms) {}
  std::string time_text() override {
    std::time_t t = static_cast<std::time_t>(ms_ / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
  }
  std::int64_t unix_ms() override { return ms_; }

 private:
  std::int64_t ms_;
};

std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// One play through the server's session: the page's messages (the script
// for node) and, step by step, what the session sent back.
class NativePlay : public web::Outbox, web::PupilEvents {
 public:
  explicit NativePlay(std::int64_t clock_ms)
      : clock_ms_(clock_ms),
        session_(*this,
                 web::SessionDeps{std::make_unique<rt::SeededRandom>(), std::make_unique<UtcClock>(clock_ms)},
                 false) {
    session_.listen(this, web::Pupil{});
    session_.start();
    step();
  }
  void send(std::string message) override { current_.push_back(hex(message)); }
  void judged(const web::Pupil&, const web::Judged& what) override { judged_.push_back(what); }
  const std::vector<web::Judged>& judged() const { return judged_; }

  void page(const web::ClientMessage& m) {
    script_ += hex(web::encode_client(m)) + "\n";
    session_.receive(m);
    if (session_.ended()) current_.push_back("closed");
    step();
  }
  void alt(char letter) { page(web::KeyMessage{web::KeyCode::Alt, letter}); }
  void key(web::KeyCode code) { page(web::KeyMessage{code, 0}); }
  void click(const std::string& control) {
    rt::Form& f = *session_.runtime().active();
    auto open = control.find('(');
    rt::Control& c = open == std::string::npos
                         ? f(control)
                         : f(control.substr(0, open), std::stoi(control.substr(open + 1)));
    rt::CellPos at = rt::centre_of(f.spec(), c);
    page(web::ClickMessage{at.row, at.col});
  }
  const std::string& caption(const std::string& control) {
    return session_.runtime().active()->operator()(control).caption;
  }

  std::string script() const { return std::to_string(clock_ms_) + "\n" + script_; }
  std::string printed() const { return printed_; }

 private:
  void step() {
    printed_ += "step " + std::to_string(steps_++) + "\n";
    for (const std::string& m : current_) printed_ += m + "\n";
    current_.clear();
  }
  std::int64_t clock_ms_;
  std::vector<std::string> current_;
  std::vector<web::Judged> judged_;
  std::string script_, printed_;
  int steps_ = 0;
  web::WebSession session_;
};

// A scene as a pupil's page plays it: sound unlocked, the drill opened from
// the menu, the level and form buttons, each box clicked, typed into and
// ended with Enter, the signs set, 展開; then Enter (the message box, or
// 出題) and 終了.
void play(NativePlay& p, const app::Scene& s) {
  p.page(web::AudioReadyMessage{});
  p.alt(static_cast<char>(s.menu_key));
  for (char32_t k : s.keys) p.alt(static_cast<char>(k));
  for (const app::Typed& t : s.boxes) {
    p.click(t.box);
    if (!t.text.empty()) p.page(web::TextMessage{rt::utf8_decode(t.text)});
    p.key(web::KeyCode::Enter);
  }
  for (const char* button : s.minus_signs)
    if (p.caption(button) == "＋") p.click(button);
  p.alt('c');
  p.key(web::KeyCode::Enter);
  p.alt('x');
}

std::string played_in_module(const cmdtest::ScratchDir& dir, const std::string& script) {
  std::string file = dir.path() + "/script";
  std::ofstream(file) << script;
  std::vector<std::string> argv = {"node",
                                   "--no-experimental-fetch",
                                   SOLNIKA_SOURCE_DIR "/tests/practice/play.js",
                                   SOLNIKA_BUILD_DIR "/practice/practice.js",
                                   SOLNIKA_BUILD_DIR "/web/practice_link.js",
                                   file};
  cmdtest::Result r = cmdtest::run(argv, {{"TZ", "UTC"}});
  EXPECT_EQ(r.status, 0) << cmdtest::describe(argv, r);
  return r.out;
}

struct Case {
  std::string name;
  const app::Scene* scene;  // null: the start menu, a Ctrl+L, a resize and 終了
};

std::vector<Case> cases() {
  std::vector<Case> all{{"start_menu", nullptr}};
  for (const app::Scene& s : app::drill_scenes()) all.push_back({s.name, &s});
  return all;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PracticeModule : public testing::TestWithParam<Case> {};

TEST_P(PracticeModule, SendsTheServersSessionsMessagesByteForByte) {
  const Case& c = GetParam();
  NativePlay native(kMidnight + 1000 * (c.scene ? c.scene->seconds : 56));
  if (c.scene) {
    play(native, *c.scene);
  } else {
    native.key(web::KeyCode::Redraw);
    native.page(web::ResizeMessage{1024, 640});
    native.key(web::KeyCode::Tab);
    native.alt('x');
  }
  cmdtest::ScratchDir dir;
  std::string module = played_in_module(dir, native.script());
  std::string messages;
  std::vector<json> answers;
  std::istringstream lines(module);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("answer ", 0) == 0)
      answers.push_back(json::parse(line.substr(7)));
    else
      messages += line + "\n";
  }
  // Whole, so that a difference shows the step it is in.
  EXPECT_EQ(messages, native.printed());
  EXPECT_NE(native.printed().find("\nclosed\n"), std::string::npos) << "the play ends with 終了";

  ASSERT_EQ(answers.size(), native.judged().size());
  EXPECT_EQ(answers.size(), c.scene ? 1u : 0u);
  std::set<std::string> ids;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const json& a = answers[i];
    const web::Judged& j = native.judged()[i];
    EXPECT_EQ(a["unix_ms"], j.unix_ms);
    EXPECT_EQ(a["drill"], j.drill);
    EXPECT_EQ(a["level"], j.level);
    EXPECT_EQ(a["question"], j.question);
    EXPECT_EQ(a["pa"], j.pa);
    EXPECT_EQ(a["pb"], j.pb);
    EXPECT_EQ(a["pc"], j.pc);
    EXPECT_EQ(a["answer"], j.answer);
    EXPECT_EQ(a["right"], j.verdict.right);
    EXPECT_EQ(a["right"], c.scene->right);
    EXPECT_EQ(a["wrong_form"], c.scene->message && std::string(c.scene->message) == "型が違います");
    EXPECT_EQ(a["wrong"], json(std::vector<bool>(j.wrong.begin(), j.wrong.end())));
    EXPECT_EQ(a["mistake"], j.mistake);
    EXPECT_EQ(j.mistake.empty(), c.scene->right);
    std::string id = a["id"];
    EXPECT_TRUE(id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), answers.size());
}

INSTANTIATE_TEST_SUITE_P(GoldenScenes, PracticeModule, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& i) { return i.param.name; });

}  // namespace

namespace {

std::string unhex(const std::string& h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

// What a server would close the socket for ends the tab's session: the end
// message with its reason, then nothing more, whatever comes after; a
// request for a resume key is not answered at all.
TEST(PracticeModule, AMessageOutsideTheProtocolEndsTheSessionAndNothingFollows) {
  struct Case {
    std::string name, bad;
  };
  const std::vector<Case> cases = {
      {"unknown key", std::string("\x01\x63\x00", 3)},
      {"cell off the screen", std::string("\x03\x19\x00", 3)},
      {"unknown type", std::string("\x7f", 1)},
  };
  for (const Case& c : cases) {
    cmdtest::ScratchDir dir;
    std::string script = std::to_string(kMidnight) + "\n" + hex(web::encode_client(web::SessionMessage{})) +
                         "\n" + hex(c.bad) + "\n" +
                         hex(web::encode_client(web::KeyMessage{web::KeyCode::Alt, 'a'})) + "\n";
    std::istringstream out(played_in_module(dir, script));
    std::vector<std::vector<std::string>> steps;
    for (std::string line; std::getline(out, line);) {
      if (line.rfind("step ", 0) == 0)
        steps.emplace_back();
      else if (!steps.empty())
        steps.back().push_back(line);
    }
    ASSERT_EQ(steps.size(), 4u) << c.name;
    EXPECT_EQ(steps[1], std::vector<std::string>{}) << c.name << ": the session message is not answered";
    ASSERT_EQ(steps[2].size(), 2u) << c.name;
    web::ServerMessage end = web::decode_server(unhex(steps[2][0]));
    ASSERT_TRUE(std::holds_alternative<web::EndMessage>(end)) << c.name << ": " << steps[2][0].substr(0, 40);
    EXPECT_EQ(std::get<web::EndMessage>(end).reason, web::EndReason::Refused) << c.name;
    EXPECT_EQ(steps[2][1], "closed") << c.name;
    EXPECT_EQ(steps[3], std::vector<std::string>{}) << c.name;
  }
}

}  // namespace
