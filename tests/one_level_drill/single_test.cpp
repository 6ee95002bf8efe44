// The drill that only the tests have, where a user meets it: its button on
// the menu (laid out by the menu's rule), its one-level screen, and its
// name in the record's CSV, in --report and on the teacher's page.
#include "tests/one_level_drill/single.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "app/scenes.h"
#include "backends/headless.h"
#include "forms/registry.h"
#include "record/record_csv.h"
#include "record/record_reader.h"
#include "record/record_report.h"
#include "record/record_store.h"
#include "runtime/clock_random.h"
#include "tests/support/chromium.h"
#include "tests/support/commands.h"
#include "tests/support/golden_screen.h"
#include "tests/support/test_server.h"
#include "tests/support/ws_client.h"
#include "texts/texts.h"

namespace {

using namespace std::chrono_literals;

TEST(OneLevelDrill, TheMenuGivesItAButtonLaidOutByTheRule) {
  app::Played p = app::play_start_menu();
  EXPECT_TRUE(golden::matches("Kaisi_one_level_drill", golden::describe(p.screen, p.cursor)));
}

// Its one level asks for the constant of one squared bracket: no level
// button, no factor-out row, no common factor, and 展開 judges the square.
TEST(OneLevelDrill, ItsScreenHasNoLevelButtonNorFactorOutRow) {
  rt::HeadlessRig rig;
  forms::register_forms(rig.rt);
  rig.rt.show("Kaisi");
  rig.term.alt(U'e');
  ASSERT_NE(rig.rt.active(), nullptr);
  ASSERT_EQ(rig.rt.active()->name(), "single");
  rt::Form& f = *rig.rt.active();
  const std::string screen = rig.term.screen_text();
  for (const char* absent : {"レベルアップ", "元のレベルへ", "＝　（"})
    EXPECT_EQ(screen.find(absent), std::string::npos) << absent << "\n" << screen;
  for (const char* absent : {"up", "up2", "kake2", "kake", "a2", "kigou2", "a4", "d"})
    EXPECT_EQ(f.find(absent, std::string(absent) == "d" ? 2 : -1), nullptr) << absent;
  // x² － 2a x ＋ a²: (x－a)² is right.
  const auto& state = static_cast<drill::DrillForm&>(*f.module()).state();
  const long long a = -state.pb / 2;
  ASSERT_EQ(a * a, state.pc);
  rig.term.click(f("FUGOU1"));
  rig.term.enter(f("d", 1), std::to_string(a));
  rig.term.alt(U'c');
  ASSERT_EQ(rig.term.messages.size(), 1u);
  EXPECT_EQ(rig.term.messages[0].text, texts::kRightAnswer);
  EXPECT_TRUE(golden::matches("single_level1", golden::describe(rig.rt.screen(), rig.rt.cursor())));
}

// A pupil of class T answers once in the drill, over the page's protocol;
// the record, the CSV, --report and the teacher's page name the drill.
TEST(OneLevelDrill, TheRecordAndTheTeachersPageNameIt) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/records.db";
  wstest::ScriptedTime time;
  web::RecordStore store(file);
  web::ServerConfig config = wstest::scripted_config(time);
  config.events = &store;
  wstest::TestServer server(std::move(config));

  wstest::PageClient pupil;
  wstest::Handshake h;
  h.target = "/c/T/ws";
  ASSERT_TRUE(pupil.open(server.port(), h));
  ASSERT_TRUE(pupil.send(web::NameMessage{"さくら"}));
  ASSERT_TRUE(pupil.send(web::KeyMessage{web::KeyCode::Alt, 'e'}));
  ASSERT_TRUE(pupil.read_until([](const web::WireGrid& g) {
    return g.row_text(2).find("第１問") != std::string::npos;
  })) << pupil.grid.row_text(2);
  ASSERT_TRUE(pupil.send(web::KeyMessage{web::KeyCode::Alt, 'c'}));  // 展開 with the box empty: wrong
  ASSERT_TRUE(pupil.read_until([&](const web::WireGrid&) { return !pupil.announcements.empty(); }));

  // The teacher's page: the pupil's tile names the drill as its menu button does.
  cdp::Chromium browser;
  ASSERT_TRUE(browser.start()) << browser.error();
  cdp::Tab teacher(browser, "http://127.0.0.1:" + std::to_string(server.port()) + "/c/T/teacher#" +
                                server.teacher_key().hex());
  const std::string tile = "(document.querySelector('#tiles .tile .drill') || {}).textContent";
  cdp::json shown;
  for (auto until = std::chrono::steady_clock::now() + 10s;
       std::chrono::steady_clock::now() < until && shown != "（ｘ－ａ）²型 一段 レベル１";
       std::this_thread::sleep_for(50ms))
    shown = teacher.eval(tile);
  EXPECT_EQ(shown, "（ｘ－ａ）²型 一段 レベル１");

  // The CSV and --report, read from the file as the teacher's download and --report read it.
  // The verdict is kept as the server judges it; the row may come just after.
  web::RecordReader reader(file);
  rt::SystemClock clock;
  std::ostringstream csv;
  for (auto until = std::chrono::steady_clock::now() + 10s;
       std::chrono::steady_clock::now() < until && csv.str().find("さくら") == std::string::npos;
       std::this_thread::sleep_for(50ms)) {
    csv.str("");
    web::write_csv(csv, reader, web::CsvScope::kAll, std::string("T"), clock);
  }
  EXPECT_NE(csv.str().find(",\"さくら\",\"" + std::string(single::kRecordName) + "\",1,1,"),
            std::string::npos)
      << csv.str();
  const std::string report = web::report_text(reader, file);
  EXPECT_NE(report.find(single::kRecordName), std::string::npos) << report;
  EXPECT_EQ(report.find("single"), std::string::npos) << report;
}

}  // namespace
