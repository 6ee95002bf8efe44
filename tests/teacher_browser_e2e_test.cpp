// The teacher's page in a real browser beside pupils' pages of two classes:
// a pupil's 展開 reaches the tile within a second and the counts are the
// answers given; a clicked tile shows the pupil's screen cell for cell; a
// wrong key gets its message and nothing else; the name prompt; names with
// markup shown as text; a message to the class beside the pupil's screen,
// the class's task, hints. Screenshots of thirty pupils' tiles are kept in test-artifacts/.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "record/record_csv.h"
#include "record/record_store.h"
#include "runtime/clock_random.h"
#include "runtime/input.h"
#include "runtime/text.h"
#include "tests/support/chromium.h"
#include "tests/support/commands.h"
#include "tests/support/drill_answers.h"
#include "tests/support/page_play.h"
#include "tests/support/pupil_page.h"
#include "tests/support/sqlite_rows.h"
#include "tests/support/teacher_client.h"
#include "tests/support/test_server.h"
#include "texts/texts.h"

namespace {

using namespace std::chrono_literals;
using cdp::json;

std::string address(int port, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

using pupil_page::becomes;

// The tiles of the teacher's page as it shows them, in order.
constexpr const char* kTiles =
    "Array.from(document.querySelectorAll('#tiles .tile'), t => ({session: Number(t.dataset.session), "
    "name: t.querySelector('.name').textContent, drill: t.querySelector('.drill').textContent, "
    "question: t.querySelector('.question').textContent, right: t.querySelector('.right').textContent, "
    "wrong: t.querySelector('.wrong').textContent, last: t.querySelector('.last').textContent, "
    "help: t.dataset.help === 'true', helpShown: !t.querySelector('.help').hidden, "
    "markup: t.querySelector('.name').children.length}))";

// A screen's cells as [text, class names], row by row, under `rows`.
std::string read_cells(const std::string& rows) {
  return "Array.from(document.querySelectorAll('" + rows +
         "'), r => Array.from(r.children, s => [s.textContent, s.className]))";
}

// The tile of the pupil named `name` on the teacher's page, or null.
std::string tile_named(const std::string& name) {
  return "((" + std::string(kTiles) + ").find(t => t.name === " + json(name).dump() + ") || null)";
}

// A pupil's tab of class `code`: its name prompt answered, keys as a pupil types them.
class PupilTab {
 public:
  PupilTab(cdp::Chromium& browser, int port, const std::string& code)
      : tab_(browser, address(port, code.empty() ? "/" : "/c/" + code + "/")) {}
  cdp::Tab& tab() { return tab_; }

  // Waits for the prompt; types `name` into it and presses Enter.
  testing::AssertionResult give_name(const std::string& name) {
    testing::AssertionResult asked =
        becomes(tab_,
                "document.readyState === 'complete' && !document.getElementById('ask').hidden && "
                "document.activeElement === document.getElementById('name-field')",
                true, 10000ms);
    if (!asked) return asked;
    tab_.front();
    tab_.insert_text(name);
    tab_.key("Enter", "Enter", 13);
    return becomes(tab_, "document.getElementById('ask').hidden", true);
  }
  void alt(char letter) {
    char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    tab_.key(std::string(1, letter), std::string(1, up).insert(0, "Key"), up, 1);
  }
  // The drill's own screen rows as text, the blank after ² as the run time
  // reads it (the page draws ² over two cells).
  std::string row(int r) {
    json text =
        tab_.eval("document.querySelectorAll('#screen > .row')[" + std::to_string(r) + "].textContent");
    std::string s = text.is_string() ? text.get<std::string>() : "";
    for (std::size_t at = s.find("²"); at != std::string::npos; at = s.find("²", at + 3))
      s.insert(at + 2, " ");
    return s;
  }
  testing::AssertionResult shows(const std::string& text, std::chrono::milliseconds timeout = 5000ms) {
    return becomes(tab_, "document.getElementById('screen').textContent.includes(" + json(text).dump() + ")",
                   true, timeout);
  }
  // The (x＋a)(x＋b) drill from the menu.
  testing::AssertionResult open_case1() {
    tab_.front();
    alt('a');
    return shows(std::string(texts::kQuestionBefore) + "１" + texts::kQuestionAfter);
  }
  // 出題 and 展開 with the boxes empty: (x)(x), never the problem.
  void expand_wrong() {
    tab_.front();
    alt('a');
    alt('c');
  }
  // 出題 until a problem the helper answers: its right answer's keys, ending with 展開.
  std::optional<std::vector<rt::InputEvent>> right_answer() {
    tab_.front();
    std::optional<std::string> keys;
    for (int n = 0; n < 100 && !(keys = e2e::right_answer_keys('a', row(2))); ++n) {
      alt('a');
      std::this_thread::sleep_for(50ms);
    }
    if (!keys) return std::nullopt;
    return e2e::events_of(*keys);
  }
  // One key as the pupil presses it.
  void press(const rt::InputEvent& e) {
    if (e.key == rt::Key::Tab)
      tab_.key("Tab", "Tab", 9);
    else if (e.key == rt::Key::BackTab)
      tab_.key("Tab", "Tab", 9, 8);
    else if (e.key == rt::Key::Enter)
      tab_.key("Enter", "Enter", 13);
    else if (e.key == rt::Key::Alt)
      alt(static_cast<char>(e.ch));
    else if (e.key == rt::Key::Char) {
      std::string ch = rt::utf8_encode(e.ch);
      std::string code = e.ch == U' ' ? "Space" : e.ch == U'-' ? "Minus" : "Digit" + ch;
      tab_.key(ch, code, e.ch == U'-' ? 189 : static_cast<int>(e.ch), 0, ch);
    }
  }
  // The right answer by keys; the message box it opens is left open.
  testing::AssertionResult expand_right() {
    std::optional<std::vector<rt::InputEvent>> keys = right_answer();
    if (!keys) return testing::AssertionFailure() << "no problem to answer: " << row(2);
    for (const rt::InputEvent& e : *keys) press(e);
    return shows(texts::kRightAnswer);
  }
  void enter() {
    tab_.front();
    tab_.key("Enter", "Enter", 13);
  }

 private:
  cdp::Tab tab_;
};

class TeacherBrowser : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(browser_.start(1366, 768)) << browser_.error(); }
  std::string teacher_address(const std::string& code) {
    return address(server_.port(),
                   (code.empty() ? "" : "/c/" + code) + "/teacher#" + server_.teacher_key().hex());
  }
  // The teacher's page of class `code`, with its roster shown.
  testing::AssertionResult open_teacher(cdp::Tab& tab) {
    return becomes(tab, "!!document.getElementById('view') && !document.getElementById('view').hidden", true,
                   10000ms);
  }
  void save_screenshot(cdp::Tab& tab, const std::string& name) {
    std::string png = tab.screenshot();
    ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    std::filesystem::path dir = std::filesystem::path(SOLNIKA_BUILD_DIR) / "test-artifacts";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << png;
  }

