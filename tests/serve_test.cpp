// The classroom server over loopback: the embedded page with its headers,
// the WebSocket handshake and its refusals, sessions that play the drills
// side by side without touching each other, and how sessions end.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <boost/asio/write.hpp>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pages/web_assets.h"
#include "tests/support/drill_answers.h"
#include "tests/support/drill_screen_reader.h"
#include "tests/support/gated_executor.h"
#include "tests/support/raw_http.h"
#include "tests/support/test_server.h"
#include "tests/support/ws_client.h"

namespace {

using namespace std::chrono_literals;
using wstest::PageClient;
using wstest::TestServer;

std::string get(int port, const std::string& path, const std::string& extra = "",
                const char* method = "GET") {
  return wstest::exchange(port, std::string(method) + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                    std::to_string(port) + "\r\nConnection: close\r\n" + extra + "\r\n");
}

TEST(ServeHttp, ThePageAndItsFilesComeFromTheBinaryWithStrictHeaders) {
  TestServer server;
  // The pupil's page and what it shows beside the screen, the teacher's with
  // its class tools, history and tiles' order, class list and cards, class
  // map and address, the screen they share, the icon; the practice page, its
  // module, its keeping of answers, manifest and worker.
  ASSERT_EQ(web::assets().size(), 27u);
  for (const web::Asset& a : web::assets()) {
    SCOPED_TRACE(a.path);
    std::string res = get(server.port(), a.path);
    ASSERT_EQ(wstest::status(res), 200) << res.substr(0, 200);
    EXPECT_EQ(wstest::body(res), a.body());
    EXPECT_EQ(wstest::header(res, "Content-Type"), a.content_type);
    EXPECT_EQ(wstest::header(res, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(wstest::header(res, "Cache-Control"), "no-cache");
    EXPECT_EQ(wstest::header(res, "ETag"), a.etag);
    std::string csp = wstest::header(res, "Content-Security-Policy");
    for (const char* part :
         {"default-src 'none'", "script-src 'self'", "connect-src 'self'", "frame-ancestors 'none'"})
      EXPECT_NE(csp.find(part), std::string::npos) << csp;
    EXPECT_EQ(wstest::header(res, "X-Frame-Options"), "DENY");
    // Unchanged since the last load: only a 304.
    std::string again = get(server.port(), a.path, "If-None-Match: " + std::string(a.etag) + "\r\n");
    EXPECT_EQ(wstest::status(again), 304);
    EXPECT_EQ(wstest::body(again), "");
    // As browsers and proxies also ask: weak, in a list, or anything.
    const std::string tag = a.etag;
    for (const std::string& match :
         {"W/" + tag, "\"old\", " + tag, "\"old\",W/" + tag + " ", std::string("*")}) {
      std::string res304 = get(server.port(), a.path, "If-None-Match: " + match + "\r\n");
      EXPECT_EQ(wstest::status(res304), 304) << match;
    }
    for (const std::string& other : {std::string("\"old\""), std::string("W/\"old\", \"older\"")})
      EXPECT_EQ(wstest::status(get(server.port(), a.path, "If-None-Match: " + other + "\r\n")), 200) << other;
  }
  std::string page = get(server.port(), "/");
  // Its files by names relative to the page, so that a class's page at
  // /c/CODE/ (or a proxy's path) loads them from where it is.
  for (const char* ref : {"src=\"app.js\"", "href=\"app.css\"", "src=\"screen.js\"", "aria-live"})
    EXPECT_NE(page.find(ref), std::string::npos) << ref;
  EXPECT_EQ(page.find("=\"/"), std::string::npos) << "a file named from the server's root";
  EXPECT_EQ(page.find("http://"), std::string::npos) << "the page fetches nothing from elsewhere";
  std::string head = get(server.port(), "/", "", "HEAD");
  EXPECT_EQ(wstest::status(head), 200);
  EXPECT_EQ(wstest::body(head), "");
  EXPECT_EQ(wstest::header(head, "Content-Length"), std::to_string(web::find_asset("/")->size));
}

// The class's name for the pupils' page, beside it: never cached, a class
// without one has "", and it is JSON whatever the name holds.
TEST(ServeHttp, TheClassesNameBesideItsPage) {
  TestServer server;
  for (const char* path : {"/class.json", "/c/3-1/class.json"}) {
    SCOPED_TRACE(path);
    std::string res = get(server.port(), path);
    ASSERT_EQ(wstest::status(res), 200) << res.substr(0, 200);
    EXPECT_EQ(wstest::header(res, "Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(wstest::header(res, "Cache-Control"), "no-store");
    EXPECT_EQ(wstest::header(res, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(wstest::body(res), "{\"title\":\"\"}");
    EXPECT_EQ(wstest::status(get(server.port(), path, "", "POST")), 405);
  }
}

TEST(ServeHttp, AnythingElseIsRefused) {
  TestServer server;
  struct Case {
    std::string request;
    int status;  // 0: the connection is closed without an answer
  };
  const std::string host = "Host: 127.0.0.1\r\n";
  const std::vector<Case> cases = {
      {"GET /nothing HTTP/1.1\r\n" + host + "\r\n", 404},
      {"GET /../etc/passwd HTTP/1.1\r\n" + host + "\r\n", 404},
      {"GET /app.js/ HTTP/1.1\r\n" + host + "\r\n", 404},
      {"POST / HTTP/1.1\r\n" + host + "\r\n", 405},
      {"DELETE /app.js HTTP/1.1\r\n" + host + "\r\n", 405},
      {"GET /?x=1 HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n", 200},
      {"POST / HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello", 400},  // no request has a body
      {"GET / HTTP/1.1\r\n" + host + "X-Big: " + std::string(9000, 'a') + "\r\n\r\n", 431},
      {"NONSENSE\r\n\r\n", 400},
      {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), 400},  // TLS to a plain server
      {"GET / HTTP/1.1\r\n\r\n", 400},                                         // no Host
      {"GET / HTTP/1.1\r\n" + host + host + "\r\n", 400},                      // two of them
      {"GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n", 421},                   // a name not of this server
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1.nip.example:8080\r\n\r\n", 421},     //
      {"GET / HTTP/1.1\nHost: 127.0.0.1\n\n", 400},                            // bare LF
      {"GET / HTTP/2.0\r\n" + host + "\r\n", 505},
      {"GET / HTTP/1.2\r\n" + host + "\r\n", 505},
      {"GET /\r\n\r\n", 400},  // HTTP/0.9, which has no status line to answer with
      // A request that ends before its head does: nothing can be said.
      {"GET / HTTP/1.1\r\nHo", 0},
  };
  for (const Case& c : cases) {
    std::string res = wstest::exchange(server.port(), c.request);
    EXPECT_EQ(wstest::status(res), c.status) << testing::PrintToString(c.request.substr(0, 40)) << "\n"
                                             << res.substr(0, 200);
  }
  EXPECT_EQ(server.sessions(), 0u);
}

TEST(ServeUpgrade, OnlyThePageOfThisHostWithTheProtocolGetsASession) {
  web::Limits limits;
  limits.max_sessions = 2;
  TestServer server(wstest::scripted_config(limits));
  std::string self = "http://127.0.0.1:" + std::to_string(server.port());
  struct Case {
    wstest::Handshake h;
    int status;
  };
  auto with = [](std::string wstest::Handshake::*field, std::string value) {
    wstest::Handshake h;
    h.*field = std::move(value);
    return h;
  };
  using H = wstest::Handshake;
  wstest::Handshake other_host = with(&H::host, "school:80");
  other_host.origin = "http://school:80";
  wstest::Handshake rebound = with(&H::host, "evil.example:" + std::to_string(server.port()));
  const std::vector<Case> cases = {
      {with(&H::origin, "http://evil.example"), 403},
      {with(&H::origin, "-"), 403},
      {with(&H::origin, "null"), 403},
      {with(&H::origin, "http://127.0.0.1:1"), 403},
      {other_host, 421},  // a name this server was not given
      {rebound, 421},     // another site's name pointed at this machine, Origin and all
      {with(&H::subprotocol, "-"), 400},
      {with(&H::subprotocol, "solnika.v2"), 400},
      {with(&H::target, "/"), 404},
      {with(&H::target, "/ws/x"), 404},
  };
  for (const Case& c : cases) {
    wstest::WsClient ws;
    EXPECT_FALSE(ws.connect(server.port(), c.h)) << c.h.origin << " " << c.h.target;
    EXPECT_EQ(ws.refused_status(), c.status) << ws.error();
  }
  // A list of offers that names the protocol is taken.
  PageClient a, b, c;
  ASSERT_TRUE(a.open(server.port(), with(&H::subprotocol, "chat, solnika.v1"))) << a.ws().error();
  ASSERT_TRUE(b.open(server.port())) << b.ws().error();
  // Full: the third waits for one of them to end.
  EXPECT_FALSE(c.open(server.port()));
  EXPECT_EQ(c.ws().refused_status(), 503);
  a.ws().close();
  ASSERT_TRUE(server.wait_sessions(1));
  PageClient d;
  EXPECT_TRUE(d.open(server.port())) << d.ws().error();
}

// Handshakes a browser never sends, answered with a status and the same
// strict headers as every other answer.
TEST(ServeUpgrade, AMalformedHandshakeIsAnsweredWithItsStatus) {
  TestServer server;
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  auto upgrade = [&](const std::string& key, const std::string& version) {
    return "GET /ws HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
           "\r\nSec-WebSocket-Version: " + version + "\r\nSec-WebSocket-Protocol: solnika.v1\r\n\r\n";
  };
  struct Case {
    std::string request;
    int status;
  };
  const std::string good_key = "dGhlIHNhbXBsZSBub25jZQ==";
  const std::vector<Case> cases = {
      {upgrade(good_key, "13"), 101},
      {upgrade("dGhlIHNhbXBsZSBub25jZQ", "13"), 400},     // too short
      {upgrade("dGhlIHNhbXBsZSBub25jZQ===", "13"), 400},  // too long
      {upgrade("dGhlIHNhbXBsZSBub25jZ!==", "13"), 400},   // not base64
      {upgrade("", "13"), 400},
      {upgrade(good_key, "8"), 426},
      {upgrade(good_key, ""), 426},
  };
  for (const Case& c : cases) {
    std::string res = wstest::exchange(server.port(), c.request, 500ms);
    EXPECT_EQ(wstest::status(res), c.status) << c.request << res.substr(0, 200);
    EXPECT_EQ(wstest::header(res, "X-Content-Type-Options"), "nosniff") << c.request;
    if (c.status == 426) {
      EXPECT_EQ(wstest::header(res, "Sec-WebSocket-Version"), "13");
    }
  }
}

// The names a page may reach the server by: its address and localhost on
// loopback, and a proxy's name once --allow-host gives it.
TEST(ServeUpgrade, ThePagesOfTheServersOwnNamesAndOfAllowedOnesGetASession) {
  web::ServerConfig config = wstest::scripted_config();
  config.allow_hosts = {"school.example"};
  TestServer server(config);
  TestServer plain;
  auto handshake = [](const std::string& host) {
    wstest::Handshake h;
    h.host = host;
    return h;
  };
  const std::string port = ":" + std::to_string(server.port());
  for (const std::string& host : {"localhost" + port, "127.0.0.1" + port, std::string("school.example"),
                                  std::string("School.Example:8080")}) {
    PageClient page;
    EXPECT_TRUE(page.open(server.port(), handshake(host))) << host << ": " << page.ws().error();
    std::string res =
        wstest::exchange(server.port(), "GET / HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(wstest::status(res), 200) << host;
  }
  wstest::WsClient ws;
  EXPECT_FALSE(ws.connect(plain.port(), handshake("school.example")));
  EXPECT_EQ(ws.refused_status(), 421);
  std::string res = wstest::exchange(plain.port(), "GET / HTTP/1.1\r\nHost: school.example\r\n\r\n");
  EXPECT_EQ(wstest::status(res), 421);
  EXPECT_NE(wstest::body(res).find("--allow-host"), std::string::npos) << res;
  EXPECT_EQ(wstest::header(res, "X-Content-Type-Options"), "nosniff");
}

// Plays one drill to 「正解です。」 over the protocol.
void play_right(PageClient& page, char drill) {
  ASSERT_TRUE(page.send(web::AudioReadyMessage{}));
  ASSERT_TRUE(page.send(web::KeyMessage{web::KeyCode::Alt, drill}));
  ASSERT_TRUE(page.read_until([](const web::WireGrid& g) {
    return g.row_text(2).find("第１問") != std::string::npos;
  })) << page.grid.row_text(2);
  page.settle(50ms);
  std::optional<std::string> keys;
  for (int n = 2; n < 200 && !(keys = e2e::right_answer_keys(drill, page.grid.row_text(e2e::kProblemRow)));
       ++n) {
    ASSERT_TRUE(page.send(web::KeyMessage{web::KeyCode::Alt, 'a'}));
    std::string label = e2e::question_label(n);
    ASSERT_TRUE(page.read_until(
        [&](const web::WireGrid& g) { return g.row_text(2).find(label) != std::string::npos; }));
    page.settle(20ms);
  }
  ASSERT_TRUE(keys);
  page.announcements.clear();
  for (const web::ClientMessage& m : e2e::messages_of(e2e::events_of(*keys))) ASSERT_TRUE(page.send(m));
  auto said = [&] { return !page.announcements.empty(); };
  ASSERT_TRUE(page.read_until([&](const web::WireGrid&) { return said(); }));
  EXPECT_EQ(page.announcements.front(), "正解です。");
  ASSERT_TRUE(page.read_until([](const web::WireGrid& g) {
    return g.row_text(11).find("正解です。") != std::string::npos;
  })) << "the message box";
  page.settle(50ms);
  EXPECT_FALSE(page.notes.empty()) << "the scale";
  // Enter closes the message box.
  ASSERT_TRUE(page.send(web::KeyMessage{web::KeyCode::Enter}));
  ASSERT_TRUE(page.read_until([](const web::WireGrid& g) {
    for (int r = 0; r < rt::kRows; ++r)
      if (g.row_text(r).find("正解です。") != std::string::npos) return false;
    return true;
  }));
}

TEST(ServeSession, EachTabPlaysItsOwnDrillAndNothingCrosses) {
  TestServer server;
  std::vector<std::unique_ptr<PageClient>> pages;
  for (int i = 0; i < 4; ++i) {
    pages.push_back(std::make_unique<PageClient>());
    ASSERT_TRUE(pages.back()->open(server.port())) << pages.back()->ws().error();
  }
  EXPECT_EQ(server.sessions(), 4u);
  const char drills[] = {'a', 'b', 'c', 'd'};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(std::string("drill ") + drills[i]);
    std::vector<web::WireGrid> others;
    for (int k = 0; k < i; ++k) {
      pages[k]->settle(10ms);
      others.push_back(pages[k]->grid);
    }
    play_right(*pages[i], drills[i]);
    // The tabs before it still show their own drill, untouched.
    for (int k = 0; k < i; ++k) {
      std::size_t before = pages[k]->messages;
      pages[k]->settle(20ms);
      EXPECT_EQ(pages[k]->messages, before) << "tab " << k << " was sent something";
      EXPECT_EQ(pages[k]->grid.cells, others[k].cells);
    }
  }
  // 終了 ends one session, with its code, and frees it.
  ASSERT_TRUE(pages[0]->send(web::KeyMessage{web::KeyCode::Alt, 'x'}));
  ASSERT_TRUE(pages[0]->wait_closed(3s));
  EXPECT_EQ(pages[0]->ws().close_code(), web::close_code::kNormal);
  ASSERT_TRUE(pages[0]->end);
  EXPECT_EQ(pages[0]->end->reason, web::EndReason::ProgramEnded);
  EXPECT_TRUE(server.wait_sessions(3));
}

// With --threads, tabs played at the same moment each get their own drill
// to the right answer, on whichever thread serves them.
TEST(ServeSession, TabsPlayedAtOnceOnFourThreads) {
  TestServer server(wstest::scripted_config(), 4);
  constexpr int kTabs = 8;
  std::vector<std::thread> pupils;
  for (int i = 0; i < kTabs; ++i)
    pupils.emplace_back([&, i] {
      PageClient page;
      ASSERT_TRUE(page.open(server.port())) << page.ws().error();
      play_right(page, "abcd"[i % 4]);
    });
  for (std::thread& t : pupils) t.join();
  EXPECT_TRUE(server.wait_sessions(0));
}

TEST(ServeSession, ClosingTheTabFreesItsSession) {
  TestServer server;
  for (int i = 0; i < 20; ++i) {
    PageClient page;
    ASSERT_TRUE(page.open(server.port()));
    if (i % 2) page.ws().close();  // a closed tab; the others just vanish
  }
  EXPECT_TRUE(server.wait_sessions(0));
  EXPECT_TRUE(server.wait_sessions(0));
}

// A page that keeps a resume key, in a drill with a problem counted.
struct Resumable {
  std::unique_ptr<PageClient> owned = std::make_unique<PageClient>();
  PageClient& page = *owned;
  web::ResumeKey key{};
  std::string counter, problem;
  testing::AssertionResult open(int port, const wstest::Handshake& h = {}) {
    if (!page.open(port, h)) return testing::AssertionFailure() << page.ws().error();
    if (!page.send(web::SessionMessage{})) return testing::AssertionFailure() << "cannot ask for a key";
    if (!page.read_until([&](const web::WireGrid&) { return page.resume_key.has_value(); }))
      return testing::AssertionFailure() << "no resume key";
    key = *page.resume_key;
    page.send(web::KeyMessage{web::KeyCode::Alt, 'a'});  // (x＋a)(x＋b)
    page.send(web::KeyMessage{web::KeyCode::Alt, 'a'});  // 出題: the second problem
    if (!page.read_until(
            [](const web::WireGrid& g) { return g.row_text(2).find("第２問") != std::string::npos; }))
      return testing::AssertionFailure() << page.grid.row_text(2);
    page.settle(30ms);
    counter = page.grid.row_text(2);
    problem = page.grid.row_text(e2e::kProblemRow);
    return testing::AssertionSuccess();
  }
};

// `sent` runs once the key has gone out, before its answer is read.
testing::AssertionResult resumed(PageClient& again, int port, const web::ResumeKey& key,
                                 const std::function<void()>& sent = nullptr,
                                 const wstest::Handshake& h = {}) {
  if (!again.open(port, h)) return testing::AssertionFailure() << again.ws().error();
  again.grid = web::WireGrid();  // what a fresh start sends first is not the drill
  if (!again.send(web::SessionMessage{key})) return testing::AssertionFailure() << "cannot send the key";
  if (sent) sent();
  if (!again.read_until([&](const web::WireGrid&) { return again.resume_key.has_value() || again.end; }))
    return testing::AssertionFailure() << "no answer";
  if (again.end)
    return testing::AssertionFailure() << "ended: reason " << static_cast<int>(again.end->reason);
  if (*again.resume_key != key) return testing::AssertionFailure() << "another key";
  again.grid = web::WireGrid();
  again.settle(100ms);
  return testing::AssertionSuccess();
}

TEST(ServeResume, ADroppedConnectionGetsTheSameDrillBackByItsKey) {
  TestServer server;
  Resumable tab;
  ASSERT_TRUE(tab.open(server.port()));
  // A Wi-Fi blip: the connection goes without a closing handshake, and a
  // reload: with one. The drill waits, and the key brings it back whole.
  PageClient* current = &tab.page;
  std::vector<std::unique_ptr<PageClient>> pages;
  const char* next[] = {"第３問", "第４問"};
  for (bool handshake : {false, true}) {
    SCOPED_TRACE(handshake ? "closed" : "dropped");
    if (handshake)
      current->ws().close();
    else
      current->ws().drop();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(server.sessions(), 1u) << "the drill is kept";
    pages.push_back(std::make_unique<PageClient>());
    PageClient& again = *pages.back();
    ASSERT_TRUE(resumed(again, server.port(), tab.key));
    EXPECT_EQ(again.grid.row_text(2), tab.counter);
    EXPECT_EQ(again.grid.row_text(e2e::kProblemRow), tab.problem);
    EXPECT_EQ(server.sessions(), 1u) << "the fresh start made meanwhile is gone";
    // It plays on from there: the next problem is counted on.
    const char* label = next[handshake];
    ASSERT_TRUE(again.send(web::KeyMessage{web::KeyCode::Alt, 'a'}));
    ASSERT_TRUE(again.read_until(
        [&](const web::WireGrid& g) { return g.row_text(2).find(label) != std::string::npos; }));
    again.settle(30ms);
    tab.counter = again.grid.row_text(2);
    tab.problem = again.grid.row_text(e2e::kProblemRow);
    current = &again;
  }
}

TEST(ServeResume, AWrongOrStaleKeyIsToldTheDrillIsGone) {
  web::Limits limits;
  limits.resume_timeout = std::chrono::seconds(1);
  TestServer server(wstest::scripted_config(limits));
  Resumable tab;
  ASSERT_TRUE(tab.open(server.port()));
  tab.page.ws().drop();
  // Any other key, even one bit away, finds nothing.
  for (std::size_t byte : {std::size_t{0}, std::size_t{31}}) {
    web::ResumeKey wrong = tab.key;
    wrong[byte] ^= 1;
    PageClient again;
    EXPECT_FALSE(resumed(again, server.port(), wrong));
    ASSERT_TRUE(again.wait_closed(2s));
    ASSERT_TRUE(again.end);
    EXPECT_EQ(again.end->reason, web::EndReason::Gone);
    EXPECT_EQ(again.ws().close_code(), web::close_code::kGone);
  }
  // Past the resume timeout the drill is freed, and its key finds nothing.
  EXPECT_TRUE(server.wait_sessions(0, 3000ms));
  PageClient late;
  EXPECT_FALSE(resumed(late, server.port(), tab.key));
  ASSERT_TRUE(late.wait_closed(2s));
  ASSERT_TRUE(late.end);
  EXPECT_EQ(late.end->reason, web::EndReason::Gone);
}

// Whether the server has sent its close frame on `ws`, read off the socket
// beneath the client, which therefore never answers it: the session is
// ended and its closing handshake waits for the page.
bool server_sent_close(wstest::WsClient& ws, std::chrono::milliseconds timeout) {
  std::string bytes;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  int fd = ws.socket().native_handle();
  while (std::chrono::steady_clock::now() < deadline) {
    // The frames read so far: the server's are not masked.
    for (std::size_t at = 0; at + 2 <= bytes.size();) {
      if ((bytes[at] & 0x0F) == 8) return true;
      std::size_t len = static_cast<unsigned char>(bytes[at + 1]) & 0x7F, head = 2;
      if (len == 126 && at + 4 <= bytes.size()) {
        len = (static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
              static_cast<unsigned char>(bytes[at + 3]);
        head = 4;
      } else if (len >= 126) {
        break;  // its length not yet read (the server sends no frame of 64 kB)
      }
      at += head + len;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return false;
}

// However the server ends a session, its key names no session from then on,
// while its page has not yet answered the close, too: a page that brings it
// is told there is none, and the drill is not taken up again.
TEST(ServeResume, AnEndedSessionsKeyBringsNothingBackWhileItCloses) {
  struct Case {
    const char* what;
    std::function<void(PageClient&)> end;
    std::chrono::seconds idle_timeout{600};
  };
  const std::vector<Case> cases = {
      {"終了",
       [](PageClient& p) {
         p.send(web::KeyMessage{web::KeyCode::Alt, 'x'});
       }},
      {"a malformed message", [](PageClient& p) { p.ws().send(std::string("\x01\xFF\x00")); }},
      {"a text frame", [](PageClient& p) { p.ws().send("hello", false); }},
      {"a message too large",
       [](PageClient& p) { p.ws().send("\x02" + std::string(web::Limits{}.max_message, 'a')); }},
      {"a close code out of range",
       [](PageClient& p) {
         // A masked close frame (a zero mask) with the code 5000.
         const std::string close("\x88\x82\0\0\0\0\x13\x88", 8);
         boost::asio::write(p.ws().socket(), boost::asio::buffer(close));
       }},
      {"the idle timeout", [](PageClient&) {}, std::chrono::seconds(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    web::Limits limits;
    limits.idle_timeout = c.idle_timeout;
    TestServer server(wstest::scripted_config(limits), 2);
    Resumable tab;
    ASSERT_TRUE(tab.open(server.port()));
    c.end(tab.page);
    ASSERT_TRUE(server_sent_close(tab.page.ws(), 5000ms));
    PageClient again;
    EXPECT_FALSE(resumed(again, server.port(), tab.key));
    ASSERT_TRUE(again.wait_closed(2s));
    ASSERT_TRUE(again.end);
    EXPECT_EQ(again.end->reason, web::EndReason::Gone);
    EXPECT_EQ(again.ws().close_code(), web::close_code::kGone);
    EXPECT_TRUE(server.wait_sessions(1)) << "only the one that closes";
  }
}

// A frame that breaks WebSocket itself ends the session as well (the layer
// closes it with 1002 or 1007): once closed, its key brings nothing back.
TEST(ServeResume, ASessionClosedForBreakingWebSocketIsNotKeptForItsKey) {
  struct Case {
    const char* what;
    std::string bytes;
    std::uint16_t code;
  };
  const std::vector<Case> cases = {
      {"an unmasked frame", std::string("\x82\x03\x01\x03\x00", 5), web::close_code::kProtocol},
      {"a reserved bit", std::string("\xA2\x80\0\0\0\0", 6), web::close_code::kProtocol},
      {"a length with its top bit set", std::string("\x82\xFF\x80\0\0\0\0\0\0\0\0\0\0\0", 14),
       web::close_code::kProtocol},
      {"text that is not UTF-8", std::string("\x81\x82\0\0\0\0\xC0\xAF", 8), 1007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestServer server;
    Resumable tab;
    ASSERT_TRUE(tab.open(server.port()));
    boost::asio::write(tab.page.ws().socket(), boost::asio::buffer(c.bytes));
    ASSERT_TRUE(tab.page.wait_closed(5s));
    EXPECT_EQ(tab.page.ws().close_code(), c.code);
    EXPECT_TRUE(server.wait_sessions(0)) << "no drill waits for it";
    PageClient again;
    EXPECT_FALSE(resumed(again, server.port(), tab.key));
    ASSERT_TRUE(again.wait_closed(2s));
    EXPECT_EQ(again.ws().close_code(), web::close_code::kGone);
  }
}

// A class's resume key is a key of that class only: on another class's
// socket it names no session, and the drill still waits for its own page.
TEST(ServeResume, AKeyOfOneClassTakesUpNothingOnAnothersSocket) {
  TestServer server;
  wstest::Handshake class_a, class_b;
  class_a.target = "/c/A/ws";
  class_b.target = "/c/B/ws";
  Resumable tab;
  ASSERT_TRUE(tab.open(server.port(), class_a));
  tab.page.ws().drop();
  for (const wstest::Handshake& elsewhere : {class_b, wstest::Handshake{}}) {
    SCOPED_TRACE(elsewhere.target);
    PageClient other;
    EXPECT_FALSE(resumed(other, server.port(), tab.key, nullptr, elsewhere));
    ASSERT_TRUE(other.wait_closed(2s));
    ASSERT_TRUE(other.end);
    EXPECT_EQ(other.end->reason, web::EndReason::Gone);
    EXPECT_EQ(other.ws().close_code(), web::close_code::kGone);
  }
  PageClient again;
  ASSERT_TRUE(resumed(again, server.port(), tab.key, nullptr, class_a));
  EXPECT_EQ(again.grid.row_text(e2e::kProblemRow), tab.problem);
}

// Two pages bring the same key at once (a tab and its copy, both waking):
// one has the drill, the other is closed without a word, as a connection
// that held the drill is. Neither is told the drill is gone.
TEST(ServeResume, APageThatLosesARaceForTheDrillIsClosedWithoutAWord) {
  TestServer server(wstest::scripted_config(), 4);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    Resumable tab;
    ASSERT_TRUE(tab.open(server.port()));
    if (round % 2) tab.page.ws().drop();  // waiting, or held by a connection that has not noticed
    PageClient first, second;
    ASSERT_TRUE(first.open(server.port()));
    ASSERT_TRUE(second.open(server.port()));
    ASSERT_TRUE(first.send(web::SessionMessage{tab.key}));
    ASSERT_TRUE(second.send(web::SessionMessage{tab.key}));
    // Till one of them is closed, and a moment more for the other.
    for (int turn = 0; turn < 40 && !first.ws().closed() && !second.ws().closed(); ++turn)
      for (PageClient* p : {&first, &second})
        p->read_until([&](const web::WireGrid&) { return false; }, 50ms);
    int holding = 0;
    for (PageClient* p : {&first, &second}) {
      p->settle(50ms);
      EXPECT_FALSE(p->end) << "reason " << (p->end ? static_cast<int>(p->end->reason) : 0);
      EXPECT_NE(p->ws().close_code(), web::close_code::kGone);
      if (!p->ws().closed()) {
        ++holding;
        EXPECT_EQ(p->resume_key, tab.key);
        EXPECT_EQ(p->grid.row_text(e2e::kProblemRow), tab.problem);
      }
    }
    EXPECT_EQ(holding, 1);
    for (PageClient* p : {&first, &second}) p->ws().close();
  }
}

// On one thread, and on four, where the old connection and the new one may
// run side by side.
void take_over_from_a_connection_that_has_not_noticed(int threads) {
  TestServer server(wstest::scripted_config(), threads);
  Resumable tab;
  ASSERT_TRUE(tab.open(server.port()));
  PageClient again;
  ASSERT_TRUE(resumed(again, server.port(), tab.key));
  EXPECT_EQ(again.grid.row_text(e2e::kProblemRow), tab.problem);
  EXPECT_TRUE(tab.page.wait_closed(2s)) << "the old connection is let go";
  EXPECT_EQ(server.sessions(), 1u);
  // 終了 ends it for good: its key brings nothing back.
  ASSERT_TRUE(again.send(web::KeyMessage{web::KeyCode::Alt, 'x'}));
  ASSERT_TRUE(again.wait_closed(2s));
  EXPECT_TRUE(server.wait_sessions(0));
  PageClient after;
  EXPECT_FALSE(resumed(after, server.port(), tab.key));
}

TEST(ServeResume, ANewConnectionTakesTheDrillFromOneThatHasNotNoticedItDropped) {
  take_over_from_a_connection_that_has_not_noticed(1);
}

TEST(ServeResume, TheSameOnFourThreads) {
  for (int i = 0; i < 5; ++i) take_over_from_a_connection_that_has_not_noticed(4);
}

TEST(ServeResume, ADroppedDrillComesBackOnFourThreadsToo) {
  TestServer server(wstest::scripted_config(), 4);
  for (int i = 0; i < 5; ++i) {
    Resumable tab;
    ASSERT_TRUE(tab.open(server.port()));
    tab.page.ws().drop();
    PageClient again;
    ASSERT_TRUE(resumed(again, server.port(), tab.key));
    EXPECT_EQ(again.grid.row_text(e2e::kProblemRow), tab.problem);
    again.ws().close();
  }
  EXPECT_TRUE(server.wait_sessions(5)) << "each closed tab's drill waits for it";
}

// The old connection notices its drop only once the new one has asked for
// the drill, and before it is told to let the drill go: the drill it left
// waiting is the new connection's, and keeps no place of its own.
TEST(ServeResume, ADropNoticedWhileTheDrillIsHandedOverLeavesNoPlaceBehind) {
  wstest::GatedThread old_thread, new_thread;
  web::ServerConfig config = wstest::scripted_config();
  config.connection_executor = [&, first = true]() mutable {
    return std::exchange(first, false) ? old_thread.executor() : new_thread.executor();
  };
  TestServer server(std::move(config));
  Resumable tab;
  ASSERT_TRUE(tab.open(server.port()));
  old_thread.hold();
  tab.page.ws().drop();
  ASSERT_TRUE(old_thread.wait_held(1)) << "the old connection's read ends";
  PageClient again;
  ASSERT_TRUE(resumed(again, server.port(), tab.key, [&] {
    EXPECT_TRUE(old_thread.wait_held(2)) << "the old connection is asked to let the drill go";
    old_thread.release();
  }));
  EXPECT_EQ(again.grid.row_text(e2e::kProblemRow), tab.problem);
  EXPECT_EQ(server.sessions(), 1u);
  ASSERT_TRUE(again.send(web::KeyMessage{web::KeyCode::Alt, 'x'}));
  ASSERT_TRUE(again.wait_closed(2s));
  EXPECT_TRUE(server.wait_sessions(0));
}

TEST(ServeResume, StoppingTheServerFreesTheDrillsThatWait) {
  TestServer server;
  Resumable tab;
  ASSERT_TRUE(tab.open(server.port()));
  tab.page.ws().drop();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(server.sessions(), 1u);
  server.stop();
  EXPECT_EQ(server.sessions(), 0u);
}

}  // namespace
