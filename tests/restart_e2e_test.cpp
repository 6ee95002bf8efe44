// `solnika --serve --records FILE`, the real binary, killed with SIGKILL in
// the middle of a class of thirty pages and started again on the same file:
// every page that brings its resume key gets its drill back with the same
// screen, and the record holds each answer once, in the pupil's one
// session. The same after a stop with SIGTERM (an upgrade's restart). The
// record keeps only the keys' hashes.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/resume_key.h"
#include "tests/support/commands.h"
#include "tests/support/drill_answers.h"
#include "tests/support/drill_keys.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/sqlite_rows.h"
#include "tests/support/test_server.h"
#include "tests/support/ws_client.h"

namespace {

using namespace std::chrono_literals;
using ptytest::PtyTerminal;
using sqltest::Rows;

constexpr int kPages = 30;

testing::AssertionResult start_server(PtyTerminal& term, const std::string& file, int& port) {
  term.start({SOLNIKA_BINARY, "--serve", "127.0.0.1:0", "--mute", "--records", file});
  if (!term.wait_for_text("SIGTERM stops it", 5000ms))
    return testing::AssertionFailure() << term.screen_text();
  port = wstest::printed_port(term.screen_text());
  if (port <= 0) return testing::AssertionFailure() << term.screen_text();
  return testing::AssertionSuccess();
}

bool is_verdict(const std::string& said) {
  return said.rfind("正解です。", 0) == 0 || said.rfind("不正解です。", 0) == 0;
}

// One page of the class: its drill, what it was told, the screen it had.
struct Page {
  std::unique_ptr<wstest::PageClient> client = std::make_unique<wstest::PageClient>();
  std::string name;
  web::ResumeKey key{};
  int verdicts = 0;  // 展開 whose verdict the page got
  web::WireGrid seen;