  wstest::ScriptedTime time_;
  wstest::TestServer server_{wstest::scripted_config(time_)};
  cdp::Chromium browser_;
};

TEST_F(TeacherBrowser, APupilsAnswersReachTheTileWithinASecondAndTheCountsAreTheAnswersGiven) {
  cdp::Tab teacher(browser_, teacher_address("A"));
  ASSERT_TRUE(open_teacher(teacher));
  // The key left the address bar at once.
  EXPECT_EQ(teacher.eval("location.hash"), "");
  PupilTab sakura(browser_, server_.port(), "A");
  ASSERT_TRUE(sakura.give_name("さくら"));
  PupilTab other(browser_, server_.port(), "B");  // another class: not on this teacher's page
  ASSERT_TRUE(other.give_name("ひろし"));
  ASSERT_TRUE(becomes(teacher, "(" + std::string(kTiles) + ").map(t => t.name)", json::array({"さくら"})));
  ASSERT_TRUE(becomes(teacher, tile_named("さくら") + ".drill", "まだ展開していません"));

  ASSERT_TRUE(sakura.open_case1());
  ASSERT_TRUE(other.open_case1());
  other.expand_wrong();
  int right = 0, wrong = 0;
  // Each 展開 on the tile within a second: wrong, wrong, right, wrong.
  for (bool is_right : {false, false, true, false}) {
    SCOPED_TRACE(std::to_string(right + wrong + 1) + (is_right ? " right" : " wrong"));
    auto sent = std::chrono::steady_clock::now();
    if (is_right) {
      ASSERT_TRUE(sakura.expand_right());
      sent = std::chrono::steady_clock::now();  // its keys took their time; 展開 was the last
      ++right;
    } else {
      sakura.expand_wrong();
      ++wrong;
    }
    const std::string counts = "[" + tile_named("さくら") + ".right, " + tile_named("さくら") + ".wrong]";
    EXPECT_TRUE(becomes(teacher, counts,
                        json::array({"正解 " + std::to_string(right), "不正解 " + std::to_string(wrong)}),
                        1000ms));
    auto took = std::chrono::steady_clock::now() - sent;
    EXPECT_LT(took, 1000ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    if (is_right) sakura.enter();  // the message box 正解です。
  }
  json tile = teacher.eval(tile_named("さくら"));
  EXPECT_EQ(tile["drill"], "（ｘ＋ａ）（ｘ＋ｂ）型 レベル１");
  EXPECT_NE(tile["question"].get<std::string>().find("問"), std::string::npos) << tile.dump();
  EXPECT_EQ(tile["last"].get<std::string>().rfind("最後の答え合わせ：不正解", 0), 0u) << tile.dump();
  EXPECT_FALSE(tile["help"].get<bool>());
  // One right in five, then three wrong in a row: marked as needing help,
  // in words as well as by its border. (The first of the two already
  // flags it: the count tells when both are on the page.)
  sakura.expand_wrong();
  sakura.expand_wrong();
  EXPECT_TRUE(becomes(teacher, tile_named("さくら") + ".wrong", "不正解 5"));
  EXPECT_TRUE(
      becomes(teacher, tile_named("さくら") + ".help && " + tile_named("さくら") + ".helpShown", true));
  EXPECT_EQ(teacher.eval("document.getElementById('alerts').textContent"), "さくら ！ 助けが必要");
  json help = teacher.eval(
      "(() => { const t = document.querySelector('#tiles .tile[data-help=\"true\"]'); const s = "
      "getComputedStyle(t); return [t.querySelector('.help').textContent, s.borderTopStyle]; })()");
  EXPECT_EQ(help, json::array({"！ 助けが必要", "double"}));
  // The other class's teacher sees only its pupil, with its one answer.
  cdp::Tab teacher_b(browser_, teacher_address("B"));
  ASSERT_TRUE(open_teacher(teacher_b));
  EXPECT_TRUE(becomes(teacher_b, "(" + std::string(kTiles) + ").map(t => [t.name, t.right, t.wrong])",
                      json::array({json::array({"ひろし", "正解 0", "不正解 1"})})));
  // The summary counts the class's answers by drill and level.
  EXPECT_TRUE(becomes(teacher,
                      "Array.from(document.querySelectorAll('#summary-table tbody tr'), r => "
                      "Array.from(r.cells, c => c.textContent))",
                      json::array({json::array({"（ｘ＋ａ）（ｘ＋ｂ）型", "レベル１", "1", "6"})})));
  save_screenshot(teacher, "teacher_two_pupils.png");
  // A reload keeps the view (the key is kept in the tab, not in the address).
  teacher.eval("location.reload()");
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(open_teacher(teacher));
  EXPECT_TRUE(becomes(teacher, "[location.hash, (" + std::string(kTiles) + ").map(t => t.name)]",
                      json::array({"", json::array({"さくら"})})));
}

TEST_F(TeacherBrowser, AClickedTileShowsThePupilsScreenCellForCellLiveAndReadOnly) {
  PupilTab pupil(browser_, server_.port(), "");
  ASSERT_TRUE(pupil.give_name("12"));
  ASSERT_TRUE(pupil.open_case1());
  pupil.expand_wrong();  // the check row in its colours
  ASSERT_TRUE(pupil.shows("検算"));
  cdp::Tab teacher(browser_, teacher_address(""));
  ASSERT_TRUE(open_teacher(teacher));
  ASSERT_TRUE(becomes(teacher, "document.querySelectorAll('#tiles .tile').length", 1));
  teacher.front();
  json box = teacher.eval(
      "(() => { const r = document.querySelector('#tiles .tile').getBoundingClientRect(); return [r.x + "
      "r.width / "
      "2, r.y + r.height / 2]; })()");
  ASSERT_TRUE(box.is_array()) << box.dump();
  teacher.click(box[0].get<double>(), box[1].get<double>());
  ASSERT_TRUE(becomes(teacher, "document.getElementById('watch-screen').dataset.state", "live"));
  // Beside the screen, the last answer checked: the screen may show a new problem by now.
  EXPECT_TRUE(becomes(teacher,
                      "document.getElementById('watch-last').textContent.startsWith('最後の答え合わせ：') && "
                      "document.getElementById('watch-last').textContent.includes('不正解 空欄がある')",
                      true))
      << teacher.eval("document.getElementById('watch-last').textContent");
  // Both pages' cells alike, once both have what the server sent; the first difference otherwise.
  auto same = [&](const char* when) {
    SCOPED_TRACE(when);
    std::string diff;
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < deadline;) {
      json want = pupil.tab().eval(read_cells("#screen > .row"));
      json got = teacher.eval(read_cells("#watch-screen > .row"));
      diff = want.is_array() && want.size() == 25u ? "" : "the pupil's page has no screen";
      for (std::size_t r = 0; diff.empty() && r < want.size(); ++r)
        for (std::size_t c = 0; diff.empty() && c < want[r].size(); ++c)
          if (!got.is_array() || r >= got.size() || c >= got[r].size() || got[r][c] != want[r][c])
            diff = "row " + std::to_string(r) + " col " + std::to_string(c) + ": pupil " + want[r][c].dump() +
                   ", teacher " +
                   (got.is_array() && r < got.size() && c < got[r].size() ? got[r][c].dump() : "none");
      if (diff.empty() && got.size() == want.size()) return;
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << diff;
  };
  same("the whole screen");
  // The pupil moves on; the teacher's copy follows, run by run.
  pupil.tab().front();
  pupil.alt('a');  // 出題: a new problem, 第３問
  ASSERT_TRUE(pupil.shows("第３問"));
  pupil.tab().key("Tab", "Tab", 9);
  same("after keys");
  // Read-only: keys on the teacher's page do not reach the drill.
  json before = pupil.tab().eval(read_cells("#screen > .row"));
  teacher.front();
  teacher.key("5", "Digit5", '5', 0, "5");
  teacher.key("Tab", "Tab", 9);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(pupil.tab().eval(read_cells("#screen > .row")), before);
  // Closed with Escape, the focus back on the tile; Enter on it opens it again.
  teacher.key("Escape", "Escape", 27);
  ASSERT_TRUE(becomes(teacher, "document.getElementById('watch').hidden", true));
  EXPECT_EQ(teacher.eval("document.activeElement.classList.contains('tile')"), true);
  teacher.key("Enter", "Enter", 13, 0, "\r");
  ASSERT_TRUE(becomes(teacher, "!document.getElementById('watch').hidden", true));
  same("opened by Enter");
  save_screenshot(teacher, "teacher_watching.png");
}

TEST_F(TeacherBrowser, AWrongKeyGetsItsMessageAndNothingElse) {
  PupilTab pupil(browser_, server_.port(), "A");
  ASSERT_TRUE(pupil.give_name("さくら"));
  const std::string message = texts::kPageTeacherForbidden;
  for (const std::string& fragment :
       {std::string("#") + std::string(32, '0'), std::string("#nonsense"), std::string("")}) {
    SCOPED_TRACE("fragment '" + fragment + "'");
    cdp::Tab teacher(browser_, address(server_.port(), "/c/A/teacher" + fragment));
    EXPECT_TRUE(
        becomes(teacher,
                "document.readyState === 'complete' && !document.getElementById('forbidden').hidden && "
                "document.body.innerText.trim()",
                message, 10000ms));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(teacher.eval("[document.querySelectorAll('.tile').length, !!document.getElementById('view'), "
                           "document.body.textContent.includes('さくら'), location.hash]"),
              json::array({0, false, false, ""}));
  }
}

// Over plain HTTP by a name of the school's network, the page warns that
// the key and the names cross it in the clear; by the loopback (the
// teacher at the server itself) it does not. It works either way.
TEST(TeacherPageOverHttp, WarnsWhenOpenedFromAnotherMachine) {
  cdp::Chromium browser;
  ASSERT_TRUE(browser.start(1366, 768, {"--host-resolver-rules=MAP drill.school.example 127.0.0.1"}))
      << browser.error();
  web::ServerConfig config = wstest::scripted_config();
  config.allow_hosts = {"drill.school.example"};
  wstest::TestServer server(config);
  const std::string page = "/teacher#" + server.teacher_key().hex();
  const std::string port = std::to_string(server.port());
  const std::string warned =
      "document.readyState === 'complete' && !document.getElementById('view').hidden && "
      "(document.getElementById('plain-http').hidden ? '' : document.getElementById('plain-http').innerText)";
  for (const auto& [host, said] : std::vector<std::pair<std::string, std::string>>{
           {"drill.school.example", texts::kPageTeacherPlainHttp}, {"127.0.0.1", ""}, {"localhost", ""}}) {
    SCOPED_TRACE(host);
    cdp::Tab teacher(browser, "http://" + host + ":" + port + page);
    EXPECT_TRUE(becomes(teacher, warned, said, 10000ms));
  }
}

TEST_F(TeacherBrowser, TheNamePromptTypedSkippedKeptOverAReloadAndShownAsText) {
  cdp::Tab teacher(browser_, teacher_address("A"));
  ASSERT_TRUE(open_teacher(teacher));
  // Typed, with markup in it: the tile shows the characters, no element.
  PupilTab marked(browser_, server_.port(), "A");
  ASSERT_TRUE(marked.give_name("<b>x</b>"));
  EXPECT_TRUE(becomes(teacher, tile_named("<b>x</b>") + ".markup", 0));
  EXPECT_EQ(teacher.eval("document.querySelectorAll('#tiles b').length"), 0);
  // The bar under the screen shows it, as text too.
  EXPECT_EQ(marked.tab().eval("[document.getElementById('name').textContent, "
                              "document.querySelectorAll('#bar b').length]"),
            json::array({"名前：<b>x</b>", 0}));
  // Kept over a reload: not asked again, sent again.
  marked.tab().eval("location.reload()");
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(becomes(marked.tab(), "document.readyState === 'complete' && !!document.getElementById('ask')",
                      true, 10000ms));
  EXPECT_TRUE(becomes(marked.tab(), "document.getElementById('ask').hidden", true));
  EXPECT_TRUE(becomes(teacher, "(" + std::string(kTiles) + ").map(t => t.name)", json::array({"<b>x</b>"})));
  // Changed with the button in the bar: the tile follows.
  marked.tab().front();
  marked.tab().eval("document.getElementById('name').click()");
  ASSERT_TRUE(becomes(marked.tab(), "!document.getElementById('ask').hidden", true));
  EXPECT_EQ(marked.tab().eval("document.activeElement.id"), "name-field");
  marked.tab().eval("document.getElementById('name-field').select()");
  marked.tab().insert_text("３番");
  marked.tab().key("Enter", "Enter", 13);
  EXPECT_TRUE(becomes(teacher, "(" + std::string(kTiles) + ").map(t => t.name)", json::array({"３番"})));
  // Another class's page asks afresh: the name is kept per class.
  PupilTab other_class(browser_, server_.port(), "B");
  ASSERT_TRUE(becomes(other_class.tab(),
                      "!!document.getElementById('ask') && !document.getElementById('ask').hidden", true,
                      10000ms));
  // Skipped: the tile says it has no name; the keys go to the drill at once.
  other_class.tab().front();
  other_class.tab().eval("document.getElementById('name-skip').click()");
  EXPECT_EQ(other_class.tab().eval("document.activeElement.id"), "keys");
  cdp::Tab teacher_b(browser_, teacher_address("B"));
  ASSERT_TRUE(open_teacher(teacher_b));
  EXPECT_TRUE(
      becomes(teacher_b, "(" + std::string(kTiles) + ").map(t => t.name)", json::array({"名前なし"})));
  // On a tablet: a tap on the field, the on-screen keyboard's text, a tap on 始める.
  PupilTab tablet(browser_, server_.port(), "C");
  ASSERT_TRUE(tablet.tab().touch_screen());
  ASSERT_TRUE(tablet.tab().emulate(1024, 768, 2, true));
  // Loaded again as the tablet loads it, once its session is known (the reload takes it up again).
  ASSERT_TRUE(becomes(tablet.tab(), "!!sessionStorage.getItem('solnika.resume')", true, 10000ms));
  tablet.tab().eval("location.reload()");
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(becomes(tablet.tab(),
                      "document.readyState === 'complete' && !document.getElementById('ask').hidden", true,
                      10000ms));
  tablet.tab().front();
  auto tap = [&](const char* id) {
    json r =
        tablet.tab().eval(std::string("(() => { const r = document.getElementById('") + id +
                          "').getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()");
    ASSERT_TRUE(r.is_array()) << id;
    tablet.tab().tap(r[0].get<double>(), r[1].get<double>());
  };
  tap("name-field");
  EXPECT_EQ(tablet.tab().eval("document.activeElement.id"), "name-field");
  tablet.tab().insert_text("７番");
  tap("name-ok");
  EXPECT_TRUE(becomes(tablet.tab(),
                      "[document.getElementById('ask').hidden, document.getElementById('name').textContent]",
                      json::array({true, "名前：７番"})));
  cdp::Tab teacher_c(browser_, teacher_address("C"));
  ASSERT_TRUE(open_teacher(teacher_c));
  EXPECT_TRUE(becomes(teacher_c, "(" + std::string(kTiles) + ").map(t => t.name)", json::array({"７番"})));
  // The prompt: labelled, in the program's words.
  EXPECT_EQ(other_class.tab().eval("[document.getElementById('name-field').labels[0].textContent, "
                                   "document.getElementById('ask').getAttribute('role')]"),
            json::array({"名前または出席番号", "dialog"}));
}

// The teachers' messages, as the pupil's page shows them beside the screen.
constexpr const char* kBanners =
    "Array.from(document.querySelectorAll('#banners .banner'), b => [b.querySelector('.from').textContent, "
    "b.querySelector('.text').textContent])";

// A message to the class comes beside the drill's screen, saying it is from
// the teacher, while the pupil types an answer: no key of the answer is
// lost, the verdict and the record are right, the screen is the drill's
// own. It stays over a reload until the pupil closes it, and the keys stay
// with the drill. A message from a pupil's open screen goes to that pupil only.
TEST_F(TeacherBrowser, AMessageMidAnswerComesBesideTheScreenAndChangesNoVerdict) {
  cmdtest::ScratchDir dir;
  web::RecordStore store(dir.path() + "/records.db");
  web::ServerConfig config = wstest::scripted_config(time_);
  config.events = &store;
  wstest::TestServer recording(std::move(config));
  PupilTab pupil(browser_, recording.port(), "A");
  ASSERT_TRUE(pupil.give_name("さくら"));
  ASSERT_TRUE(pupil.open_case1());
  PupilTab elsewhere(browser_, recording.port(), "B");
  ASSERT_TRUE(elsewhere.give_name("ひろし"));
  wstest::PageClient classmate;
  ASSERT_TRUE(classmate.open(recording.port(), wstest::pupil_handshake("A")));
  ASSERT_TRUE(classmate.send(web::NameMessage{"ゆい"}));
  cdp::Tab teacher(browser_, address(recording.port(), "/c/A/teacher#" + recording.teacher_key().hex()));
  ASSERT_TRUE(open_teacher(teacher));
  ASSERT_TRUE(becomes(teacher, "document.querySelectorAll('#tiles .tile').length", 2));
  auto say = [&](const std::string& text) {
    teacher.front();
    teacher.eval("document.getElementById('say-text').focus()");
    teacher.insert_text(text);
    teacher.eval("document.getElementById('say-send').click()");
  };
  // The message falls after the first key of the answer, then in its middle.
  std::vector<json> shown;
  int answers = 0;
  for (double where : {0.1, 0.5}) {
    SCOPED_TRACE(where);
    std::optional<std::vector<rt::InputEvent>> keys = pupil.right_answer();
    ASSERT_TRUE(keys);
    const std::size_t split = std::max<std::size_t>(1, static_cast<std::size_t>(where * keys->size()));
    for (std::size_t i = 0; i < split; ++i) pupil.press((*keys)[i]);
    const std::string text = "あと" + std::to_string(5 - answers) + "分です";
    say(text);
    shown.push_back(json::array({"先生から", text}));
    ASSERT_TRUE(becomes(pupil.tab(), kBanners, json(shown)));
    EXPECT_EQ(pupil.tab().eval("document.activeElement.id"), "keys") << "the keys stay with the drill";
    EXPECT_FALSE(pupil.shows(text, 300ms)) << "not on the drill's screen";
    for (std::size_t i = split; i < keys->size(); ++i) pupil.press((*keys)[i]);
    EXPECT_TRUE(pupil.shows(texts::kRightAnswer));
    ++answers;
    pupil.enter();
    ASSERT_TRUE(
        becomes(pupil.tab(), "document.getElementById('screen').textContent.includes('正解です。')", false));
  }
  EXPECT_TRUE(becomes(teacher, "document.getElementById('say-result').textContent", "2人に送りました。"));
  EXPECT_EQ(sqltest::rows(store.path(), "SELECT count(*), sum(correct) FROM expansions"),
            (sqltest::Rows{{std::to_string(answers), std::to_string(answers)}}));
  EXPECT_FALSE(becomes(elsewhere.tab(), "document.querySelectorAll('#banners .banner').length", 1, 500ms))
      << "another class's pupil got it";
  save_screenshot(pupil.tab(), "pupil_teacher_messages.png");
  // Kept over a reload; closed by its button, with the focus left where it was.
  pupil.tab().eval("location.reload()");
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(becomes(
      pupil.tab(), "document.readyState === 'complete' && " + std::string(kBanners) + ".length", 2, 10000ms));
  EXPECT_EQ(pupil.tab().eval(kBanners), json(shown));
  pupil.tab().front();
  json close = pupil.tab().eval(
      "(() => { const r = document.querySelector('#banners .banner .close').getBoundingClientRect(); "
      "return [r.x + r.width / 2, r.y + r.height / 2]; })()");
  ASSERT_TRUE(close.is_array()) << close.dump();
  pupil.tab().click(close[0].get<double>(), close[1].get<double>());
  EXPECT_TRUE(becomes(pupil.tab(), kBanners, json::array({shown[1]})));
  EXPECT_EQ(pupil.tab().eval("document.activeElement.id"), "keys");
  // To one pupil, from the screen its tile opens: that pupil only.
  classmate.settle(50ms);
  const std::size_t classmate_notes = classmate.teacher_notes.size();
  ASSERT_EQ(classmate_notes, 2u);
  teacher.front();
  teacher.eval(
      "Array.from(document.querySelectorAll('#tiles .tile')).find(t => "
      "t.querySelector('.name').textContent === 'さくら').click()");
  ASSERT_TRUE(becomes(teacher, "document.getElementById('watch').hidden", false));
  teacher.eval("document.getElementById('say-one-text').focus()");
  teacher.insert_text("さくらさん、前へ");
  teacher.key("Enter", "Enter", 13);
  EXPECT_TRUE(becomes(teacher, "document.getElementById('say-one-result').textContent", "1人に送りました。"));
  EXPECT_TRUE(
      becomes(pupil.tab(), kBanners, json::array({shown[1], json::array({"先生から", "さくらさん、前へ"})})));
  classmate.settle(200ms);
  EXPECT_EQ(classmate.teacher_notes.size(), classmate_notes) << "another pupil got it";
}

// Today's task, set on the teacher's page: the pupil's page shows it beside
// the screen with the pupil's progress, the tile shows the same, each right
// answer at the task's drill and level counts and a wrong one does not.
TEST_F(TeacherBrowser, ATasksProgressIsRightOnTheTileAndThePage) {
  PupilTab pupil(browser_, server_.port(), "A");
  ASSERT_TRUE(pupil.give_name("さくら"));
  ASSERT_TRUE(pupil.open_case1());
  cdp::Tab teacher(browser_, teacher_address("A"));
  ASSERT_TRUE(open_teacher(teacher));
  ASSERT_TRUE(becomes(teacher, "document.querySelectorAll('#tiles .tile').length", 1));
  EXPECT_EQ(teacher.eval("document.getElementById('task-shown').textContent"), "課題はありません");
  EXPECT_EQ(teacher.eval("Array.from(document.getElementById('task-level').options, o => o.textContent)"),
            json::array({"レベル１", "レベル２", "レベル３"}));
  teacher.eval(
      "document.getElementById('task-drill').value = 'case1'; "
      "document.getElementById('task-drill').dispatchEvent(new Event('change')); "
      "document.getElementById('task-level').value = '1'; "
      "document.getElementById('task-right').value = '2'; "
      "document.getElementById('task-set').click()");
  EXPECT_TRUE(becomes(teacher, "document.getElementById('task-shown').textContent",
                      "（ｘ＋ａ）（ｘ＋ｂ）型 レベル１ 正解 2"));
  const std::string page_task =
      "document.getElementById('task').hidden ? null : "
      "document.getElementById('task-text').textContent";
  const std::string tile_task =
      "document.querySelector('#tiles .tile .task').hidden ? null : "
      "document.querySelector('#tiles .tile .task').textContent";
  EXPECT_TRUE(becomes(pupil.tab(), page_task, "今日の課題 （ｘ＋ａ）（ｘ＋ｂ）型 レベル１ 正解 0／2"));
  EXPECT_TRUE(becomes(teacher, tile_task, "今日の課題 0／2"));
  ASSERT_TRUE(pupil.expand_right());
  pupil.enter();
  EXPECT_TRUE(becomes(pupil.tab(), page_task, "今日の課題 （ｘ＋ａ）（ｘ＋ｂ）型 レベル１ 正解 1／2"));
  EXPECT_TRUE(becomes(teacher, tile_task, "今日の課題 1／2"));
  pupil.expand_wrong();
  EXPECT_TRUE(becomes(teacher, tile_named("さくら") + ".wrong", "不正解 1"));
  EXPECT_EQ(teacher.eval(tile_task), "今日の課題 1／2") << "a wrong answer does not count";
  ASSERT_TRUE(pupil.expand_right());
  pupil.enter();
  EXPECT_TRUE(becomes(pupil.tab(), page_task, "今日の課題 （ｘ＋ａ）（ｘ＋ｂ）型 レベル１ 正解 2／2 達成！"));
  EXPECT_TRUE(becomes(teacher, tile_task, "今日の課題 2／2"));
  EXPECT_EQ(teacher.eval("document.querySelector('#tiles .tile .task').dataset.done"), "true");
  save_screenshot(pupil.tab(), "pupil_task.png");
  // Taken away: neither shows it.
  teacher.front();
  teacher.eval("document.getElementById('task-clear').click()");
  EXPECT_TRUE(becomes(pupil.tab(), page_task, nullptr));
  EXPECT_TRUE(becomes(teacher, tile_task, nullptr));
}

// Hints are off until the teacher turns them on for the class; then a hint
// comes beside the screen after the second wrong answer to one problem, not
// after the first, and goes with the next problem. The drill's screen is
// the same with the hint as without, and the tile says a hint was shown.
TEST_F(TeacherBrowser, AHintAppearsOnlyWhenTurnedOnAndAfterTwoWrongAnswers) {
  PupilTab pupil(browser_, server_.port(), "A");
  ASSERT_TRUE(pupil.give_name("さくら"));
  ASSERT_TRUE(pupil.open_case1());
  cdp::Tab teacher(browser_, teacher_address("A"));
  ASSERT_TRUE(open_teacher(teacher));
  ASSERT_TRUE(becomes(teacher, "document.querySelectorAll('#tiles .tile').length", 1));
  const std::string hint =
      "document.getElementById('hint').hidden ? null : "
      "document.getElementById('hint').textContent";
  const std::string wrong_count = tile_named("さくら") + ".wrong";
  auto expand_again = [&](int wrong) {
    pupil.tab().front();
    pupil.alt('c');
    ASSERT_TRUE(becomes(teacher, wrong_count, "不正解 " + std::to_string(wrong)));
  };
  // Off: two wrong answers to one problem, and no hint.
  pupil.expand_wrong();
  ASSERT_NO_FATAL_FAILURE(expand_again(2));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(pupil.tab().eval(hint).is_null());
  EXPECT_EQ(teacher.eval("document.getElementById('hints-on').checked"), false) << "off by default";
  teacher.front();
  teacher.eval("document.getElementById('hints-on').click()");
  ASSERT_TRUE(becomes(teacher, "document.getElementById('hints-on').checked", true));
  // On: the first wrong answer to a new problem, none; the second, the hint.
  pupil.expand_wrong();
  ASSERT_TRUE(becomes(teacher, wrong_count, "不正解 3"));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(pupil.tab().eval(hint).is_null()) << "after one wrong answer";
  const json screen_before = pupil.tab().eval("document.getElementById('screen').textContent");
  ASSERT_NO_FATAL_FAILURE(expand_again(4));
  EXPECT_TRUE(becomes(pupil.tab(), hint, "ヒント 空いている欄があります。かっこの中の数を全部入れよう"));
  EXPECT_EQ(pupil.tab().eval("document.getElementById('screen').textContent"), screen_before)
      << "the drill's screen is its own";
  EXPECT_TRUE(becomes(teacher, "document.querySelector('#tiles .tile .hints').textContent", "ヒント1回"));
  save_screenshot(pupil.tab(), "pupil_hint.png");
  // The next problem: the hint goes.
  pupil.tab().front();
  pupil.alt('a');
  EXPECT_TRUE(becomes(pupil.tab(), hint, nullptr));
}

// A pupil of class `code` over the protocol, as the classroom has thirty:
// named, in the (x＋a)(x＋b) drill, with `right` answers and then `wrong` ones.
void play_pupil(wstest::PageClient& p, int port, const std::string& code, const std::string& name, int right,
                int wrong) {
  ASSERT_TRUE(p.open(port, wstest::pupil_handshake(code)));
  ASSERT_TRUE(p.send(web::NameMessage{name}));
  ASSERT_NO_FATAL_FAILURE(wstest::open_drill(p, 'a'));
  for (int i = 0; i < right; ++i) {
    ASSERT_NO_FATAL_FAILURE(wstest::answer_right(p, 'a'));
    ASSERT_NO_FATAL_FAILURE(wstest::close_box(p, texts::kRightAnswer));
  }
  for (int i = 0; i < wrong; ++i) ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(p));
}

