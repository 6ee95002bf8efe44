// The class map and the class's address on the teacher's page, in a real
// browser: with a class of thirty answering as pupils do, rightly and with
// their usual mistakes (two of them on their own pages in the browser),
// the map's counts are the record's; a pattern marks
// its pupils in the map and on their tiles; a count lists the pupil's
// answers as the record kept them; a screen reader meets a table with its
// row and column headers. The class's address and QR code, large for a
// projector, and the class's name on both pages. Screenshots of the
// teacher's page and of a pupil's page on a phone go to test-artifacts/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "record/record_store.h"
#include "server/qr_text.h"
#include "tests/support/chromium.h"
#include "tests/support/commands.h"
#include "tests/support/drill_answers.h"
#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/page_keys.h"
#include "tests/support/page_play.h"
#include "tests/support/pupil_page.h"
#include "tests/support/sqlite_rows.h"
#include "tests/support/teacher_client.h"
#include "tests/support/test_server.h"
#include "texts/texts.h"

namespace {

using namespace std::chrono_literals;
using cdp::json;
using pupil_page::becomes;

std::string address(int port, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

void save_screenshot(cdp::Tab& tab, const std::string& name) {
  std::string png = tab.screenshot();
  ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  std::filesystem::path dir = std::filesystem::path(SOLNIKA_BUILD_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary) << png;
}

// How a pupil answers one problem (x＋r1)(x＋r2): the constants typed, or
// nothing when this problem cannot be got wrong that way.
using Way = std::function<std::optional<std::pair<int, int>>(int, int)>;
const std::map<char, Way>& ways() {
  static const std::map<char, Way> w = {
      {'R',
       [](int r1, int r2) {
         return std::make_optional(std::pair{r1, r2});
       }},
      // Both signs turned.
      {'r',
       [](int r1, int r2) {
         return r1 + r2 ? std::make_optional(std::pair{-r1, -r2}) : std::nullopt;
       }},
      // One sign turned.
      {'o',
       [](int r1, int r2) {
         return r1 && r2 ? std::make_optional(std::pair{-r1, r2}) : std::nullopt;
       }},
      // A slip: one constant one further from zero.
      {'s',
       [](int r1, int r2) {
         return std::make_optional(std::pair{r1, r2 + (r2 >= 0 ? 1 : -1)});
       }},
  };
  return w;
}

// A pupil of the class on its own page in a browser tab: the name given at
// the prompt, the (x＋a)(x＋b) drill answered key by key.
class BrowserPupil {
 public:
  BrowserPupil(cdp::Chromium& browser, int port, const std::string& code)
      : tab_(browser, address(port, "/c/" + code + "/")) {}

  // The prompt asks for a name once per class and browser; a second pupil
  // of the class in this browser gives its name through the bar's button.
  testing::AssertionResult start(const std::string& name) {
    testing::AssertionResult loaded = becomes(
        tab_, "document.readyState === 'complete' && !!document.getElementById('ask')", true, 10000ms);
    if (!loaded) return loaded;
    std::this_thread::sleep_for(300ms);
    tab_.eval("document.getElementById('ask').hidden && document.getElementById('name').click()");
    testing::AssertionResult asked =
        becomes(tab_,
                "!document.getElementById('ask').hidden && document.activeElement === "
                "document.getElementById('name-field')",
                true);
    if (!asked) return asked;
    tab_.eval("document.getElementById('name-field').select()");
    tab_.front();
    tab_.insert_text(name);
    tab_.key("Enter", "Enter", 13);
    press(rt::InputEvent::alt(U'a'));
    return shows("第１問");
  }
  // 出題 until `way` has constants for the problem, then they are typed and
  // 展開 pressed; `answered` says when the verdict is in (a right one's
  // message box is closed).
  testing::AssertionResult answer(const Way& way, const std::function<bool()>& answered) {
    tab_.front();
    std::optional<std::pair<int, int>> typed;
    int r1 = 0, r2 = 0;
    for (int n = 0; n < 100 && !typed; ++n) {
      const std::string before = row(e2e::kProblemRow);
      press(rt::InputEvent::alt(U'a'));  // 出題
      for (auto until = std::chrono::steady_clock::now() + 5s;
           row(e2e::kProblemRow) == before && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(20ms);
      std::optional<e2e::Quadratic> p = e2e::read_problem_row(row(e2e::kProblemRow));
      std::optional<std::pair<int, int>> r =
          p && p->a == 1 ? e2e::factor_constants(p->b, p->c) : std::nullopt;
      if (!r) continue;
      r1 = r->first;
      r2 = r->second;
      typed = way(r1, r2);
    }
    if (!typed) return testing::AssertionFailure() << "no problem to answer: " << row(e2e::kProblemRow);
    const bool right = typed->first + typed->second == r1 + r2 && typed->first * typed->second == r1 * r2;
    for (const rt::InputEvent& e : e2e::events_of(e2e::AnswerKeys()
                                                      .sign(typed->first)
                                                      .number(typed->first)
                                                      .sign(typed->second)
                                                      .number(typed->second)
                                                      .then_expand()))
      press(e);
    for (auto until = std::chrono::steady_clock::now() + 5s; !answered();) {
      if (std::chrono::steady_clock::now() > until) return testing::AssertionFailure() << "no verdict";
      std::this_thread::sleep_for(20ms);
    }
    if (!right) return testing::AssertionSuccess();
    testing::AssertionResult box = shows(texts::kRightAnswer);
    if (!box) return box;
    tab_.key("Enter", "Enter", 13);
    return testing::AssertionSuccess();
  }

 private:
  void press(const rt::InputEvent& e) { pupil_page::press(tab_, e); }
  // A row of the drill's screen as the run time writes it (the page draws ² over two cells).
  std::string row(int r) {
    json text =
        tab_.eval("document.querySelectorAll('#screen > .row')[" + std::to_string(r) + "].textContent");
    std::string s = text.is_string() ? text.get<std::string>() : "";
    for (std::size_t at = s.find("²"); at != std::string::npos; at = s.find("²", at + 3))
      s.insert(at + 2, " ");
    return s;
  }
  testing::AssertionResult shows(const std::string& text) {
    return becomes(tab_, "document.getElementById('screen').textContent.includes(" + json(text).dump() + ")",
                   true);
  }

  cdp::Tab tab_;
};

// The map as the page shows it: each row's header and its counts by
// pattern (those above zero), with the row's total.
constexpr const char* kMap =
    "(() => { const t = document.getElementById('map-table'); if (t.hidden) return []; "
    "const ids = Array.from(t.tHead.rows[0].querySelectorAll('button[data-pattern]'), b => "
    "b.dataset.pattern); "
    "return Array.from(t.tBodies[0].rows, r => [r.cells[0].textContent, Object.fromEntries(ids.map((id, i) "
    "=> "
    "[id, Number(r.cells[i + 1].textContent)]).filter(e => e[1] > 0)), Number(r.cells[ids.length + "
    "1].textContent)]); })()";

class ClassMapBrowser : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(browser_.start(1366, 768)) << browser_.error();
    web::ServerConfig config = wstest::scripted_config(time_);
    config.events = &store_;
    server_ = std::make_unique<wstest::TestServer>(std::move(config));
  }
  std::string teacher_address(const std::string& code) {
    return address(server_->port(), "/c/" + code + "/teacher#" + server_->teacher_key().hex());
  }
  testing::AssertionResult open_teacher(cdp::Tab& tab) {
    return becomes(tab, "!!document.getElementById('view') && !document.getElementById('view').hidden", true,
                   10000ms);
  }
  // The record's wrong answers of class `code` as the map shows them:
  // [name, {pattern: count}, total] by name.
  json recorded_map(const std::string& code, const std::string& also = "") {
    std::map<std::string, std::pair<json, int>> by;
    for (const auto& r : sqltest::rows(
             records_, "SELECT name, coalesce(mistake, ''), count(*) FROM expansions WHERE class = '" + code +
                           "' AND correct = 0" + also + " GROUP BY 1, 2")) {
      auto& [counts, total] = by[r[0].empty() ? texts::kPageTeacherNoName : r[0]];
      counts[r[1]] = std::stoi(r[2]);
      total += std::stoi(r[2]);
    }
    json out = json::array();
    for (auto& [name, c] : by) out.push_back(json::array({name, c.first, c.second}));
    return out;
  }
  // Waits until the page's map is the record's.
  testing::AssertionResult map_is_the_records(cdp::Tab& tab, const std::string& code,
                                              const std::string& also = "") {
    json want = recorded_map(code, also), got;
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < deadline;) {
      if ((got = shown_map(tab)) == want) return testing::AssertionSuccess();
      std::this_thread::sleep_for(50ms);
    }
    return testing::AssertionFailure() << "the page's map\n"
                                       << got.dump() << "\nthe record's\n"
                                       << want.dump();
  }
  // The same of the page, by name, without the rows of pupils with no wrong answer.
  json shown_map(cdp::Tab& tab) {
    json rows = tab.eval(kMap);
    std::map<std::string, json> by;
    if (rows.is_array())
      for (const json& r : rows)
        if (r[2].get<int>() > 0) by[r[0].get<std::string>()] = r;
    json out = json::array();
    for (auto& [name, r] : by) out.push_back(r);
    return out;
  }

