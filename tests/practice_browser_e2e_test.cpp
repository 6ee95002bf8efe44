// The practice page in a real browser: Chromium opens /practice/ of a
// classroom server once, then the server goes away and the tab goes
// offline; after a reload the page still starts from the service worker's
// store, and the drill, running in the tab's own module, judges a wrong
// and a right answer, which the page keeps in the browser.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/chromium.h"
#include "tests/support/drill_answers.h"
#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/page_keys.h"
#include "tests/support/pupil_page.h"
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

}  // namespace