TEST_F(TeacherBrowser, ThirtyPupilsOnAProjectorAndALaptop) {
  struct Pupil {
    const char* name;
    int right, wrong;
  };
  const Pupil pupils[] = {
      {"青木 さくら", 3, 0}, {"石井 はると", 1, 3}, {"上田 ゆい", 2, 1},
      {"江藤 そうた", 0, 0}, {"大野 ひなた", 4, 0}, {"加藤 りく", 0, 4},
      {"木村 あおい", 2, 0}, {"工藤 れん", 1, 1},   {"小林 めい", 3, 1},
      {"佐藤 ゆうと", 0, 2}, {"清水 こはる", 5, 0}, {"鈴木 いつき", 2, 2},
      {"高橋 えま", 1, 0},   {"田中 かいと", 0, 3}, {"土屋 りお", 2, 1},
      {"中村 そら", 3, 0},   {"西田 ゆな", 1, 2},   {"野口 たくみ", 0, 1},
      {"橋本 みお", 4, 1},   {"林 あさひ", 2, 0},   {"藤井 ことね", 1, 4},
      {"堀 けんと", 3, 0},   {"松本 ひまり", 0, 0}, {"村上 しょう", 2, 1},
      {"森 あんな", 1, 0},   {"山口 だいち", 3, 2}, {"吉田 のあ", 0, 1},
      {"渡辺 ゆず", 2, 0},   {"29", 1, 0},          {"", 0, 2},
  };
  std::vector<std::unique_ptr<wstest::PageClient>> pages;
  for (const Pupil& p : pupils) {
    SCOPED_TRACE(p.name);
    pages.push_back(std::make_unique<wstest::PageClient>());
    ASSERT_NO_FATAL_FAILURE(play_pupil(*pages.back(), server_.port(), "3-1", p.name, p.right, p.wrong));
    time_.advance(7000);
  }
  cdp::Tab teacher(browser_, teacher_address("3-1"));
  ASSERT_TRUE(open_teacher(teacher));
  ASSERT_TRUE(becomes(teacher, "document.querySelectorAll('#tiles .tile').length", 30));
  // Three wrong in a row: the four of them marked, first when sorted by need.
  teacher.eval("document.getElementById('sort-need').click()");
  EXPECT_TRUE(becomes(teacher,
                      "(" + std::string(kTiles) + ").slice(0, 4).map(t => t.help && t.helpShown).join()",
                      "true,true,true,true"));
  EXPECT_EQ(teacher.eval("(" + std::string(kTiles) + ").filter(t => t.help).length"), 4);
  // By name: as a Japanese collation orders them (numbers as numbers), the one without a name last.
  teacher.eval("document.getElementById('sort-name').click()");
  json names = teacher.eval("(" + std::string(kTiles) + ").map(t => t.name)");
  ASSERT_TRUE(names.is_array() && names.size() == 30u) << names.dump();
  EXPECT_EQ(names[29], "名前なし");
  json sorted = teacher.eval("(" + names.dump() +
                             ").slice(0, 29).sort(new Intl.Collator('ja', {numeric: true}).compare)");
  EXPECT_EQ(sorted, json(std::vector<json>(names.begin(), names.end() - 1)));
  teacher.eval("document.getElementById('sort-need').click()");
  struct Size {
    int width, height;
    const char* file;
  };
  for (Size size :
       {Size{1366, 768, "teacher_30_1366x768.png"}, Size{1920, 1080, "teacher_30_1920x1080.png"}}) {
    SCOPED_TRACE(size.file);
    ASSERT_TRUE(teacher.emulate(size.width, size.height, 1));
    std::this_thread::sleep_for(300ms);
    // No tile's text runs over its tile, and none is cut off sideways.
    json out = teacher.eval(
        "(() => { const tiles = Array.from(document.querySelectorAll('#tiles .tile')); "
        "return [Math.max(...tiles.map(t => t.getBoundingClientRect().bottom)), innerHeight, "
        "document.documentElement.scrollWidth <= innerWidth, tiles.filter(t => t.scrollHeight > "
        "t.clientHeight + "
        "1).length]; })()");
    ASSERT_TRUE(out.is_array()) << out.dump();
    EXPECT_TRUE(out[2].get<bool>()) << "scrolls sideways";
    EXPECT_EQ(out[3], 0) << "a tile's text runs over it";
    if (size.width == 1920) {
      EXPECT_LE(out[0].get<double>(), out[1].get<double>()) << "thirty tiles not all in view";
    }
    save_screenshot(teacher, size.file);
  }
}

