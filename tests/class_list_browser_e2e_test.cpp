// The class list on the teacher's page in a real browser: read from CSV
// files as spreadsheets write them (UTF-8 with and without a byte order
// mark, Shift_JIS), printed as join cards to a PDF whose QR codes each
// decode (pdftoppm, zbarimg) to that pupil's own address; a pupil who opens
// their card's address on one device and then on another is one pupil on
// the teacher's page and in the record; a renewed code joins nobody; a
// class that takes only its list's pupils keeps a name at the door.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "record/record_store.h"
#include "teacher/class_list.h"
#include "tests/support/chromium.h"
#include "tests/support/commands.h"
#include "tests/support/pupil_page.h"
#include "tests/support/sqlite_rows.h"
#include "tests/support/test_server.h"
#include "texts/texts.h"

namespace {

using namespace std::chrono_literals;
using cdp::json;
using pupil_page::becomes;
using sqltest::Rows;

constexpr const char* kClass = "1-A";

// The list as the teacher's page shows it: [number, name, code] rows.
constexpr const char* kListShown =
    "Array.from(document.querySelectorAll('#list-table tbody tr'), r => Array.from(r.cells, c => "
    "c.textContent).slice(0, 3))";

bool has_tools() {
  return cmdtest::run({"sh", "-c", "command -v pdftoppm && command -v zbarimg"}).status == 0;
}

class ClassListBrowser : public testing::Test {
 protected:
  void SetUp() override {
    if (cdp::find_chromium().empty()) GTEST_SKIP() << "no chromium";
    ASSERT_TRUE(has_tools())
        << "pdftoppm (poppler-utils) and zbarimg (zbar-tools) are needed: tools/deps.sh test";
    record_ = std::make_unique<web::RecordStore>(dir_.path() + "/record.db");
    lists_ = std::make_shared<web::ClassLists>(record_.get());
    web::ServerConfig config = wstest::scripted_config(time_);
    config.events = record_.get();
    config.class_lists = lists_;
    server_ = std::make_unique<wstest::TestServer>(std::move(config));
    ASSERT_TRUE(teacher_browser_.start(1366, 768)) << teacher_browser_.error();
  }
  std::string address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_->port()) + path;
  }
  std::string teacher_address() const {
    return address(std::string("/c/") + kClass + "/teacher#" + server_->teacher_key().hex());
  }
  // Chooses `fixture` in the page's file field, as the teacher does.
  testing::AssertionResult import(cdp::Tab& tab, const std::string& fixture) {
    json doc = tab.command("DOM.getDocument");
    if (!doc.contains("root")) return testing::AssertionFailure() << doc.dump();
    json field =
        tab.command("DOM.querySelector", {{"nodeId", doc["root"]["nodeId"]}, {"selector", "#list-file"}});
    if (!field.contains("nodeId")) return testing::AssertionFailure() << field.dump();
    const std::string path = std::string(SOLNIKA_SOURCE_DIR) + "/tests/fixtures/" + fixture;
    json set =
        tab.command("DOM.setFileInputFiles", {{"files", json::array({path})}, {"nodeId", field["nodeId"]}});
    if (set.contains("error")) return testing::AssertionFailure() << set.dump();
    return testing::AssertionSuccess();
  }

  cmdtest::ScratchDir dir_;
  wstest::ScriptedTime time_;
  std::unique_ptr<web::RecordStore> record_;
  std::shared_ptr<web::ClassLists> lists_;
  std::unique_ptr<wstest::TestServer> server_;
  cdp::Chromium teacher_browser_;
};

// A pupil's device: a browser of its own (its own storage), the page of
// `url` open in it.
struct Device {
  cdp::Chromium browser;
  std::unique_ptr<cdp::Tab> tab;
  testing::AssertionResult open(const std::string& url) {
    if (!browser.start(1024, 768)) return testing::AssertionFailure() << browser.error();
    tab = std::make_unique<cdp::Tab>(browser, url);
    if (!tab->ok()) return testing::AssertionFailure() << "no tab";
    return becomes(*tab,
                   "document.readyState === 'complete' && document.getElementById('screen').dataset.state",
                   "open", 10000ms);
  }
  // The (x＋a)(x＋b) drill, and 展開 with the boxes empty.
  testing::AssertionResult expand() {
    tab->front();
    auto alt = [&](char letter) {
      char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
      tab->key(std::string(1, letter), std::string("Key") + up, up, 1);
    };
    alt('a');
    testing::AssertionResult in = becomes(*tab,
                                          "document.getElementById('screen').textContent.includes('" +
                                              std::string(texts::kQuestionBefore) + "')",
                                          true);
    if (!in) return in;
    alt('c');
    return becomes(
        *tab,
        "document.getElementById('said').textContent.includes('" + std::string(texts::kWrongAnswer) + "')",
        true);
  }
};

