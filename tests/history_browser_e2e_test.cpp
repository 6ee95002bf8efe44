// The class's history on the teacher's page, the real binary on a record
// of a term and the page in headless Chromium: every number of the charts
// (the SVG's bars and points) and of their tables equals what SQL counts in
// the same file, by local day and by week, for the class, each drill, the
// mistake patterns and each pupil. The history is the teacher's only.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "forms/catalogue.h"
#include "tests/support/chromium.h"
#include "tests/support/commands.h"
#include "tests/support/japan_time.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/pupil_page.h"
#include "tests/support/raw_http.h"
#include "tests/support/sqlite_rows.h"
#include "tests/support/term_record.h"
#include "tests/support/test_server.h"
#include "tests/support/ws_client.h"
#include "texts/texts.h"

namespace {

using namespace std::chrono_literals;
using cdp::json;
using pupil_page::becomes;
using sqltest::Rows;

// The test's own SQLite reads local days in the server's zone.
using HistoryPage = testzone::InJapan;

// "2026-12-07" as the page labels it: "12/7".
std::string label(const std::string& day) {
  return std::to_string(std::stoi(day.substr(5, 2))) + "/" + std::to_string(std::stoi(day.substr(8, 2)));
}
std::string rate(const std::string& answers, const std::string& right) {
  int a = std::stoi(answers), r = std::stoi(right);
  return std::to_string((200 * r + a) / (2 * a)) + "%";  // to the nearest, halves up
}
std::string minutes(const std::string& seconds) { return std::to_string((std::stoi(seconds) + 30) / 60); }

// The week of a row: its local day's Monday.
constexpr const char* kWeek = "date(time, 'localtime', '-6 days', 'weekday 1')";
constexpr const char* kDay = "date(time, 'localtime')";

// Each pupil's seconds of practice by day: the gap since their previous
// 展開 that day, at most 180 s; the day's first counts 60 s.
std::string practice_seconds(const std::string& group, const std::string& where) {
  return std::string("WITH t AS (SELECT name, ") + kDay + " AS day, " + kWeek +
         " AS week, time, LAG(time) OVER (PARTITION BY name, " + kDay +
         " ORDER BY time, id) AS prev FROM expansions WHERE " + where + ") SELECT " + group +
         ", SUM(CASE WHEN prev IS NULL THEN 60 ELSE MIN(180, CAST(ROUND((julianday(time) - julianday(prev)) *"
         " 86400) AS INTEGER)) END) FROM t GROUP BY " +
         group + " ORDER BY " + group;
}

// A table's body rows as their cells' texts.
std::string table_rows(const std::string& selector) {
  return "Array.from(document.querySelectorAll('" + selector +
         " tbody tr'), r => Array.from(r.cells, c => c.textContent))";
}
// The chart's elements of `kind` ("rect.answers", ...) as [key, value of `attribute`].
std::string svg_values(const std::string& figure, const std::string& kind, const std::string& attribute) {
  return "Array.from(document.querySelectorAll('" + figure + " svg " + kind + "'), e => [e.dataset.key, " +
         "e.getAttribute('" + attribute + "')])";
}

TEST_F(HistoryPage, TheChartsAndTablesSayWhatTheRecordHolds) {
  if (cdp::find_chromium().empty()) GTEST_SKIP() << "no chromium";
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db", key_file = dir.path() + "/teacher.key";
  termrecord::Term term;
  term.pupils = 6;
  term.days = 18;
  term.answers_per_day = 10;
  term.last_day_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  ASSERT_GT(termrecord::write(file, term), 500);

  ptytest::PtyTerminal server;
  server.start(
      {SOLNIKA_BINARY, "--serve", "127.0.0.1:0", "--mute", "--records", file, "--teacher-key-file", key_file},
      {{"TZ", testzone::kJapan}});
  ASSERT_TRUE(server.wait_for_text("SIGTERM stops it", 5000ms)) << server.screen_text();
  const int port = wstest::printed_port(server.screen_text());
  ASSERT_GT(port, 0);
  const std::string key = cmdtest::read_file(key_file).substr(0, 32);

  // Without the key, no history; with it, JSON that no cache keeps, for
  // the days asked for only.
  const std::string host = "127.0.0.1:" + std::to_string(port);
  auto get = [&](const std::string& target, const std::string& auth) {
    return wstest::exchange(port, "GET " + target + " HTTP/1.1\r\nHost: " + host +
                                      (auth.empty() ? "" : "\r\nAuthorization: Bearer " + auth) +
                                      "\r\nConnection: close\r\n\r\n");
  };
  EXPECT_EQ(wstest::status(get("/c/3-1/teacher/history.json", "")), 401);
  EXPECT_EQ(wstest::status(get("/c/3-1/teacher/history.json?days=400", key)), 400);
  {
    std::string res = get("/c/3-1/teacher/history.json?days=3", key);
    EXPECT_EQ(wstest::status(res), 200);
    EXPECT_EQ(wstest::header(res, "Content-Type"), "application/json");
    EXPECT_EQ(wstest::header(res, "Cache-Control"), "no-store");
    EXPECT_EQ(json::parse(wstest::body(res))["days"].size(), 3u);
  }

  cdp::Chromium browser;
  ASSERT_TRUE(browser.start(1366, 900)) << browser.error();
  cdp::Tab teacher(browser, "http://" + host + "/c/3-1/teacher#" + key);
  ASSERT_TRUE(teacher.ok());
  ASSERT_TRUE(becomes(teacher,
                      "!!document.getElementById('history') && !document.getElementById('history').hidden",
                      true, 10000ms));
  teacher.eval(
      "document.getElementById('history-days').value = '28'; "
      "document.getElementById('history-show').click()");
  ASSERT_TRUE(becomes(teacher, "document.getElementById('history').dataset.state", "shown", 10000ms));

  // The history's top, kept for a look in test-artifacts/.
  for (const auto& [part, name] : std::vector<std::pair<std::string, std::string>>{
           {"#history", "teacher_history.png"}, {".history-mistakes", "teacher_history_pupils.png"}}) {
    teacher.eval("document.querySelector('" + part + "').scrollIntoView()");
    std::string png = teacher.screenshot();
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    std::filesystem::path artifacts = std::filesystem::path(SOLNIKA_BUILD_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    std::ofstream(artifacts / name, std::ios::binary) << png;
  }

  const std::string in_class = "class = '3-1'";
  // The class by day: the table's rows and the chart's bars and points.
  {
    Rows days = sqltest::rows(file, std::string("SELECT ") + kDay +
                                        " AS d, COUNT(*), SUM(correct) FROM expansions WHERE " + in_class +
                                        " GROUP BY d ORDER BY d");
    Rows seconds = sqltest::rows(file, practice_seconds("day", in_class));
    ASSERT_EQ(days.size(), seconds.size());
    ASSERT_GE(days.size(), 15u);
    json table = json::array(), bars = json::array(), right = json::array(), points = json::array();
    for (std::size_t i = 0; i < days.size(); ++i) {
      const auto& d = days[i];
      table.push_back({label(d[0]), d[1], d[2], rate(d[1], d[2]), minutes(seconds[i][1])});
      bars.push_back({d[0], d[1]});
      if (d[2] != "0") right.push_back({d[0], d[2]});
      std::string r = rate(d[1], d[2]);
      points.push_back({d[0], r.substr(0, r.size() - 1)});
    }
    EXPECT_EQ(teacher.eval(table_rows("#history-class-days")), table);
    EXPECT_EQ(teacher.eval(svg_values("#history-class-days", "rect.answers", "data-answers")), bars);
    EXPECT_EQ(teacher.eval(svg_values("#history-class-days", "rect.right", "data-right")), right);
    EXPECT_EQ(teacher.eval(svg_values("#history-class-days", "circle.rate", "data-rate")), points);
  }
  // The class by week, with the minutes.
  {
    Rows weeks = sqltest::rows(file, std::string("SELECT ") + kWeek +
                                         " AS w, COUNT(*), SUM(correct) FROM expansions WHERE " + in_class +
                                         " GROUP BY w ORDER BY w");
    Rows seconds = sqltest::rows(file, practice_seconds("week", in_class));
    json got = teacher.eval(table_rows("#history-class-weeks"));
    ASSERT_EQ(got.size(), weeks.size());
    for (std::size_t i = 0; i < weeks.size(); ++i) {
      const auto& w = weeks[i];
      EXPECT_EQ(json::array({got[i][0], got[i][1], got[i][2], got[i][3], got[i][4]}),
                json::array({label(w[0]) + texts::kPageHistoryWeekFrom, w[1], w[2], rate(w[1], w[2]),
                             minutes(seconds[i][1])}));
    }
  }
  // Each drill by week: answers, right and the highest level answered right.
  int drills_seen = 0;
  for (const forms::DrillEntry& d : forms::program_drills()) {
    SCOPED_TRACE(d.form());
    Rows weeks = sqltest::rows(
        file, std::string("SELECT ") + kWeek +
                  " AS w, COUNT(*), SUM(correct), COALESCE(MAX(CASE WHEN correct = 1 THEN level END), 0)"
                  " FROM expansions WHERE " +
                  in_class + " AND drill = '" + d.form() + "' GROUP BY w ORDER BY w");
    const std::string figure = "figure[data-drill=\"" + std::string(d.form()) + "\"]";
    json table = json::array(), bars = json::array();
    for (const auto& w : weeks) {
      table.push_back({label(w[0]) + texts::kPageHistoryWeekFrom, w[1], w[2], rate(w[1], w[2]),
                       w[3] == "0" ? "" : std::string(texts::kLevel) + w[3]});
      bars.push_back({w[0], w[1]});
    }
    EXPECT_EQ(teacher.eval(table_rows(figure)), table);
    EXPECT_EQ(teacher.eval(svg_values(figure, "rect.answers", "data-answers")), bars);
    drills_seen += !weeks.empty();
  }
  EXPECT_GE(drills_seen, 3);
  // The class's mistakes week by week, by pattern.
  {
    Rows counts = sqltest::rows(file, std::string("SELECT ") + kWeek +
                                          " AS w, mistake, COUNT(*) FROM expansions WHERE " + in_class +
                                          " AND correct = 0 AND mistake <> '' GROUP BY w, mistake");
    std::map<std::pair<std::string, std::string>, std::string> want, got;
    for (const auto& c : counts) want[{c[0], c[1]}] = c[2];
    json drawn = teacher.eval(
        "Array.from(document.querySelectorAll('.history-mistakes svg rect.pattern'), e => [e.dataset.key, "
        "e.dataset.pattern, e.dataset.count])");
    for (const auto& r : drawn) got[{r[0], r[1]}] = r[2];
    EXPECT_EQ(got, want);
    ASSERT_GT(want.size(), 3u);
    // The table: a column per pattern, by the pattern's name.
    json heads = teacher.eval(
        "Array.from(document.querySelectorAll('.history-mistakes thead th'), c => c.textContent).slice(1)");
    json rows = teacher.eval(table_rows(".history-mistakes"));
    std::map<std::pair<std::string, std::string>, std::string> tabled;
    for (const auto& r : rows)
      for (std::size_t c = 0; c < heads.size(); ++c)
        if (r[c + 1] != "0")
          for (const texts::MistakeText& m : texts::kMistakes)
            if (heads[c] == m.name) tabled[{r[0].get<std::string>(), m.id}] = r[c + 1];
    std::map<std::pair<std::string, std::string>, std::string> want_tabled;
    for (const auto& [k, n] : want) want_tabled[{label(k.first) + texts::kPageHistoryWeekFrom, k.second}] = n;
    EXPECT_EQ(tabled, want_tabled);
  }
  // Each pupil: a card with a small chart of answers and the rate per day.
  {
    Rows pupils =
        sqltest::rows(file, "SELECT DISTINCT name FROM expansions WHERE " + in_class + " ORDER BY name");
    EXPECT_EQ(teacher.eval("document.querySelectorAll('.history-pupil').length"), pupils.size());
    for (const auto& p : pupils) {
      SCOPED_TRACE(p[0]);
      const std::string card = ".history-pupil[data-pupil=\"" + p[0] + "\"]";
      const std::string theirs = in_class + " AND name = '" + p[0] + "'";
      Rows days = sqltest::rows(file, std::string("SELECT ") + kDay +
                                          " AS d, COUNT(*), SUM(correct) FROM expansions WHERE " + theirs +
                                          " GROUP BY d ORDER BY d");
      Rows seconds = sqltest::rows(file, practice_seconds("day", theirs));
      json bars = json::array(), points = json::array(), table = json::array();
      for (std::size_t i = 0; i < days.size(); ++i) {
        const auto& d = days[i];
        bars.push_back({d[0], d[1]});
        std::string r = rate(d[1], d[2]);
        points.push_back({d[0], r.substr(0, r.size() - 1)});
        table.push_back({label(d[0]), d[1], d[2], r, minutes(seconds[i][1])});
      }
      EXPECT_EQ(teacher.eval(svg_values(card, "rect.answers", "data-answers")), bars);
      EXPECT_EQ(teacher.eval(svg_values(card, "circle.rate", "data-rate")), points);
      EXPECT_EQ(teacher.eval(table_rows(card + " .history-pupil-days")), table);
    }
  }
  // The tables are read by a screen reader while the charts show: out of
  // sight, never out of the page; the charts themselves are not read.
  EXPECT_EQ(
      teacher.eval("Array.from(document.querySelectorAll('#history table')).every(t => "
                   "getComputedStyle(t).display !== 'none' && getComputedStyle(t).visibility !== 'hidden')"),
      true);
  EXPECT_EQ(teacher.eval("Array.from(document.querySelectorAll('#history svg')).every(s => "
                         "s.getAttribute('aria-hidden') === 'true')"),
            true);
  // A press shows the table in the chart's place, and another brings the chart back.
  const std::string figure = "document.getElementById('history-class-days')";
  const std::string shown = "[" + figure +
                            ".querySelector('.history-table-box').getBoundingClientRect().height > 20, " +
                            figure + ".querySelector('svg').getBoundingClientRect().height > 0]";
  EXPECT_EQ(teacher.eval(shown), json::array({false, true}));
  teacher.eval(figure + ".querySelector('.history-toggle').click()");
  EXPECT_EQ(teacher.eval(shown), json::array({true, false}));
  teacher.eval(figure + ".querySelector('.history-toggle').click()");
  EXPECT_EQ(teacher.eval(shown), json::array({false, true}));
}

}  // namespace