// The record's CSV as the teacher's page saves it: a click, a file in the
// browser's downloads, one row per 展開 given, in the class's own file.
TEST_F(TeacherBrowser, TheRecordSavedFromThePageIsTheAnswersGiven) {
  cmdtest::ScratchDir dir;
  web::RecordStore store(dir.path() + "/records.db");
  web::ServerConfig config = wstest::scripted_config(time_);
  config.events = &store;
  config.write_records = [&store](std::ostream& out, bool today, const std::string& class_code) {
    rt::SystemClock clock;
    web::write_csv(out, store, today ? web::CsvScope::kToday : web::CsvScope::kAll, class_code, clock);
  };
  wstest::TestServer recording(std::move(config));
  wstest::PageClient sakura, other;
  ASSERT_NO_FATAL_FAILURE(play_pupil(sakura, recording.port(), "R", "さくら", 1, 2));
  ASSERT_NO_FATAL_FAILURE(play_pupil(other, recording.port(), "S", "ひろし", 0, 1));  // another class

  cdp::Tab teacher(browser_, address(recording.port(), "/c/R/teacher#" + recording.teacher_key().hex()));
  ASSERT_TRUE(open_teacher(teacher));
  const std::string downloads = dir.path() + "/downloads";
  std::filesystem::create_directories(downloads);
  json allowed =
      browser_.call("Browser.setDownloadBehavior", {{"behavior", "allow"}, {"downloadPath", downloads}});
  ASSERT_FALSE(allowed.contains("error")) << allowed.dump();
  teacher.eval("document.getElementById('records-all').click()");
  const std::filesystem::path file = std::filesystem::path(downloads) / "solnika-R-all.csv";
  std::string csv;
  for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
    if (std::filesystem::exists(file)) {
      csv = cmdtest::read_file(file.string());
      if (!csv.empty()) break;
    }
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(csv.empty()) << "nothing saved in " << downloads;
  EXPECT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u) << "a byte order mark first";
  std::vector<std::string> rows;
  for (std::size_t at = 0, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2)
    rows.push_back(csv.substr(at, end - at));
  ASSERT_EQ(rows.size(), 4u) << csv;  // the header and the three answers of the class
  int right = 0, wrong = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_NE(rows[i].find("さくら"), std::string::npos) << rows[i];
    EXPECT_EQ(rows[i].find("ひろし"), std::string::npos) << rows[i];
    right += rows[i].find(",\"正解\",") != std::string::npos;
    wrong += rows[i].find(",\"不正解\",") != std::string::npos;
  }
  EXPECT_EQ(right, 1) << csv;
  EXPECT_EQ(wrong, 2) << csv;
}