TEST_F(ClassListBrowser, ImportedPrintedAndJoinedByCardOnTwoDevices) {
  cdp::Tab teacher(teacher_browser_, teacher_address());
  ASSERT_TRUE(becomes(teacher, "!!document.getElementById('view') && !document.getElementById('view').hidden",
                      true, 10000ms));
  ASSERT_TRUE(becomes(teacher, "document.getElementById('list-none').hidden", false));

  // UTF-8 with a byte order mark and a header naming its columns (a third
  // column left out); then without either, full-width numbers; then
  // Shift_JIS, mending number 2's name and adding two.
  ASSERT_TRUE(import(teacher, "class_list_utf8_bom.csv"));
  ASSERT_TRUE(becomes(teacher, "(" + std::string(kListShown) + ").map(r => r.slice(0, 2))",
                      json::array({json::array({"1", "山田 太郎"}), json::array({"2", "佐藤 花子"}),
                                   json::array({"3", "鈴木, 一郎"})})));
  EXPECT_TRUE(becomes(teacher, "document.getElementById('list-result').textContent",
                      "3" + std::string(texts::kPageTeacherListRead)));
  ASSERT_TRUE(import(teacher, "class_list_utf8.csv"));
  ASSERT_TRUE(becomes(teacher, "(" + std::string(kListShown) + ").length", 4));
  ASSERT_TRUE(import(teacher, "class_list_sjis.csv"));
  const json want = json::array({json::array({"1", "山田 太郎"}), json::array({"2", "佐藤 華子"}),
                                 json::array({"3", "鈴木, 一郎"}), json::array({"4", "田中 美咲"}),
                                 json::array({"5", "渡辺 健"}), json::array({"6", "伊藤 さくら"})});
  ASSERT_TRUE(becomes(teacher, "(" + std::string(kListShown) + ").map(r => r.slice(0, 2))", want));
  {
    // Kept to look at: the list on the teacher's page.
    teacher.eval("document.getElementById('class-list').scrollIntoView(); true");
    std::filesystem::path kept = std::filesystem::path(SOLNIKA_BUILD_DIR) / "test-artifacts";
    std::filesystem::create_directories(kept);
    std::ofstream(kept / "class-list.png", std::ios::binary) << teacher.screenshot();
  }
  // The list is the server's, with a code each, as the record keeps it;
  // the codes are hidden until the teacher asks for them.
  std::vector<web::ListedPupil> listed = lists_->pupils(kClass);
  ASSERT_EQ(listed.size(), 6u);
  EXPECT_EQ(teacher.eval("(" + std::string(kListShown) + ")[0][2]"), texts::kPageTeacherListCodeHidden);
  ASSERT_EQ(teacher.eval("document.getElementById('list-codes').click(); true"), true);
  json shown = teacher.eval(kListShown);
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(shown[i][2], listed[i].code.substr(0, 4) + "-" + listed[i].code.substr(4));
    EXPECT_EQ(sqltest::rows(record_->path(),
                            "SELECT name, code FROM pupils WHERE id = " + std::to_string(listed[i].id)),
              (Rows{{listed[i].name, listed[i].code}}));
  }

  // Opened on the server's own machine, the address the cards would name is
  // said to open nowhere else.
  EXPECT_EQ(teacher.eval("document.getElementById('cards-loopback').hidden"), false);
  // The cards, printed from the browser on A4: one QR code per pupil, each
  // of that pupil's own address.
  ASSERT_EQ(teacher.eval("window.print = () => { window.printed = (window.printed || 0) + 1; }; "
                         "document.getElementById('cards-print').click(); true"),
            true);
  ASSERT_TRUE(
      becomes(teacher, "document.getElementById('cards').dataset.state === 'ready' && window.printed", 1));
  json pdf = teacher.command("Page.printToPDF", {{"preferCSSPageSize", true}, {"printBackground", true}});
  ASSERT_TRUE(pdf.contains("data")) << pdf.dump().substr(0, 300);
  const std::string pdf_file = dir_.path() + "/cards.pdf";
  std::ofstream(pdf_file, std::ios::binary) << cdp::base64_decode(pdf["data"].get<std::string>());
  cmdtest::Result pages =
      cmdtest::run({"pdftoppm", "-r", "150", "-gray", "-png", pdf_file, dir_.path() + "/page"});
  ASSERT_EQ(pages.status, 0) << pages.err;
  std::vector<std::string> pngs;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    if (e.path().extension() == ".png") pngs.push_back(e.path().string());
  EXPECT_EQ(pngs.size(), 1u) << "six cards on one page";
  // Kept to look at: the page as it prints.
  if (!pngs.empty()) {
    std::filesystem::path kept = std::filesystem::path(SOLNIKA_BUILD_DIR) / "test-artifacts";
    std::filesystem::create_directories(kept);
    std::filesystem::copy_file(pngs.front(), kept / "class-list-cards.png",
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::multiset<std::string> decoded;
  for (const std::string& png : pngs) {
    cmdtest::Result z = cmdtest::run({"zbarimg", "-q", "--raw", "-Sdisable", "-Sqrcode.enable", png});
    std::istringstream lines(z.out);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) decoded.insert(line);
  }
  std::multiset<std::string> addresses;
  const std::string page = address(std::string("/c/") + kClass + "/");
  for (const web::ListedPupil& p : listed)
    addresses.insert(page + "#join=" + p.code.substr(0, 4) + "-" + p.code.substr(4));
  EXPECT_EQ(decoded, addresses);
  // Each card names the pupil whose address its code holds.
  json cards = teacher.eval(
      "Array.from(document.querySelectorAll('#cards .card'), c => [c.querySelector('.card-who').textContent, "
      "c.dataset.address, c.querySelector('.card-code').textContent])");
  ASSERT_EQ(cards.size(), listed.size()) << cards.dump();
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const std::string code = listed[i].code.substr(0, 4) + "-" + listed[i].code.substr(4);
    EXPECT_EQ(cards[i][0], std::to_string(listed[i].number) + texts::kPageNumberAfter + " " + listed[i].name);
    EXPECT_EQ(cards[i][1], page + "#join=" + code);
    EXPECT_NE(cards[i][2].get<std::string>().find(code), std::string::npos);
  }

  // Hanako (number 2) opens her card's address at school, then at home:
  // no name asked, her number and name shown, one pupil to the teacher.
  const web::ListedPupil& hanako = listed[1];
  const std::string card = page + "#join=" + hanako.code.substr(0, 4) + "-" + hanako.code.substr(4);
  const std::string named = std::string(texts::kPageNameShown) + "2" + texts::kPageNumberAfter + " 佐藤 華子";
  for (const char* where : {"school", "home"}) {
    SCOPED_TRACE(where);
    Device device;
    ASSERT_TRUE(device.open(card));
    ASSERT_TRUE(becomes(*device.tab, "document.getElementById('name').textContent", named));
    EXPECT_EQ(device.tab->eval("document.getElementById('ask').hidden"), true);
    EXPECT_EQ(device.tab->eval("location.hash"), "") << "the code left the address bar";
    ASSERT_TRUE(becomes(teacher,
                        "Array.from(document.querySelectorAll('#tiles .tile .name'), n => n.textContent)"
                        ".includes('2" +
                            std::string(texts::kPageNumberAfter) + " 佐藤 華子')",
                        true));
    // One tile: her school tab (away now) and her home one are one pupil.
    EXPECT_TRUE(becomes(teacher,
                        "Array.from(document.querySelectorAll('#tiles .tile .name'), n => n.textContent)"
                        ".filter(n => n === '2" +
                            std::string(texts::kPageNumberAfter) + " 佐藤 華子').length",
                        1));
    ASSERT_TRUE(device.expand());
    // A reload keeps her: the code stays with the device.
    device.tab->eval("location.reload(); true");
    ASSERT_TRUE(becomes(*device.tab,
                        "document.readyState === 'complete' && "
                        "document.getElementById('name').textContent",
                        named, 10000ms));
  }
  const std::string id = std::to_string(hanako.id);
  EXPECT_EQ(
      sqltest::rows(record_->path(), "SELECT count(*), count(DISTINCT id) FROM sessions WHERE pupil = " + id),
      (Rows{{"2", "2"}}));  // school and home; each reload took its session up again
  EXPECT_EQ(sqltest::rows(record_->path(),
                          "SELECT count(*), min(name), max(name) FROM expansions WHERE pupil = " + id),
            (Rows{{"2", "佐藤 華子", "佐藤 華子"}}));
  EXPECT_EQ(sqltest::rows(record_->path(), "SELECT count(*) FROM expansions WHERE pupil IS NULL"),
            (Rows{{"0"}}));
}

