// The practice page's module (WebAssembly, run by node as the page runs it,
// through practice_link.js) against the classroom server's session: the
// start menu and every golden scene, played as a page plays them, give the
// same messages in the same order, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "app/scenes.h"
#include "runtime/placement.h"
#include "session/protocol.h"
#include "session/web_session.h"
#include "tests/support/commands.h"

namespace {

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
class NativePlay : public web::Outbox {
 public:
  explicit NativePlay(std::int64_t clock_ms)
      : clock_ms_(clock_ms),
        session_(*this,
                 web::SessionDeps{std::make_unique<rt::SeededRandom>(), std::make_unique<UtcClock>(clock_ms)},
                 false) {
    session_.start();
    step();
  }
  void send(std::string message) override { current_.push_back(hex(message)); }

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
  // Whole, so that a difference shows the step it is in.
  EXPECT_EQ(module, native.printed());
  EXPECT_NE(native.printed().find("\nclosed\n"), std::string::npos) << "the play ends with 終了";
}

INSTANTIATE_TEST_SUITE_P(GoldenScenes, PracticeModule, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& i) { return i.param.name; });

}  // namespace