TEST_F(TeacherBrowser, WithoutARecordThePageSaysSo) {
  cdp::Tab teacher(browser_, teacher_address(""));
  ASSERT_TRUE(open_teacher(teacher));
  teacher.eval("document.getElementById('records-today').click()");
  EXPECT_TRUE(becomes(teacher, "document.getElementById('records-result').textContent",
                      texts::kPageTeacherRecordsNone));
}

// While answers wait for the record's file (here another program holds it
// locked), the teacher's page says so; once they are written, it no longer does.
TEST_F(TeacherBrowser, ThePageSaysTheRecordIsBehindWhileAnswersWaitForTheFile) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/records.db";
  web::RecordStore::Settings settings{std::chrono::milliseconds(20)};
  settings.retry_every = std::chrono::milliseconds(50);
  web::RecordStore store(file, settings);
  web::ServerConfig config = wstest::scripted_config(time_);
  config.events = &store;
  wstest::TestServer recording(std::move(config));
  cdp::Tab teacher(browser_, address(recording.port(), "/c/R/teacher#" + recording.teacher_key().hex()));
  ASSERT_TRUE(open_teacher(teacher));
  const std::string shown =
      "(() => { const e = document.getElementById('record-behind');"
      " return e.hidden ? '' : e.textContent; })()";
  EXPECT_EQ(teacher.eval(shown), "");

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  wstest::PageClient sakura;
  ASSERT_NO_FATAL_FAILURE(play_pupil(sakura, recording.port(), "R", "さくら", 1, 1));
  EXPECT_TRUE(becomes(teacher, shown, texts::kPageTeacherRecordBehind, 5000ms));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(becomes(teacher, shown, "", 5000ms));
  EXPECT_FALSE(store.behind());
}