  cmdtest::ScratchDir dir_;
  std::string records_ = dir_.path() + "/records.db";
  web::RecordStore store_{records_};
  wstest::ScriptedTime time_;
  std::unique_ptr<wstest::TestServer> server_;
  cdp::Chromium browser_;
};

TEST_F(ClassMapBrowser, ThirtyPupilsTheMapsCountsAreTheRecordsAndItsCellsListTheAnswers) {
  struct Pupil {
    const char* name;
    const char* answers;  // R right, r both signs turned, o one sign, s a slip, b the constants left empty
  };
  const Pupil pupils[] = {
      {"青木 さくら", "RRo"},
      {"石井 はると", "rrrR"},
      {"上田 ゆい", "oRo"},
      {"江藤 そうた", ""},
      {"大野 ひなた", "RRRR"},
      {"加藤 りく", "bbsb"},
      {"木村 あおい", "Rr"},
      {"工藤 れん", "os"},
      {"小林 めい", "RoRo"},
      {"佐藤 ゆうと", "ss"},
      {"清水 こはる", "RRR"},
      {"鈴木 いつき", "rosb"},
      {"高橋 えま", "R"},
      {"田中 かいと", "ooo"},
      {"土屋 りお", "RrR"},
      {"中村 そら", "Rb"},
      {"西田 ゆな", "oR"},
      {"野口 たくみ", "r"},
      {"橋本 みお", "RRRs"},
      {"林 あさひ", "RR"},
      {"藤井 ことね", "oooo"},
      {"堀 けんと", "RRr"},
      {"松本 ひまり", ""},
      {"村上 しょう", "sR"},
      {"森 あんな", "Ro"},
      {"山口 だいち", "rRoR"},
      {"吉田 のあ", "b"},
      {"渡辺 ゆず", "RR"},
      {"29", "o"},
      {"", "rs"},
  };
  cdp::Tab teacher(browser_, teacher_address("3-1"));
  ASSERT_TRUE(open_teacher(teacher));
  EXPECT_EQ(teacher.eval("document.getElementById('map-none').hidden"), false);
  // Two of them on their own pages in the browser, key by key; the others
  // over the pages' protocol, as thirty tabs would be more than a test
  // machine holds.
  const std::set<std::string> in_browser = {"上田 ゆい", "工藤 れん"};
  std::vector<std::unique_ptr<BrowserPupil>> tabs;
  auto rows_of = [&](const std::string& name) {
    return sqltest::rows(records_, "SELECT count(*) FROM expansions WHERE name = '" + name + "'")[0][0];
  };
  std::vector<std::unique_ptr<wstest::PageClient>> pages;
  for (const Pupil& p : pupils) {
    SCOPED_TRACE(p.name);
    if (in_browser.count(p.name)) {
      auto& tab = *tabs.emplace_back(std::make_unique<BrowserPupil>(browser_, server_->port(), "3-1"));
      ASSERT_TRUE(tab.start(p.name));
      for (const char* a = p.answers; *a; ++a) {
        const std::string before = rows_of(p.name);
        ASSERT_TRUE(tab.answer(ways().at(*a), [&] { return rows_of(p.name) != before; }));
        time_.advance(4000);
      }
      pages.emplace_back();  // its place among the pupils
      continue;
    }
    auto& page = *pages.emplace_back(std::make_unique<wstest::PageClient>());
    ASSERT_TRUE(page.open(server_->port(), wstest::pupil_handshake("3-1")));
    ASSERT_TRUE(page.send(web::NameMessage{p.name}));
    ASSERT_NO_FATAL_FAILURE(wstest::open_drill(page, 'a'));
    for (const char* a = p.answers; *a; ++a) {
      if (*a == 'b')
        ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(page));
      else
        ASSERT_NO_FATAL_FAILURE(wstest::answer_with(page, ways().at(*a)));
      time_.advance(4000);
    }
  }
  // The map, live: its counts are the record's, pupil by pupil and pattern by pattern.
  json recorded = recorded_map("3-1");
  ASSERT_GE(recorded.size(), 20u) << recorded.dump();
  EXPECT_TRUE(map_is_the_records(teacher, "3-1"));
  // Every pupil has a row, those without a wrong answer too; the patterns
  // are headed by their names in the texts' words.
  EXPECT_EQ(teacher.eval("document.getElementById('map-table').tBodies[0].rows.length"), 30);
  json heads = teacher.eval(
      "Array.from(document.querySelectorAll('#map-table thead button[data-pattern]'), b => "
      "[b.dataset.pattern, "
      "b.textContent])");
  ASSERT_TRUE(heads.is_array() && !heads.empty()) << heads.dump();
  for (const json& h : heads) {
    bool named = false;
    for (const texts::MistakeText& m : texts::kMistakes) named |= h[0] == m.id && h[1] == m.name;
    EXPECT_TRUE(named) << h.dump();
  }

  // A pattern chosen marks its pupils: in the map, and on their tiles by its name.
  teacher.front();
  teacher.eval("document.querySelector('#map-table thead button[data-pattern=\"one-sign\"]').click()");
  std::vector<std::string> one_sign;
  for (const json& r : recorded)
    if (r[1].contains("one-sign")) one_sign.push_back(r[0].get<std::string>());
  ASSERT_GE(one_sign.size(), 5u);
  std::sort(one_sign.begin(), one_sign.end());
  EXPECT_TRUE(becomes(teacher,
                      "Array.from(document.querySelectorAll('#map-table tbody tr[data-marked=\"true\"] th'), "
                      "t => t.textContent).sort()",
                      json(one_sign)));
  EXPECT_EQ(teacher.eval("Array.from(document.querySelectorAll('#tiles .tile[data-marked=\"true\"]'), t => "
                         "t.querySelector('.name').textContent).sort()"),
            json(one_sign));
  EXPECT_EQ(teacher.eval("[...new Set(Array.from(document.querySelectorAll('#tiles .tile .mark'), m => "
                         "m.textContent))]"),
            json::array({std::string(texts::kPageTeacherMapMark) + "符号が片方違う"}));
  EXPECT_EQ(
      teacher.eval("document.getElementById('map-marked').textContent"),
      "符号が片方違う" + std::string(texts::kPageTeacherMapMarked) + std::to_string(one_sign.size()) + "人");

  // A cell chosen lists that pupil's answers with the pattern, as the record kept them.
  teacher.eval(
      "Array.from(document.querySelectorAll('#map-table tbody tr')).find(r => r.cells[0].textContent === "
      "'藤井 ことね').querySelector('button[data-mistake=\"one-sign\"]').click()");
  sqltest::Rows kept = sqltest::rows(
      records_,
      "SELECT answer FROM expansions WHERE name = '藤井 ことね' AND mistake = 'one-sign' ORDER BY id DESC");
  ASSERT_EQ(kept.size(), 4u);
  json answers = json::array();
  for (const auto& r : kept) answers.push_back(r[0]);
  EXPECT_TRUE(becomes(teacher,
                      "Array.from(document.querySelectorAll('#map-answers-table tbody tr'), r => "
                      "r.cells[2].textContent)",
                      answers));
  EXPECT_EQ(
      teacher.eval("[document.getElementById('map-answers-title').textContent, document.activeElement.id]"),
      json::array({"藤井 ことね" + std::string(texts::kPageTeacherMapAnswersOf) + "符号が片方違う",
                   "map-answers-title"}));
  // The coefficients that were wrong, as the record has them.
  sqltest::Rows parts =
      sqltest::rows(records_,
                    "SELECT wrong_x2, wrong_x, wrong_constant FROM expansions WHERE name = '藤井 "
                    "ことね' AND mistake = 'one-sign' ORDER BY id DESC LIMIT 1");
  ASSERT_EQ(parts.size(), 1u);
  std::string named;
  const char* const kParts[] = {texts::kSquareCoefficient, texts::kXCoefficient, texts::kConstantTerm};
  for (std::size_t i = 0; i < 3; ++i)
    if (parts[0][i] == "1") named += (named.empty() ? "" : texts::kListSeparator) + std::string(kParts[i]);
  EXPECT_NE(named, "");
  EXPECT_EQ(teacher.eval("document.querySelector('#map-answers-table tbody tr').cells[3].textContent"),
            named);
  // A fifth such answer while it is open: the list follows.
  ASSERT_NO_FATAL_FAILURE(wstest::answer_with(*pages[20], ways().at('o')));
  EXPECT_TRUE(becomes(teacher, "document.querySelectorAll('#map-answers-table tbody tr').length", 5));
  EXPECT_TRUE(map_is_the_records(teacher, "3-1"));

  // For a screen reader: a table named by its caption, each count with its
  // pupil's row header and its pattern's column header.
  ASSERT_FALSE(teacher.command("Accessibility.enable").contains("error"));
  json tree = teacher.command("Accessibility.getFullAXTree");
  ASSERT_TRUE(tree.contains("nodes")) << tree.dump().substr(0, 400);
  std::map<std::string, std::set<std::string>> by_role;
  for (const json& n : tree["nodes"])
    if (n.contains("role") && n.contains("name"))
      by_role[n["role"].value("value", "")].insert(n["name"].value("value", ""));
  EXPECT_TRUE(by_role["table"].count(texts::kPageTeacherMapCaption)) << json(by_role["table"]).dump();
  for (const char* name : {"藤井 ことね", "29", texts::kPageTeacherNoName})
    EXPECT_TRUE(by_role["rowheader"].count(name)) << name;
  EXPECT_TRUE(by_role["columnheader"].count("符号が片方違う")) << json(by_role["columnheader"]).dump();

  // Beside the tiles at 1366x768 and on a projector's 1920x1080: the map in
  // view at the right, nothing cut off sideways, its type not too small.
  struct Size {
    int width, height;
    const char* file;
  };
  for (Size size :
       {Size{1366, 768, "teacher_30_map_1366x768.png"}, Size{1920, 1080, "teacher_30_map_1920x1080.png"}}) {
    SCOPED_TRACE(size.file);
    ASSERT_TRUE(teacher.emulate(size.width, size.height, 1));
    std::this_thread::sleep_for(300ms);
    json out = teacher.eval(
        "(() => { const side = document.getElementById('side').getBoundingClientRect(); "
        "const tiles = document.getElementById('tiles').getBoundingClientRect(); "
        "const map = document.getElementById('map-scroll').getBoundingClientRect(); "
        "return [side.left >= tiles.right, side.right <= innerWidth, map.top < innerHeight - 100, "
        "document.documentElement.scrollWidth <= innerWidth, "
        "parseFloat(getComputedStyle(document.getElementById('map-table')).fontSize)]; })()");
    ASSERT_TRUE(out.is_array()) << out.dump();
    EXPECT_EQ(out[0], true) << "the map is not beside the tiles";
    EXPECT_EQ(out[1], true) << "the map runs off the right";
    EXPECT_EQ(out[2], true) << "the map is below the fold";
    EXPECT_EQ(out[3], true) << "scrolls sideways";
    EXPECT_GE(out[4].get<double>(), 13.0);
    save_screenshot(teacher, size.file);
  }
}

