// Two server processes behind nginx on loopback, with the configuration the
// repository ships: the page comes through with its headers, the classes
// spread over both processes, every session plays, each is told when its
// process stops, a class's pupils and its teacher meet on one process, and
// with one record in PostgreSQL every teacher downloads the whole class.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>

#include "tests/support/answering_pupil.h"
#include "tests/support/chromium.h"
#include "tests/support/commands.h"
#include "tests/support/nginx_server.h"
#include "tests/support/postgres_server.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/raw_http.h"
#include "tests/support/test_server.h"
#include "tests/support/ws_client.h"

namespace {

using namespace std::chrono_literals;
using ptytest::PtyTerminal;

// Binding to port 0 makes the kernel pick an unused loopback port. The acceptor closes on return,
// which leaves the port for nginx to bind; its configuration needs the number before it starts.
int free_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

int start_server(PtyTerminal& term, const std::string& key_file, const std::vector<std::string>& more = {}) {
  std::vector<std::string> argv = {SOLNIKA_BINARY,       "--serve", "127.0.0.1:0", "--mute",
                                   "--teacher-key-file", key_file};
  argv.insert(argv.end(), more.begin(), more.end());
  term.start(argv);
  if (!term.wait_for_text("SIGTERM stops it", 5000ms)) return 0;
  return wstest::printed_port(term.screen_text());
}

using nginxtest::Nginx;
using nginxtest::replace_all;

// Two processes sharing one teacher key (and the arguments `more`), and
// nginx in front of them with the shipped configuration.
struct TwoBehindNginx {
  cmdtest::ScratchDir dir;
  PtyTerminal one, two;
  Nginx nginx;
  int port = 0, p1 = 0, p2 = 0;
  std::string key;