// What the records would hear of each pupil's last wrong answer: the
// pattern the drill's table gave it.
struct LastMistakes : web::PupilEvents {
  std::mutex mutex;
  std::map<std::string, std::string> of;  // by name
  void judged(const web::Pupil& who, const web::Judged& j) override {
    std::lock_guard<std::mutex> lock(mutex);
    if (!j.verdict.right) of[who.name] = j.mistake;
  }
};

// The name the table of texts gives a pattern's id.
std::string mistake_name(const std::string& id) {
  for (const texts::MistakeText& m : texts::kMistakes)
    if (id == m.id) return m.name;
  return "";
}

// Thirty pupils, each answering as a script says, wrong answers made with
// pupils' mistakes: every tile names its pupil's last wrong answer's
// pattern as the table gives it; the help flags follow the rules on the
// server's clock, which the test moves on; sorted by need, the order holds
// still while the pointer is over the tiles and follows once it leaves.
TEST_F(TeacherBrowser, ThirtyPupilsTilesSayWhatWentWrongAndHoldStillUnderThePointer) {
  LastMistakes heard;
  web::ServerConfig config = wstest::scripted_config(time_);
  config.events = &heard;
  wstest::TestServer server(std::move(config));
  // R right, else a mistake: s signs reversed, o one sign, b a blank; and
  // whether the tile then says the pupil needs help.
  struct Script {
    const char* answers;
    bool help;
  };
  const Script scripts[] = {
      {"RRRRs", false},                  // four of five right
      {"sob", true},                     // three wrong in a row
      {"RsRob", true},                   // two of five right
      {"RsRo", false},                   // fewer than five answers, no three in a row
      {"b", false},     {"sssR", true},  // one right answer does not clear it
  };
  auto slip = [](char c) {
    return c == 's' ? e2e::Slip::kSignsReversed : c == 'o' ? e2e::Slip::kOneSign : e2e::Slip::kBlank;
  };
  constexpr int kPupils = 30;
  std::vector<std::unique_ptr<wstest::PageClient>> pages;
  auto name_of = [](int i) { return "生徒" + std::to_string(i + 1); };
  for (int i = 0; i < kPupils; ++i) {
    SCOPED_TRACE(name_of(i));
    pages.push_back(std::make_unique<wstest::PageClient>());
    wstest::PageClient& p = *pages.back();
    ASSERT_TRUE(p.open(server.port(), wstest::pupil_handshake("3-2")));
    ASSERT_TRUE(p.send(web::NameMessage{name_of(i)}));
    ASSERT_NO_FATAL_FAILURE(wstest::open_drill(p, 'a'));
    for (const char* a = scripts[i % std::size(scripts)].answers; *a; ++a) {
      if (*a == 'R') {
        ASSERT_NO_FATAL_FAILURE(wstest::answer_right(p, 'a'));
        ASSERT_NO_FATAL_FAILURE(wstest::close_box(p, texts::kRightAnswer));
      } else {
        ASSERT_NO_FATAL_FAILURE(wstest::answer_mistaken(p, slip(*a)));
      }
    }
  }
  cdp::Tab teacher(browser_, address(server.port(), "/c/3-2/teacher#" + server.teacher_key().hex()));
  ASSERT_TRUE(open_teacher(teacher));
  ASSERT_TRUE(becomes(teacher, "document.querySelectorAll('#tiles .tile').length", kPupils));
  const std::string shown =
      "Object.fromEntries(Array.from(document.querySelectorAll('#tiles .tile'), t => "
      "[t.querySelector('.name').textContent, [t.querySelector('.mistake').textContent, t.dataset.help === "
      "'true', t.querySelector('.answer').textContent, t.querySelector('.problem').textContent]]))";
  json tiles = teacher.eval(shown);
  std::map<std::string, std::string> mistakes;
  {
    std::lock_guard<std::mutex> lock(heard.mutex);
    mistakes = heard.of;
  }
  std::set<std::string> patterns;
  for (int i = 0; i < kPupils; ++i) {
    SCOPED_TRACE(name_of(i));
    const Script& script = scripts[i % std::size(scripts)];
    json tile = tiles[name_of(i)];
    ASSERT_TRUE(tile.is_array()) << tiles.dump();
    const std::string& id = mistakes[name_of(i)];
    patterns.insert(id);
    bool last_wrong = script.answers[std::strlen(script.answers) - 1] != 'R';
    // The pattern by name, the coefficients it got wrong after it.
    if (last_wrong) {
      EXPECT_FALSE(mistake_name(id).empty()) << id;
      EXPECT_EQ(tile[0].get<std::string>().rfind(mistake_name(id), 0), 0u) << tile.dump();
    } else {
      EXPECT_EQ(tile[0], "") << "the last answer was right";
    }
    EXPECT_EQ(tile[1], script.help) << script.answers;
    EXPECT_EQ(tile[2].get<std::string>().rfind(texts::kPageTeacherAnswer, 0), 0u) << tile.dump();
    EXPECT_EQ(tile[3].get<std::string>().rfind(texts::kPageTeacherProblem, 0), 0u) << tile.dump();
  }
  // The mistakes made are named as such.
  EXPECT_EQ(patterns, (std::set<std::string>{"signs-reversed", "one-sign", "blank"}));
  const std::string help_of =
      "Object.fromEntries(Array.from(document.querySelectorAll('#tiles .tile'), t => "
      "[t.querySelector('.name').textContent, t.dataset.help === 'true']))";
  // Three minutes on: a pupil typing without a right answer since it came
  // needs help; one who does not type does not.
  time_.advance(3 * 60'000);
  ASSERT_TRUE(pages[4]->send(web::KeyMessage{web::KeyCode::Tab}));
  EXPECT_TRUE(becomes(teacher, help_of + "[" + json(name_of(4)).dump() + "]", true));
  EXPECT_EQ(teacher.eval(help_of + "[" + json(name_of(0)).dump() + "]"), false);

  // Sorted by need, the pointer over the tiles: a pupil coming to need help
  // moves no tile, ten seconds later neither.
  constexpr int kMover = 24;  // answering as scripts[0]
  teacher.eval("document.getElementById('sort-need').click()");
  const std::string names = "Array.from(document.querySelectorAll('#tiles .tile .name'), n => n.textContent)";
  json before = teacher.eval(names);
  ASSERT_TRUE(before.is_array() && before.size() == static_cast<std::size_t>(kPupils)) << before.dump();
  // Whether the tile of a pupil who needed no help (its name late in the
  // order) is among those of pupils who need help, which come first.
  auto among_helped_of = [&](int pupil) {
    return "(() => { const n = " + names + ", h = " + help_of + ", i = n.indexOf(" +
           json(name_of(pupil)).dump() + "); return n.slice(0, i).every(m => h[m]); })()";
  };
  const std::string among_helped = among_helped_of(kMover);
  ASSERT_EQ(teacher.eval(among_helped), false);
  json at = teacher.eval(
      "(() => { const r = document.querySelector('#tiles .tile').getBoundingClientRect(); "
      "return [r.x + r.width / 2, r.y + r.height / 2]; })()");
  ASSERT_TRUE(at.is_array());
  teacher.front();
  teacher.command("Input.dispatchMouseEvent", {{"type", "mouseMoved"}, {"x", at[0]}, {"y", at[1]}});
  time_.advance(11'000);
  for (int n = 0; n < 3; ++n)
    ASSERT_NO_FATAL_FAILURE(wstest::answer_mistaken(*pages[kMover], e2e::Slip::kOneSign));
  EXPECT_TRUE(becomes(teacher, help_of + "[" + json(name_of(kMover)).dump() + "]", true));
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(teacher.eval(names), before) << "tiles moved under the pointer";
  EXPECT_EQ(teacher.eval("document.getElementById('sort-now').dataset.pending"), "true");
  // The pointer leaves: the order follows, the pupil now among those who need help.
  teacher.command("Input.dispatchMouseEvent", {{"type", "mouseMoved"}, {"x", 5}, {"y", 5}});
  EXPECT_TRUE(becomes(teacher, among_helped, true, 3000ms));
  EXPECT_EQ(teacher.eval("document.getElementById('sort-now').dataset.pending"), "false");
  // Away from the tiles, sorted a moment ago: the next change waits its ten
  // seconds (the button puts it in place at once).
  constexpr int kNext = 18;  // answering as scripts[0] too
  json sorted = teacher.eval(names);
  for (int n = 0; n < 3; ++n)
    ASSERT_NO_FATAL_FAILURE(wstest::answer_mistaken(*pages[kNext], e2e::Slip::kBlank));
  EXPECT_TRUE(becomes(teacher, help_of + "[" + json(name_of(kNext)).dump() + "]", true));
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(teacher.eval(names), sorted) << "sorted again within ten seconds";
  teacher.eval("document.getElementById('sort-now').click()");
  EXPECT_NE(teacher.eval(names), sorted);
  // A tile with the focus holds the order as the pointer does.
  constexpr int kFocused = 12;  // answering as scripts[0] too
  ASSERT_EQ(teacher.eval(among_helped_of(kFocused)), false);
  teacher.eval("document.querySelector('#tiles .tile').focus()");
  time_.advance(11'000);
  sorted = teacher.eval(names);
  for (int n = 0; n < 3; ++n)
    ASSERT_NO_FATAL_FAILURE(wstest::answer_mistaken(*pages[kFocused], e2e::Slip::kSignsReversed));
  EXPECT_TRUE(becomes(teacher, help_of + "[" + json(name_of(kFocused)).dump() + "]", true));
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(teacher.eval(names), sorted) << "tiles moved under the focus";
  teacher.eval("document.activeElement.blur()");
  EXPECT_TRUE(becomes(teacher, among_helped_of(kFocused), true, 3000ms));
  save_screenshot(teacher, "teacher_30_mistakes.png");
  // The heading counts the pupils connected.
  EXPECT_EQ(teacher.eval("document.getElementById('count').textContent"), "30人");
  pages[29]->ws().drop();
  EXPECT_TRUE(becomes(teacher, "document.getElementById('count').textContent", "29人"));
  // It never asked for a key to resume with: its session ended, and its tile went.
  EXPECT_EQ(teacher.eval("document.querySelectorAll('#tiles .tile').length"), 29);
  // A lesson starts: the tiles' counts and the summary start from it.
  teacher.eval("document.getElementById('lesson-start').click()");
  EXPECT_TRUE(becomes(teacher,
                      "Array.from(document.querySelectorAll('#tiles .tile .wrong'), w => w.textContent)"
                      ".every(t => t === '不正解 0') && document.getElementById('summary-table').hidden",
                      true));
  EXPECT_EQ(teacher.eval("[document.getElementById('summary-title').textContent, "
                         "document.getElementById('lesson-since').textContent.startsWith('授業の始め ')]"),
            json::array({texts::kPageTeacherSummaryLesson, true}));
}

}  // namespace