// With a task for the class, the map may count the task's drill and level
// only: its counts are then the record's of that drill and level.
TEST_F(ClassMapBrowser, LimitedToTheClassesTaskTheMapCountsItsDrillAndLevelOnly) {
  wstest::PageClient a, b, c;
  for (auto [page, name, drill] : {std::tuple{&a, "青木 さくら", 'a'}, std::tuple{&b, "石井 はると", 'c'},
                                   std::tuple{&c, "上田 ゆい", 'c'}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(page->open(server_->port(), wstest::pupil_handshake("2-2")));
    ASSERT_TRUE(page->send(web::NameMessage{name}));
    ASSERT_NO_FATAL_FAILURE(wstest::open_drill(*page, drill));
  }
  ASSERT_NO_FATAL_FAILURE(wstest::answer_with(a, ways().at('o')));
  ASSERT_NO_FATAL_FAILURE(wstest::answer_with(a, ways().at('r')));
  ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(b));
  ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(b));
  ASSERT_NO_FATAL_FAILURE(wstest::answer_wrong(c));
  cdp::Tab teacher(browser_, teacher_address("2-2"));
  ASSERT_TRUE(open_teacher(teacher));
  ASSERT_TRUE(map_is_the_records(teacher, "2-2"));
  EXPECT_EQ(teacher.eval("document.getElementById('map-task-only').disabled"), true);
  // Today's task: the (x＋a)(x－a) drill, level 1.
  teacher.eval(
      "(() => { const d = document.getElementById('task-drill'); d.value = 'case3'; d.dispatchEvent(new "
      "Event('change')); document.getElementById('task-level').value = '1'; "
      "document.getElementById('task-right').value = '5'; document.getElementById('task-set').click(); })()");
  ASSERT_TRUE(becomes(teacher, "document.getElementById('map-task-only').disabled", false));
  teacher.eval("document.getElementById('map-task-only').click()");
  const std::string task = " AND drill = 'case3' AND level = 1";
  ASSERT_FALSE(recorded_map("2-2", task).empty());
  EXPECT_NE(recorded_map("2-2", task), recorded_map("2-2"));
  EXPECT_TRUE(map_is_the_records(teacher, "2-2", task));
  // A new answer outside the task changes nothing shown.
  ASSERT_NO_FATAL_FAILURE(wstest::answer_with(a, ways().at('o')));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(map_is_the_records(teacher, "2-2", task));
  // Unlimited again: everything.
  teacher.eval("document.getElementById('map-task-only').click()");
  EXPECT_TRUE(map_is_the_records(teacher, "2-2"));
  // The task taken away: the choice goes with it.
  teacher.eval("document.getElementById('task-clear').click()");
  EXPECT_TRUE(becomes(teacher,
                      "[document.getElementById('map-task-only').disabled, "
                      "document.getElementById('map-task-only').checked]",
                      json::array({true, false})));
}