  // Keys as a terminal sends them; with `verdict`, until the verdict comes.
  testing::AssertionResult play(const std::string& keys, bool verdict = false) {
    if (testing::AssertionResult sent = send(keys); !sent) return sent;
    if (verdict) {
      if (testing::AssertionResult got = wait_verdict(); !got) return got;
    }
    client->settle(20ms);
    return testing::AssertionSuccess();
  }
  testing::AssertionResult send(const std::string& keys) {
    said = client->announcements.size();
    for (const web::ClientMessage& m : e2e::messages_of(e2e::events_of(keys)))
      if (!client->send(m)) return testing::AssertionFailure() << name << ": cannot send";
    return testing::AssertionSuccess();
  }
  testing::AssertionResult wait_verdict() {
    bool got = client->read_until([&](const web::WireGrid&) {
      for (std::size_t i = said; i < client->announcements.size(); ++i)
        if (is_verdict(client->announcements[i])) return true;
      return false;
    });
    if (!got) return testing::AssertionFailure() << name << ": no verdict";
    ++verdicts;
    return testing::AssertionSuccess();
  }
  std::size_t said = 0;  // announcements before the last keys sent
  void keep_screen() {
    client->settle(50ms);
    seen = client->grid;
  }
  std::string screen() const {
    std::string out;
    for (int r = 0; r < 25; ++r) out += client->grid.row_text(r) + "\n";
    return out;
  }
};

// A new connection of the page, bringing its key: its drill's whole screen.
testing::AssertionResult resume(Page& p, int port) {
  p.client = std::make_unique<wstest::PageClient>();
  if (!p.client->open(port)) return testing::AssertionFailure() << p.name << ": " << p.client->ws().error();
  p.client->resume_key.reset();
  p.client->send(web::SessionMessage{p.key});
  if (!p.client->read_until([&](const web::WireGrid&) { return p.client->resume_key.has_value(); }))
    return testing::AssertionFailure()
           << p.name << ": not resumed" << (p.client->end ? ": " + p.client->end->text : std::string());
  p.client->settle(100ms);
  if (!(p.client->grid.cells == p.seen.cells) || p.client->grid.cursor_row != p.seen.cursor_row ||
      p.client->grid.cursor_col != p.seen.cursor_col) {
    std::string was;
    for (int r = 0; r < 25; ++r) was += p.seen.row_text(r) + "\n";
    return testing::AssertionFailure() << p.name << ": another screen\n" << p.screen() << "was\n" << was;
  }
  if (!(*p.client->resume_key == p.key)) return testing::AssertionFailure() << p.name << ": another key";
  return testing::AssertionSuccess();
}

// What the pages do before the server goes: the first steps of every page,
// and a last step of some, a 展開 whose verdict comes just before the kill.
struct Steps {
  std::string first;
  int first_verdicts = 0;
  std::string last;  // a 展開, or nothing
};

// Page i's steps: the menu with the focus moved; a drill with a box half
// typed; a right answer with its message box open; a wrong one; a level
// raised and a box typed into; a new problem after two checks.
Steps steps_of(int i, const std::string& problem_row) {
  const char drill = static_cast<char>('a' + (i / 6) % 4);
  switch (i % 6) {
    case 0:
      return {std::string(static_cast<std::size_t>(i % 3 + 1), '\t'), 0, ""};
    case 1:
      return {e2e::alt(drill) + "\t\t" + std::to_string(i % 9 + 1), 0, ""};
    case 2: {
      std::optional<std::string> right = e2e::right_answer_keys(drill, problem_row);
      // The mixed drill's problem may have no answer of that kind: a wrong one then.
      return {e2e::alt(drill), 0, right ? *right : "\t\t4" + e2e::alt('c')};
    }
    case 3:
      return {e2e::alt(drill) + "\t\t7", 0, e2e::alt('c')};
    case 4:
      return {e2e::alt(drill) + e2e::alt('u') + "\t\t\t\t5", 0, ""};
    default:
      return {e2e::alt(drill) + e2e::alt('c') + e2e::alt('c') + e2e::alt('a') + "\t\t2", 2, ""};
  }
}

// Every answer once, each pupil's in one session.
void expect_record(const std::string& file, const std::vector<Page>& pages) {
  Rows expected;
  for (const Page& p : pages)
    if (p.verdicts > 0) expected.push_back({p.name, std::to_string(p.verdicts), "1"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(
      sqltest::rows(
          file, "SELECT name, count(*), count(DISTINCT session) FROM expansions GROUP BY name ORDER BY name"),
      expected);
  // One session a page: a connection that brings a key starts a drill of
  // its own first, dropped for the one it asks for, and that leaves no row.
  EXPECT_EQ(sqltest::rows(file, "SELECT count(*), count(DISTINCT name) FROM sessions"),
            (Rows{{std::to_string(kPages), std::to_string(kPages)}}));
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RestartBinary, AClassGetsEveryDrillBackAfterAKillAndAfterAStop) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  auto term = std::make_unique<PtyTerminal>();
  int port = 0;
  ASSERT_TRUE(start_server(*term, file, port));

  std::vector<Page> pages(kPages);
  std::vector<Steps> steps;
  for (int i = 0; i < kPages; ++i) {
    Page& p = pages[static_cast<std::size_t>(i)];
    p.name = "生徒" + std::to_string(10 + i);
    ASSERT_TRUE(p.client->open(port)) << p.client->ws().error();
    p.client->send(web::SessionMessage{});
    p.client->send(web::NameMessage{p.name});
    ASSERT_TRUE(p.client->read_until([&](const web::WireGrid&) { return p.client->resume_key.has_value(); }));
    p.key = *p.client->resume_key;
  }
  for (int i = 0; i < kPages; ++i) {
    Page& p = pages[static_cast<std::size_t>(i)];
    steps.push_back(steps_of(i, ""));
    // The drill is open before its problem can be answered.
    ASSERT_TRUE(p.play(steps.back().first));
    for (int v = 0; v < steps.back().first_verdicts; ++v) ++p.verdicts;
    if (!steps.back().last.empty())
      steps.back() = {steps.back().first, steps.back().first_verdicts,
                      steps_of(i, p.client->grid.row_text(e2e::kProblemRow)).last};
  }
  for (Page& p : pages) p.keep_screen();
  // The typing is kept a moment after it; the last answers come at the
  // last moment, and the kill right after their verdicts.
  std::this_thread::sleep_for(900ms);
  // All at once, so that none is kept by the states' turn rather than with its answer.
  for (int i = 0; i < kPages; ++i) {
    if (!steps[static_cast<std::size_t>(i)].last.empty()) {
      ASSERT_TRUE(pages[static_cast<std::size_t>(i)].send(steps[static_cast<std::size_t>(i)].last));
    }
  }
  for (int i = 0; i < kPages; ++i)
    if (!steps[static_cast<std::size_t>(i)].last.empty()) {
      Page& p = pages[static_cast<std::size_t>(i)];
      ASSERT_TRUE(p.wait_verdict());
      p.seen = p.client->grid;
    }
  term->send_signal(SIGKILL);
  ASSERT_TRUE(term->wait_exit(5000ms));
  // The answers' verdicts arrived with the screen they change; the focus
  // message and the like after them are no part of the grid.
  for (Page& p : pages) p.client->ws().drop();
  expect_record(file, pages);

  // The record holds each drill under its key's hash, never the key.
  {
    std::set<std::string> hashes, want;
    for (const Page& p : pages) {
      std::optional<web::KeyHash> h = web::hash_of(p.key);
      ASSERT_TRUE(h);
      want.insert(std::string(h->begin(), h->end()));
    }
    for (const Rows::value_type& r : sqltest::rows(file, "SELECT hex(key_hash) FROM drill_states")) {
      std::string bytes;
      for (std::size_t i = 0; i + 1 < r[0].size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(r[0].substr(i, 2), nullptr, 16)));
      hashes.insert(bytes);
    }
    EXPECT_EQ(hashes, want);
    const std::string written = file_bytes(file) + file_bytes(file + "-wal");
    for (const Page& p : pages)
      EXPECT_EQ(written.find(std::string(p.key.begin(), p.key.end())), std::string::npos)
          << p.name << "'s key";
  }

  term = std::make_unique<PtyTerminal>();
  ASSERT_TRUE(start_server(*term, file, port));
  EXPECT_TRUE(term->find_text(std::to_string(kPages) + " drills kept")) << term->screen_text();
  for (Page& p : pages) ASSERT_TRUE(resume(p, port));
  // The drills go on where they were, writing into the same sessions.
  for (int i = 0; i < kPages; ++i) {
    Page& p = pages[static_cast<std::size_t>(i)];
    if (i % 6 == 0) continue;  // on the menu
    const bool box_open = p.client->grid.row_text(11).find("正解です。") != std::string::npos;
    ASSERT_TRUE(p.play(std::string(box_open ? "\r" : "") + e2e::alt('c'), true)) << p.screen();
  }
  for (Page& p : pages) p.keep_screen();
  std::this_thread::sleep_for(600ms);
  expect_record(file, pages);

  // An upgrade's restart: the pages are told the server stops and come
  // back to their drills.
  term->send_signal(SIGTERM);
  for (Page& p : pages) {
    EXPECT_TRUE(p.client->wait_closed(5s)) << p.name;
    ASSERT_TRUE(p.client->end) << p.name;
    EXPECT_EQ(p.client->end->reason, web::EndReason::ServerStopping);
  }
  ASSERT_TRUE(term->wait_exit(5000ms));
  EXPECT_EQ(sqltest::rows(file, "SELECT count(*) FROM sessions WHERE ended IS NOT NULL AND name <> ''"),
            (Rows{{"0"}}))
      << "the sessions go on after the start";
  term = std::make_unique<PtyTerminal>();
  ASSERT_TRUE(start_server(*term, file, port));
  for (Page& p : pages) ASSERT_TRUE(resume(p, port));
  expect_record(file, pages);
  // A page that ends its drill (終了) ends its session, and its drill is let go.
  ASSERT_TRUE(pages[1].play(e2e::alt('x')));
  EXPECT_TRUE(pages[1].client->wait_closed(5s));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(sqltest::rows(file, "SELECT count(*) FROM drill_states"), (Rows{{std::to_string(kPages - 1)}}));
  EXPECT_EQ(sqltest::rows(file, "SELECT name FROM sessions WHERE ended IS NOT NULL AND name <> ''"),
            (Rows{{pages[1].name}}));
  term->send_signal(SIGTERM);
  for (Page& p : pages) p.client->wait_closed(5s);
  ASSERT_TRUE(term->wait_exit(5000ms));
}

}  // namespace