TEST_F(ClassListBrowser, ARenewedCodeJoinsNobodyAndAListOnlyClassAsksForACode) {
  ASSERT_EQ(lists_->put(kClass, {{7, "木村 拓也"}}), web::ClassLists::Done::kDone);
  cdp::Tab teacher(teacher_browser_, teacher_address());
  ASSERT_TRUE(becomes(teacher, "(" + std::string(kListShown) + ").length", 1, 10000ms));
  ASSERT_EQ(teacher.eval("document.getElementById('list-codes').click(); true"), true);
  const std::string old = lists_->pupils(kClass)[0].code;

  // A lost card: a new code, and the old one's device is asked again.
  ASSERT_EQ(teacher.eval("document.querySelector('#list-table button.renew').click(); true"), true);
  ASSERT_TRUE(becomes(
      teacher, "(" + std::string(kListShown) + ")[0][2] !== '" + old.substr(0, 4) + "-" + old.substr(4) + "'",
      true));
  EXPECT_NE(lists_->pupils(kClass)[0].code, old);
  Device lost;
  ASSERT_TRUE(lost.open(address(std::string("/c/") + kClass + "/#join=" + old)));
  ASSERT_TRUE(becomes(*lost.tab,
                      "!document.getElementById('ask').hidden && "
                      "document.getElementById('name-said').textContent",
                      std::string(texts::kPageCodeWrong)));

  // The class takes only its list's pupils: a name is not let in, the
  // new code typed in the prompt is.
  ASSERT_EQ(teacher.eval("document.getElementById('list-only').click(); true"), true);
  ASSERT_TRUE(becomes(teacher, "document.getElementById('list-only').checked", true));
  for (int i = 0; i < 50 && !lists_->list_only(kClass); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(lists_->list_only(kClass));
  lost.tab->front();
  lost.tab->eval(
      "document.getElementById('name-field').value = 'よそのひと'; "
      "document.getElementById('name-ok').click(); true");
  ASSERT_TRUE(becomes(*lost.tab,
                      "!document.getElementById('ask').hidden && "
                      "document.getElementById('name-said').textContent",
                      std::string(texts::kPageCodeNeeded)));
  const std::string fresh = lists_->pupils(kClass)[0].code;
  lost.tab->eval("document.getElementById('code-field').value = '" + fresh.substr(0, 4) + " " +
                 fresh.substr(4) + "'.toUpperCase(); document.getElementById('name-ok').click(); true");
  ASSERT_TRUE(becomes(*lost.tab, "document.getElementById('name').textContent",
                      std::string(texts::kPageNameShown) + "7" + texts::kPageNumberAfter + " 木村 拓也"));
  ASSERT_TRUE(lost.expand());
  EXPECT_EQ(sqltest::rows(record_->path(), "SELECT name, pupil FROM expansions"),
            (Rows{{"木村 拓也", std::to_string(lists_->pupils(kClass)[0].id)}}));

  // The practice page, with no server behind its drill, asks for no code.
  cdp::Tab practice(teacher_browser_, address(std::string("/c/") + kClass + "/practice/"));
  ASSERT_TRUE(becomes(practice,
                      "document.readyState === 'complete' && !document.getElementById('ask').hidden", true,
                      10000ms));
  EXPECT_EQ(practice.eval("getComputedStyle(document.getElementById('code-field')).display"), "none");
  EXPECT_EQ(practice.eval("getComputedStyle(document.getElementById('name-field')).display !== 'none'"),
            true);
}

}  // namespace