  void start(const std::vector<std::string>& more = {}) {
    const std::string key_file = dir.path() + "/teacher.key";
    p1 = start_server(one, key_file, more);
    p2 = start_server(two, key_file, more);
    ASSERT_GT(p1, 0) << one.screen_text();
    ASSERT_GT(p2, 0) << two.screen_text();
    key = cmdtest::read_file(key_file);
    while (!key.empty() && key.back() == '\n') key.pop_back();
    ASSERT_EQ(key.size(), 32u);
    port = free_port();
    std::string site = cmdtest::read_file(std::string(SOLNIKA_SOURCE_DIR) + "/server/nginx/solnika.conf");
    // Clear of the service's own 127.0.0.1:8080.
    for (std::size_t at = site.find("listen "); at != std::string::npos; at = site.find("listen ", at + 1))
      EXPECT_EQ(site.substr(at, site.find(';', at) - at).find("8080"), std::string::npos)
          << site.substr(at, 40);
    ASSERT_NE(site.find("listen 80;"), std::string::npos);
    site = replace_all(site, "listen 80;", "listen 127.0.0.1:" + std::to_string(port) + ";");
    site = replace_all(site, "listen [::]:80;", "");
    site = replace_all(site, "127.0.0.1:8081", "127.0.0.1:" + std::to_string(p1));
    site = replace_all(site, "127.0.0.1:8082", "127.0.0.1:" + std::to_string(p2));
    ASSERT_TRUE(nginx.start(site, port)) << nginx.error();
  }
  // Tells both processes to stop (SIGTERM), as a service manager does.
  void stop() {
    one.send_signal(SIGTERM);
    two.send_signal(SIGTERM);
  }
  // Once every page has read its end: how many sessions each process closed.
  std::vector<int> closed_sessions() {
    std::vector<int> closed;
    for (PtyTerminal* t : {&one, &two}) {
      EXPECT_TRUE(t->wait_exit(5000ms));
      closed.push_back(wstest::closed_sessions(t->screen_text()));
    }
    return closed;
  }
};

// A pupil of class `code` through the proxy, with a drill open.
std::unique_ptr<wstest::PageClient> pupil(int port, const std::string& code, char drill) {
  // Null comes back only when the connection fails. A missing first question is recorded as a
  // failure, but the client is still returned.
  auto p = std::make_unique<wstest::PageClient>();
  wstest::Handshake h;
  h.target = "/c/" + code + "/ws";
  if (!p->open(port, h)) {
    ADD_FAILURE() << code << ": " << p->ws().error();
    return nullptr;
  }
  p->send(web::KeyMessage{web::KeyCode::Alt, drill});
  if (!p->read_until(
          [](const web::WireGrid& g) { return g.row_text(2).find("第１問") != std::string::npos; }))
    ADD_FAILURE() << code << "\n" << p->grid.row_text(2);
  return p;
}

// These codes and the default class must between them reach both processes, so a changed list can
// fail the spread test. "B" is also used by name below.
const std::vector<std::string> kClasses = {"1-1", "1-2", "2-1", "2-2", "3-1", "3-2", "A", "B"};

TEST(BehindNginx, ClassesSpreadOverTwoProcessesAndEveryPupilPlays) {
  TwoBehindNginx two;
  ASSERT_NO_FATAL_FAILURE(two.start());
  const int port = two.port;

  std::string page =
      wstest::exchange(port, "GET /c/1-1/ HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                 "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(wstest::status(page), 200) << page.substr(0, 300);
  EXPECT_NE(wstest::header(page, "Content-Security-Policy").find("default-src 'none'"), std::string::npos);
  EXPECT_NE(wstest::body(page).find("src=\"app.js\""), std::string::npos);
  // A page of another site is refused through the proxy too.
  wstest::WsClient foreign;
  wstest::Handshake evil;
  evil.origin = "http://evil.example";
  EXPECT_FALSE(foreign.connect(port, evil));
  EXPECT_EQ(foreign.refused_status(), 403);

  std::vector<std::unique_ptr<wstest::PageClient>> pages;
  // Each class gets three pupils, all on the same drill because 4 divides 8: i = 1, 9 and 17 are
  // all class "1-2" with drill 'b'.
  for (int i = 0; i < 24; ++i) {
    pages.push_back(pupil(port, kClasses[i % kClasses.size()], "abcd"[i % 4]));
    ASSERT_TRUE(pages.back());
  }
  // The default class at / as well.
  pages.push_back(std::make_unique<wstest::PageClient>());
  ASSERT_TRUE(pages.back()->open(port)) << pages.back()->ws().error();

  // Each process tells its own pages it stops, and says how many it had.
  two.stop();
  for (auto& p : pages) {
    // The pages read their close before the exits are awaited, because a stopping server first
    // waits for them to answer it.
    ASSERT_TRUE(p->wait_closed(5s));
    ASSERT_TRUE(p->end);
    EXPECT_EQ(p->end->reason, web::EndReason::ServerStopping);
  }
  std::vector<int> closed = two.closed_sessions();
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_GT(closed[0], 0) << "a process got no class";
  EXPECT_GT(closed[1], 0) << "a process got no class";
  // 24 pupils and the default page make 25; the refused connection must not be counted.
  EXPECT_EQ(closed[0] + closed[1], static_cast<int>(pages.size()));
}

TEST(BehindNginx, AClassAndItsTeacherMeetOnOneProcess) {
  TwoBehindNginx two;
  ASSERT_NO_FATAL_FAILURE(two.start());
  std::map<std::string, int> pupils_of;
  std::vector<std::unique_ptr<wstest::PageClient>> pages;
  for (std::size_t i = 0; i < 3 * kClasses.size(); ++i) {
    const std::string& code = kClasses[i % kClasses.size()];
    // "B" keeps the pupil of i = 7 and skips 15 and 23, so its roster must show one tile and the
    // others three. A class split over both processes would show too few.
    if (code == "B" && pupils_of[code] == 1) continue;  // classes of different sizes
    pages.push_back(pupil(two.port, code, 'a'));
    ASSERT_TRUE(pages.back());
    ++pupils_of[code];
  }
  for (const std::string& code : kClasses) {
    SCOPED_TRACE(code);
    wstest::WsClient teacher;
    wstest::Handshake h;
    h.target = "/c/" + code + "/teacher/ws";
    h.subprotocol = "solnika-teacher.1";
    ASSERT_TRUE(teacher.connect(two.port, h)) << teacher.error();
    // The key travels in the first message, and the roster is expected as the first reply.
    ASSERT_TRUE(teacher.send(nlohmann::json{{"type", "hello"}, {"key", two.key}}.dump(), /*binary=*/false));
    std::optional<std::string> first = teacher.read(5s);
    ASSERT_TRUE(first) << "closed " << teacher.close_code();
    nlohmann::json roster = nlohmann::json::parse(*first);
    ASSERT_EQ(roster["type"], "roster");
    EXPECT_EQ(roster["class"], code);
    // Every pupil of the class is on the process the teacher reached.
    EXPECT_EQ(roster["tiles"].size(), static_cast<std::size_t>(pupils_of[code]));
    teacher.close();
  }
  two.stop();
  for (auto& p : pages) EXPECT_TRUE(p->wait_closed(5s));
  // Called for its wait and exit checks; the counts are not needed here.
  two.closed_sessions();
}

// Both processes keep one record in PostgreSQL: each class's teacher,
// through nginx or from either process, downloads the whole class.
TEST(BehindNginx, OneRecordInPostgresGivesEachTeacherTheWholeClassFromEitherProcess) {
  pgtest::Server& server = pgtest::server();
  ASSERT_TRUE(server.ok()) << server.why();
  const std::string record = server.new_database("behind_nginx");
  TwoBehindNginx two;
  ASSERT_NO_FATAL_FAILURE(two.start({"--records", record}));
  std::map<std::string, int> answers_of;
  for (std::size_t i = 0; i < 2 * kClasses.size(); ++i) {
    const std::string& code = kClasses[i % kClasses.size()];
    e2e::AnsweringPupil pupil;
    ASSERT_TRUE(pupil.start(two.port, "/c/" + code + "/ws"));
    for (std::size_t n = 0; n <= i % 3; ++n) {
      if (n > 0) {
        ASSERT_TRUE(pupil.next());
      }
      e2e::Quadratic p;
      std::string said;
      ASSERT_TRUE(pupil.answer(n % 2 == 0, p, said));
      ++answers_of[code];
    }
  }
  auto csv = [&](int port, const std::string& code) {
    return wstest::body(wstest::exchange(
        port, "GET /c/" + code +
                  "/teacher/records.csv?scope=all HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                  "\r\nAuthorization: Bearer " + two.key + "\r\nConnection: close\r\n\r\n"));
  };
  for (const std::string& code : kClasses) {
    SCOPED_TRACE(code);
    const std::string through_nginx = csv(two.port, code);
    std::size_t lines = 0;
    for (char c : through_nginx) lines += c == '\n';
    EXPECT_EQ(lines, static_cast<std::size_t>(answers_of[code]) + 1) << through_nginx;  // and the header
    EXPECT_EQ(csv(two.p1, code), through_nginx);
    EXPECT_EQ(csv(two.p2, code), through_nginx);
  }
  two.stop();
  two.closed_sessions();
  EXPECT_EQ(pgtest::rows(record, "SELECT count(*) FROM sessions WHERE ended IS NULL"), (pgtest::Rows{{"0"}}));
}

// The shipped TLS example in front of the service's command, with a
// certificate of a school's own authority made here for 127.0.0.1: the
// browser, trusting that certificate, opens the page over https and plays
// through its WebSocket (wss); a plain http request is sent to https.
TEST(BehindNginxWithTls, ThePageAndItsWebSocketComeThroughTls) {
  cmdtest::ScratchDir certs;
  const std::string d = certs.path();
  auto openssl = [](const std::string& script) {
    cmdtest::Result r = cmdtest::run({"sh", "-c", "set -e; " + script});
    EXPECT_EQ(r.status, 0) << script << "\n" << r.err;
  };
  openssl("cd " + d +
          " && openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj /CN=School-CA"
          " -addext basicConstraints=critical,CA:TRUE -keyout ca.key -out ca.pem 2>/dev/null"
          " && openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout server.key -out server.csr"
          " 2>/dev/null && printf 'subjectAltName=IP:127.0.0.1\\nextendedKeyUsage=serverAuth\\n' > ext"
          " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30"
          " -extfile ext -out server.pem 2>/dev/null");
  cmdtest::Result spki = cmdtest::run(
      {"sh", "-c",
       "openssl x509 -pubkey -noout -in " + d +
           "/server.pem | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64"});
  ASSERT_EQ(spki.status, 0) << spki.err;
  std::string pin = spki.out.substr(0, spki.out.find('\n'));

  PtyTerminal service;
  service.start({SOLNIKA_BINARY, "--serve", "127.0.0.1:0", "--mute"});
  ASSERT_TRUE(service.wait_for_text("SIGTERM stops it", 5000ms)) << service.screen_text();
  const int backend = wstest::printed_port(service.screen_text());
  const int tls = free_port(), plain = free_port();
  std::string site = cmdtest::read_file(std::string(SOLNIKA_SOURCE_DIR) + "/server/nginx/solnika-tls.conf");
  for (const char* shipped :
       {"listen 443 ssl;", "listen 80;", "127.0.0.1:8080", "/etc/ssl/certs/drill.school.example.pem",
        "/etc/ssl/private/drill.school.example.key"})
    ASSERT_NE(site.find(shipped), std::string::npos) << shipped;
  site = replace_all(site, "listen 443 ssl;", "listen 127.0.0.1:" + std::to_string(tls) + " ssl;");
  site = replace_all(site, "listen 80;", "listen 127.0.0.1:" + std::to_string(plain) + ";");
  site = replace_all(site, "listen [::]:443 ssl;", "");
  site = replace_all(site, "listen [::]:80;", "");
  site = replace_all(site, "127.0.0.1:8080", "127.0.0.1:" + std::to_string(backend));
  site = replace_all(site, "/etc/ssl/certs/drill.school.example.pem", d + "/server.pem");
  site = replace_all(site, "/etc/ssl/private/drill.school.example.key", d + "/server.key");
  Nginx nginx;
  ASSERT_TRUE(nginx.start(site, plain)) << nginx.error();

  std::string moved = wstest::exchange(plain,
                                       "GET /c/A/ HTTP/1.1\r\nHost: drill.school.example\r\n"
                                       "Connection: close\r\n\r\n");
  EXPECT_EQ(wstest::status(moved), 301) << moved;
  EXPECT_EQ(wstest::header(moved, "Location"), "https://drill.school.example/c/A/") << moved;

  cdp::Chromium browser;
  ASSERT_TRUE(browser.start(1280, 800, {"--ignore-certificate-errors-spki-list=" + pin})) << browser.error();
  cdp::Tab tab(browser, "https://127.0.0.1:" + std::to_string(tls) + "/c/A/");
  ASSERT_TRUE(tab.ok());
  // The screen once the page has it: the start menu, then a drill. Asked
  // again until then, since the tab's first document may not be the page's.
  auto screen_shows = [&](const std::string& text) {
    const std::string ask = "(document.getElementById('screen') || {textContent: ''}).textContent.includes(" +
                            cdp::json(text).dump() + ") ? location.protocol : ''";
    cdp::json got;
    for (int i = 0; i < 200 && (got = tab.eval(ask)) != "https:"; ++i) std::this_thread::sleep_for(50ms);
    return got;
  };
  EXPECT_EQ(screen_shows("（ｘ＋ａ）"), "https:")
      << tab.eval("location.href + ' ' + document.body.innerText").dump();
  // On without a name, then the first drill.
  tab.eval("document.getElementById('name-skip').click(), true");
  tab.front();
  tab.key("a", "KeyA", 65, 1);
  EXPECT_EQ(screen_shows("第１問"), "https:") << "no drill through wss";
  service.send_signal(SIGTERM);
  EXPECT_TRUE(service.wait_exit(5000ms));
  EXPECT_EQ(wstest::closed_sessions(service.screen_text()), 1) << service.screen_text();
}

}  // namespace
