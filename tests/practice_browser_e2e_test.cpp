// The practice page in a real browser: Chromium opens /practice/ of a
// classroom server once, then the server goes away and the tab goes
// offline; after a reload the page still starts from the service worker's
// store, and the drill, running in the tab's own module, judges a wrong
// and a right answer, which the page keeps in the browser. A pupil of the
// class list, whose device holds their join code, brings them home to the
// class's record once the server is reachable again, each once however
// often the page sends them; without a code nothing leaves the tablet.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "record/record_history.h"
#include "record/record_reader.h"
#include "record/record_store.h"
#include "runtime/clock_random.h"
#include "teacher/class_list.h"
#include "teacher/history_json.h"
#include "teacher/join_code.h"
#include "tests/support/chromium.h"
#include "tests/support/commands.h"
#include "tests/support/drill_answers.h"
#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/page_keys.h"
#include "tests/support/pupil_page.h"
#include "tests/support/raw_http.h"
#include "tests/support/sqlite_rows.h"
#include "tests/support/test_server.h"

namespace {

using namespace std::chrono_literals;
using cdp::json;
using pupil_page::becomes;

constexpr const char* kSaid = "document.getElementById('said').textContent";

std::string row_text(cdp::Tab& tab, int row) {
  json t = tab.eval("document.querySelectorAll('#screen > .row')[" + std::to_string(row) + "].textContent");
  return t.is_string() ? t.get<std::string>() : "";
}

testing::AssertionResult shows(cdp::Tab& tab, const std::string& text) {
  return becomes(tab, "document.getElementById('screen').textContent.includes(" + json(text).dump() + ")",
                 true);
}

void keys(cdp::Tab& tab, const std::string& terminal_keys) {
  for (const rt::InputEvent& e : e2e::events_of(terminal_keys)) ASSERT_TRUE(pupil_page::press(tab, e));
}

// Alt and a letter, as the terminal sends it.
void alt(cdp::Tab& tab, char letter) { keys(tab, std::string("\x1b") + letter); }

bool offline(cdp::Tab& tab, bool on) {
  if (tab.command("Network.enable").contains("error")) return false;
  return !tab.command("Network.emulateNetworkConditions",
                      {{"offline", on}, {"latency", 0}, {"downloadThroughput", -1}, {"uploadThroughput", -1}})
              .contains("error");
}

// A wrong answer (both constants 0: x², never the problem), then 出題
// until a problem whose right answer the tests know, and that answer.
void wrong_then_right(cdp::Tab& tab) {
  alt(tab, 'a');
  keys(tab, e2e::AnswerKeys().pass().number(0).pass().number(0).then_expand());
  ASSERT_TRUE(becomes(tab, std::string(kSaid) + ".startsWith('不正解です。')", true));
  std::optional<std::string> right;
  for (int n = 0; n < 100 && !(right = e2e::right_answer_keys('a', row_text(tab, e2e::kProblemRow))); ++n) {
    std::string before = row_text(tab, e2e::kProblemRow);
    alt(tab, 'a');
    ASSERT_TRUE(becomes(tab,
                        "document.querySelectorAll('#screen > .row')[" + std::to_string(e2e::kProblemRow) +
                            "].textContent !== " + json(before).dump(),
                        true));
  }
  ASSERT_TRUE(right) << row_text(tab, e2e::kProblemRow);
  keys(tab, *right);
  ASSERT_TRUE(becomes(tab, kSaid, "正解です。"));
}

TEST(PracticeBrowser, PlaysOfflineAfterAReloadOnceOpened) {
  if (cdp::find_chromium().empty()) GTEST_SKIP() << "no chromium";
  cdp::Chromium browser;
  ASSERT_TRUE(browser.start()) << browser.error();
  std::optional<wstest::TestServer> server(std::in_place);
  cdp::Tab tab(browser, "http://127.0.0.1:" + std::to_string(server->port()) + "/practice/");
  ASSERT_TRUE(tab.ok());
  ASSERT_TRUE(pupil_page::skip_name_prompt(tab));
  ASSERT_TRUE(shows(tab, "（ｘ＋ａ）（ｘ＋ｂ）型"));
  // The worker has stored the page once it controls the tab.
  ASSERT_TRUE(becomes(tab,
                      "navigator.serviceWorker.ready.then(() => caches.open('solnika-practice')).then(s => "
                      "s.keys()).then(k => k.length > 0 && !!navigator.serviceWorker.controller)",
                      true, 10000ms));
  // It can go on a tablet's home screen: the browser finds nothing missing.
  json installable = tab.command("Page.getInstallabilityErrors");
  ASSERT_TRUE(installable.contains("installabilityErrors")) << installable.dump();
  EXPECT_EQ(installable["installabilityErrors"], json::array()) << installable.dump();

  // No server and no network: only what the tab keeps.
  server.reset();
  ASSERT_FALSE(tab.command("Network.enable").contains("error"));
  ASSERT_FALSE(
      tab.command("Network.emulateNetworkConditions",
                  {{"offline", true}, {"latency", 0}, {"downloadThroughput", -1}, {"uploadThroughput", -1}})
          .contains("error"));
  tab.eval("location.reload()");
  ASSERT_TRUE(
      becomes(tab, "document.readyState === 'complete' && performance.getEntriesByType('navigation')[0].type",
              "reload", 10000ms));
  ASSERT_TRUE(pupil_page::skip_name_prompt(tab));
  ASSERT_TRUE(shows(tab, "（ｘ＋ａ）（ｘ＋ｂ）型"));
  tab.front();

  alt(tab, 'a');
  ASSERT_TRUE(shows(tab, "第１問"));
  // 出題, then 展開 with both constants 0: x², never the problem.
  alt(tab, 'a');
  keys(tab, e2e::AnswerKeys().pass().number(0).pass().number(0).then_expand());
  ASSERT_TRUE(becomes(tab, std::string(kSaid) + ".startsWith('不正解です。')", true));

  // 出題 until a problem whose right answer the tests know, then that answer.
  std::optional<std::string> right;
  for (int n = 0; n < 100 && !(right = e2e::right_answer_keys('a', row_text(tab, e2e::kProblemRow))); ++n) {
    std::string before = row_text(tab, e2e::kProblemRow);
    alt(tab, 'a');
    ASSERT_TRUE(becomes(tab,
                        "document.querySelectorAll('#screen > .row')[" + std::to_string(e2e::kProblemRow) +
                            "].textContent !== " + json(before).dump(),
                        true));
  }
  ASSERT_TRUE(right) << row_text(tab, e2e::kProblemRow);
  keys(tab, *right);
  ASSERT_TRUE(becomes(tab, kSaid, "正解です。"));

  // Both kept in the browser, each once with an id of its own, and still
  // there after another reload.
  const std::string kept =
      "SolnikaAnswers.all().then(a => JSON.stringify(a.map(r => [r.drill, r.right, r.id.length]).sort()) + ' "
      "' + "
      "new Set(a.map(r => r.id)).size)";
  const std::string both = R"([["case1",false,32],["case1",true,32]] 2)";
  ASSERT_TRUE(becomes(tab, kept, both));
  tab.eval("location.reload()");
  ASSERT_TRUE(pupil_page::skip_name_prompt(tab));
  ASSERT_TRUE(shows(tab, "（ｘ＋ａ）（ｘ＋ｂ）型"));
  EXPECT_TRUE(becomes(tab, kept, both));
}

TEST(PracticeBrowser, AnswersGivenOfflineComeHomeOnceEachWithThePupilsCode) {
  if (cdp::find_chromium().empty()) GTEST_SKIP() << "no chromium";
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  web::RecordStore store(file);
  auto lists = std::make_shared<web::ClassLists>(&store);
  ASSERT_EQ(lists->put("3-1", {{12, "佐藤 華子"}}), web::ClassLists::Done::kDone);
  const web::ListedPupil pupil = lists->pupils("3-1").at(0);
  web::ServerConfig config = wstest::scripted_config();
  config.class_lists = lists;
  config.events = &store;
  config.keep_practice = [&store](const web::ListedPupil& who, const std::vector<web::PracticeAnswer>& a) {
    return store.keep_practice(who, a);
  };
  config.write_history = [&file](const std::string& class_code, int days) -> std::optional<std::string> {
    web::history::Span span = web::history::last_days(rt::SystemClock().unix_ms(), days);
    return web::history_json(web::read_history(web::RecordReader(file), class_code, span), class_code, span)
        .dump();
  };
  wstest::TestServer server(config);
  const std::string at = "http://127.0.0.1:" + std::to_string(server.port());
  const std::string count = "SELECT count(*) FROM expansions";

  cdp::Chromium browser;
  ASSERT_TRUE(browser.start()) << browser.error();
  cdp::Tab tab(browser, at + "/c/3-1/practice/");
  ASSERT_TRUE(tab.ok());
  ASSERT_TRUE(pupil_page::skip_name_prompt(tab));
  ASSERT_TRUE(shows(tab, "（ｘ＋ａ）（ｘ＋ｂ）型"));
  ASSERT_TRUE(becomes(tab, "navigator.serviceWorker.ready.then(() => !!navigator.serviceWorker.controller)",
                      true, 10000ms));
  tab.front();
  // No code on this device: the answers stay in the tab, and no request carries them.
  alt(tab, 'a');
  ASSERT_TRUE(shows(tab, "第１問"));
  wrong_then_right(tab);
  ASSERT_TRUE(becomes(tab, "SolnikaAnswers.all().then(a => a.length)", 2));
  EXPECT_EQ(tab.eval("SolnikaAnswers.sync()"), 0);
  EXPECT_EQ(
      tab.eval("performance.getEntriesByType('resource').filter(e => e.name.endsWith('/answers')).length"),
      0);
  EXPECT_EQ(sqltest::rows(file, count), (sqltest::Rows{{"0"}}));

  // Those answers are left out of what follows: the tab forgets them.
  tab.eval(
      "new Promise(ok => { const d = indexedDB.open('solnika-practice', 1); d.onsuccess = () => { const t = "
      "d.result.transaction('answers', 'readwrite'); t.objectStore('answers').clear(); t.oncomplete = () => "
      "ok(true); }; })");
  ASSERT_TRUE(becomes(tab, "SolnikaAnswers.all().then(a => a.length)", 0));
  // The pupil's card: its address brings the code, which the page keeps;
  // the page opens from the worker's store with no network.
  ASSERT_TRUE(offline(tab, true));
  tab.eval("location.hash = " + json("#join=" + web::shown_join_code(pupil.code)).dump() +
           "; location.reload()");
  ASSERT_TRUE(
      becomes(tab, "document.readyState === 'complete' && performance.getEntriesByType('navigation')[0].type",
              "reload", 10000ms));
  ASSERT_TRUE(
      becomes(tab, "localStorage.getItem('solnika.code.3-1') !== null && location.hash === ''", true));
  ASSERT_TRUE(pupil_page::skip_name_prompt(tab));
  ASSERT_TRUE(shows(tab, "（ｘ＋ａ）（ｘ＋ｂ）型"));
  tab.front();
  alt(tab, 'a');
  ASSERT_TRUE(shows(tab, "第１問"));
  wrong_then_right(tab);
  // Offline, the upload fails and the answers wait in the tab, unsent.
  ASSERT_TRUE(becomes(tab, "SolnikaAnswers.all().then(a => a.filter(r => !r.sent).length)", 2));
  EXPECT_EQ(tab.eval("SolnikaAnswers.sync().then(() => 'sent', () => 'failed')"), "failed");
  EXPECT_EQ(sqltest::rows(file, count), (sqltest::Rows{{"0"}}));

  // Back online: both come home, under the pupil of the list, as practice.
  ASSERT_TRUE(offline(tab, false));
  // (The page tries when the browser says it is online; the test does too.)
  tab.eval("SolnikaAnswers.sync()");
  ASSERT_TRUE(becomes(tab, "SolnikaAnswers.all().then(a => a.filter(r => r.sent).length)", 2));
  // Sent again, all of them, as a page whose response was lost does: the same two rows.
  EXPECT_EQ(tab.eval("SolnikaAnswers.sync({again: true})"), 2);
  const std::string rows =
      "SELECT correct, name, pupil, session IS NULL, length(practice_id) FROM expansions ORDER BY correct";
  const std::string id = std::to_string(pupil.id);
  EXPECT_EQ(sqltest::rows(file, rows),
            (sqltest::Rows{{"0", "佐藤 華子", id, "1", "32"}, {"1", "佐藤 華子", id, "1", "32"}}));
  EXPECT_EQ(sqltest::rows(file, "SELECT count(DISTINCT practice_id) FROM expansions"),
            (sqltest::Rows{{"2"}}));

  // The teacher's history: practice at home, apart from the lessons.
  std::string res = wstest::exchange(
      server.port(),
      "GET /c/3-1/teacher/history.json?days=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
          "\r\nAuthorization: Bearer " + server.teacher_key().hex() + "\r\nConnection: close\r\n\r\n");
  ASSERT_EQ(wstest::status(res), 200) << res;
  json all = json::parse(wstest::body(res))["whole_class"]["all"];
  EXPECT_EQ(json::array({all["answers"], all["home_answers"], all["home_right"]}), json::array({0, 2, 1}));
}

}  // namespace