// The class's address at the server's own machine, as text and as a QR
// code of it, small beside the map and large over the page; the class's
// name, set on the teacher's page, kept by the server, on the pupils' page.
TEST_F(ClassMapBrowser, TheClassesAddressAndNameOnTheTeachersAndThePupilsPages) {
  cdp::Tab teacher(browser_, teacher_address("2-4"));
  ASSERT_TRUE(open_teacher(teacher));
  const std::string pupils = address(server_->port(), "/c/2-4/");
  ASSERT_TRUE(becomes(teacher, "document.getElementById('join-address').textContent", pupils));
  // The code drawn is the address's: as many dark squares as it has dark modules.
  int dark = 0;
  for (const auto& row : web::qr_modules(pupils))
    for (bool d : row) dark += d;
  ASSERT_GT(dark, 0);
  EXPECT_EQ(teacher.eval(
                "(document.querySelector('#join-qr path.dark').getAttribute('d').match(/M/g) || []).length"),
            dark);
  // 大きく表示: over the whole page, the code most of the window's height.
  teacher.front();
  teacher.eval("document.getElementById('join-large').click()");
  ASSERT_TRUE(becomes(teacher, "!document.getElementById('join-big').hidden", true));
  json big = teacher.eval(
      "(() => { const r = document.getElementById('join-big-qr').getBoundingClientRect(); return [r.height / "
      "innerHeight, document.getElementById('join-big-address').textContent, document.activeElement.id, "
      "document.getElementById('view').inert]; })()");
  ASSERT_TRUE(big.is_array()) << big.dump();
  EXPECT_GE(big[0].get<double>(), 0.6);
  EXPECT_EQ(big[1], pupils);
  EXPECT_EQ(big[2], "join-big-close");
  EXPECT_EQ(big[3], true);
  save_screenshot(teacher, "teacher_address_large.png");
  teacher.key("Escape", "Escape", 27);
  ASSERT_TRUE(becomes(teacher, "document.getElementById('join-big').hidden", true));
  EXPECT_EQ(teacher.eval("document.activeElement.id"), "join-large");

  // A name in Japanese beside the code: on this page, on another teacher's page, on the pupils'.
  cdp::Tab pupil(browser_, pupils);
  ASSERT_TRUE(pupil_page::skip_name_prompt(pupil));
  teacher.front();
  teacher.eval("document.getElementById('title-text').focus()");
  teacher.insert_text("２年４組");
  teacher.eval("document.getElementById('title-set').click()");
  const std::string heading = std::string(texts::kPageTeacherClass) + "2-4 ２年４組";
  EXPECT_TRUE(becomes(teacher, "document.getElementById('class-name').textContent", heading));
  cdp::Tab second(browser_, teacher_address("2-4"));
  ASSERT_TRUE(open_teacher(second));
  EXPECT_TRUE(becomes(second,
                      "[document.getElementById('class-name').textContent, "
                      "document.getElementById('title-text').value]",
                      json::array({heading, "２年４組"})));
  pupil.eval("location.reload()");
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(
      becomes(pupil,
              "document.readyState === 'complete' && !document.getElementById('class-title').hidden && "
              "document.getElementById('class-title').textContent",
              "２年４組", 10000ms));
  EXPECT_EQ(pupil.eval("document.getElementById('class-title').tagName"), "H1");
  // Another class's pupils see no name.
  cdp::Tab other(browser_, address(server_->port(), "/c/2-5/"));
  ASSERT_TRUE(pupil_page::skip_name_prompt(other));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(other.eval("document.getElementById('class-title').hidden"), true);
  // A name that cannot be shown is refused in words, and the one set stays.
  teacher.front();
  teacher.eval("document.getElementById('title-text').value = 'a\\u202eb'");
  teacher.eval("document.getElementById('title-set').click()");
  EXPECT_TRUE(becomes(teacher, "document.getElementById('title-result').textContent",
                      texts::kPageTeacherClassTitleRefused));
  EXPECT_EQ(second.eval("document.getElementById('class-name').textContent"), heading);

  // The pupil's page on a phone, upright and sideways, with the class's name over the screen.
  ASSERT_TRUE(pupil.touch_screen());
  for (const auto& [w, h, file] :
       {std::tuple{390, 844, "pupil_phone_upright.png"}, std::tuple{844, 390, "pupil_phone_sideways.png"}}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(pupil.emulate(w, h, 3, true));
    std::this_thread::sleep_for(400ms);
    json fits = pupil.eval(
        "(() => { const s = document.getElementById('screen').getBoundingClientRect(); "
        "const t = document.getElementById('class-title').getBoundingClientRect(); "
        "return [s.top >= t.bottom - 1, !document.getElementById('class-title').hidden]; })()");
    EXPECT_EQ(fits, json::array({true, true})) << fits.dump();
    save_screenshot(pupil, file);
  }
}

// Opened by the school's name for the machine (or through a proxy), the
// page gives the pupils that name: the address the teacher's browser
// reached, with the machine's own after it.
TEST(ClassAddressByName, TheTeachersOwnNameForTheServerComesFirst) {
  cdp::Chromium browser;
  ASSERT_TRUE(browser.start(1366, 768, {"--host-resolver-rules=MAP drill.school.example 127.0.0.1"}))
      << browser.error();
  web::ServerConfig config = wstest::scripted_config();
  config.allow_hosts = {"drill.school.example"};
  wstest::TestServer server(config);
  const std::string at = "http://drill.school.example:" + std::to_string(server.port());
  cdp::Tab teacher(browser, at + "/c/A/teacher#" + server.teacher_key().hex());
  EXPECT_TRUE(
      becomes(teacher,
              "document.readyState === 'complete' && [document.getElementById('join-address').textContent, "
              "document.getElementById('join-other').textContent]",
              json::array({at + "/c/A/",
                           std::string(texts::kPageTeacherJoinOther) + address(server.port(), "/c/A/")}),
              10000ms));
}

}  // namespace
