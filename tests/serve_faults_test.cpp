// What pages that misbehave do to the server: each is ended, with a clear
// close code where one can still be sent, and every other session goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/write.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/raw_http.h"
#include "tests/support/test_server.h"
#include "tests/support/ws_client.h"

namespace {

using namespace std::chrono_literals;
using wstest::PageClient;
using wstest::TestServer;
using wstest::WsClient;

// A session beside the faults: each Tab it sends moves the focus and comes back drawn.
class Bystander {
 public:
  explicit Bystander(int port) { ok_ = page_.open(port); }
  testing::AssertionResult still_served() {
    if (!ok_) return testing::AssertionFailure() << "never opened: " << page_.ws().error();
    std::size_t before = page_.messages;
    if (!page_.send(web::KeyMessage{web::KeyCode::Tab})) return testing::AssertionFailure() << "cannot send";
    if (!page_.read_until([&](const web::WireGrid&) { return page_.messages > before; }, 3s))
      return testing::AssertionFailure() << "no answer to a Tab";
    return testing::AssertionSuccess();
  }

 private:
  PageClient page_;
  bool ok_ = false;
};

// A page that went over the event rate: ended with the policy close and
// its end message; the server is left with the one other page, which it
// still serves.
void expect_ended_for_its_rate(PageClient& flood, TestServer& server, Bystander& other,
                               const char* reason = nullptr) {
  ASSERT_TRUE(flood.wait_closed(5s));
  EXPECT_EQ(flood.ws().close_code(), web::close_code::kPolicy);
  if (reason) {
    EXPECT_EQ(flood.ws().close_reason(), reason);
  }
  ASSERT_TRUE(flood.end);
  EXPECT_EQ(flood.end->reason, web::EndReason::Refused);
  EXPECT_TRUE(server.wait_sessions(1));
  EXPECT_TRUE(other.still_served());
}

void write_raw(WsClient& ws, const std::string& bytes) {
  boost::system::error_code ec;
  boost::asio::write(ws.socket(), boost::asio::buffer(bytes), ec);
}

// A client frame: FIN, `opcode`, masked with a zero key unless `masked` is false.
std::string frame(int opcode, const std::string& payload, bool masked = true, int extra_bits = 0) {
  std::string f;
  f.push_back(static_cast<char>(0x80 | extra_bits | opcode));
  std::size_t n = payload.size();
  int mask = masked ? 0x80 : 0;
  if (n < 126) {
    f.push_back(static_cast<char>(mask | n));
  } else {
    f.push_back(static_cast<char>(mask | 126));
    f.push_back(static_cast<char>(n >> 8));
    f.push_back(static_cast<char>(n & 0xFF));
  }
  if (masked) f += std::string(4, '\0');
  return f + payload;
}

TEST(ServeFaults, AClientThatDisconnectsMidMessageIsFreed) {
  TestServer server;
  Bystander other(server.port());
  for (int cut : {1, 2, 6, 20}) {
    WsClient ws;
    ASSERT_TRUE(ws.connect(server.port())) << ws.error();
    // A binary frame of 100 bytes, cut after `cut` of its bytes.
    write_raw(ws, frame(2, std::string(100, '\x01')).substr(0, cut));
    ws.drop();
  }
  EXPECT_TRUE(server.wait_sessions(1));
  EXPECT_TRUE(other.still_served());
}

// A page with a small receive buffer, which a few screens fill when it stops reading.
bool connect_slow_reader(WsClient& ws, int port) {
  wstest::Handshake h;
  h.receive_buffer = 4096;
  return ws.connect(port, h);
}

TEST(ServeFaults, AClientThatNeverReadsIsDroppedPastItsQueueBound) {
  web::Limits limits;
  limits.events_per_second = 10000;
  TestServer server(wstest::scripted_config(limits));
  Bystander other(server.port());
  WsClient ws;
  ASSERT_TRUE(connect_slow_reader(ws, server.port())) << ws.error();
  // Each Ctrl+L asks for the whole screen, some 14 kB, which it never reads.
  std::string redraw = web::encode_client(web::KeyMessage{web::KeyCode::Redraw});
  auto deadline = std::chrono::steady_clock::now() + 20s;
  int sent = 0;
  while (server.sessions() == 2 && std::chrono::steady_clock::now() < deadline) {
    if (!ws.send(redraw, true, 500ms)) break;
    ++sent;
  }
  EXPECT_TRUE(server.wait_sessions(1)) << "still open after " << sent << " redraws";
  EXPECT_GT(sent, 10);
  EXPECT_TRUE(other.still_served());
}

// A page that reads no more while its keys keep changing the screen: the
// writes stop, far below the queue's bound. The stalled write, and else the
// idle timeout, ends it and frees its place for a new page.
TEST(ServeFaults, APageThatStopsReadingGivesItsPlaceBack) {
  struct Case {
    const char* name;
    std::chrono::seconds write_stall, idle_timeout;
  };
  for (const Case& c : {Case{"stalled write", 1s, 3600s}, Case{"idle timeout", 3600s, 1s}}) {
    SCOPED_TRACE(c.name);
    web::Limits limits;
    limits.max_sessions = 2;
    limits.events_per_second = 100000;
    limits.send_queue = 64 << 20;
    limits.write_stall = c.write_stall;
    limits.idle_timeout = c.idle_timeout;
    limits.handshake_timeout = 1s;
    TestServer server(wstest::scripted_config(limits));
    Bystander other(server.port());
    WsClient ws;
    ASSERT_TRUE(connect_slow_reader(ws, server.port())) << ws.error();
    // Each Tab moves the focus: a few runs of cells to send, never read.
    std::string tab = web::encode_client(web::KeyMessage{web::KeyCode::Tab});
    for (int i = 0; i < 4000; ++i) ASSERT_TRUE(ws.send(tab)) << i;
    // Full now: a third page is refused while the second holds its place.
    PageClient third;
    EXPECT_FALSE(third.open(server.port()));
    EXPECT_EQ(third.ws().refused_status(), 503);
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(server.wait_sessions(1, 6s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
    PageClient fourth;
    EXPECT_TRUE(fourth.open(server.port())) << fourth.ws().error();
    EXPECT_TRUE(other.still_served());
  }
}

// Ctrl+L held down on a slow link: the whole screens it asks for merge
// while they wait, so the tab is neither dropped nor flooded, and what it
// shows at the end is the screen.
TEST(ServeFaults, WholeScreensAskedForFasterThanTheyGoMerge) {
  web::Limits limits;
  limits.events_per_second = 100000;
  TestServer server(wstest::scripted_config(limits));
  PageClient page, reference;
  wstest::Handshake h;
  h.receive_buffer = 4096;
  ASSERT_TRUE(page.open(server.port(), h));
  ASSERT_TRUE(reference.open(server.port()));
  std::string redraw = web::encode_client(web::KeyMessage{web::KeyCode::Redraw});
  constexpr int kAsked = 200;  // 2.8 MB of screens, ten times the send queue
  for (int i = 0; i < kAsked; ++i) ASSERT_TRUE(page.ws().send(redraw)) << i;
  ASSERT_TRUE(page.send(web::KeyMessage{web::KeyCode::Tab}));
  ASSERT_TRUE(reference.send(web::KeyMessage{web::KeyCode::Tab}));
  std::size_t before = page.messages;
  page.settle(300ms);
  reference.settle(100ms);
  EXPECT_FALSE(page.ws().closed()) << page.ws().close_code();
  EXPECT_LT(page.messages - before, static_cast<std::size_t>(kAsked / 4));
  EXPECT_EQ(page.grid.cells, reference.grid.cells);
  EXPECT_EQ(page.grid.cursor_row, reference.grid.cursor_row);
}

// Stopping does not wait on a page that reads nothing: it is dropped at
// the deadline.
TEST(ServeFaults, StoppingDoesNotWaitForAPageThatDoesNotRead) {
  web::Limits limits;
  limits.handshake_timeout = 1s;
  limits.events_per_second = 100000;
  limits.send_queue = 64 << 20;
  TestServer server(wstest::scripted_config(limits));
  WsClient ws;
  ASSERT_TRUE(connect_slow_reader(ws, server.port())) << ws.error();
  std::string tab = web::encode_client(web::KeyMessage{web::KeyCode::Tab});
  for (int i = 0; i < 4000; ++i) ASSERT_TRUE(ws.send(tab));
  auto start = std::chrono::steady_clock::now();
  server.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  EXPECT_EQ(server.sessions(), 0u);
}

// Slow requests, a header byte now and then, from one machine or from many:
// a newcomer always gets in, since the oldest unfinished request gives way.
TEST(ServeFaults, SlowRequestsDoNotLockOutNewPupils) {
  web::Limits limits;
  limits.max_sessions = 4;  // room for 24 unfinished requests
  limits.pending_per_address = 8;
  limits.handshake_timeout = 30s;
  TestServer server(wstest::scripted_config(limits));
  auto slow = [&](const std::string& from) {
    auto c = std::make_unique<wstest::RawConnection>(server.port(), from);
    EXPECT_TRUE(c->connected()) << from;
    c->send("GET / HTTP/1.1\r\nHo");
    return c;
  };
  auto page_loads = [&] {
    std::string res =
        wstest::exchange(server.port(), "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    return wstest::status(res) == 200;
  };
  // Another machine's slow pupil, then one machine's flood of slow requests.
  std::vector<std::unique_ptr<wstest::RawConnection>> neighbours, flood;
  for (int i = 0; i < 3; ++i) neighbours.push_back(slow("127.0.0.3"));
  for (int i = 0; i < 60; ++i) {
    flood.push_back(slow("127.0.0.2"));
    if (i % 10 == 9) {
      EXPECT_TRUE(page_loads()) << "during the flood, after " << i + 1;
    }
  }
  PageClient page;
  EXPECT_TRUE(page.open(server.port())) << page.ws().error();
  std::this_thread::sleep_for(100ms);
  int flood_open = 0;
  for (auto& c : flood) flood_open += c->closed_by_server() ? 0 : 1;
  EXPECT_LE(flood_open, limits.pending_per_address);
  for (auto& c : neighbours) EXPECT_FALSE(c->closed_by_server()) << "only the flood's own requests give way";

  // Slow requests from many machines: the overall cap sheds the oldest.
  std::vector<std::unique_ptr<wstest::RawConnection>> many;
  for (int i = 0; i < 60; ++i) many.push_back(slow("127.0.1." + std::to_string(1 + i)));
  EXPECT_TRUE(page_loads());
  PageClient second;
  EXPECT_TRUE(second.open(server.port())) << second.ws().error();
  EXPECT_LE(server.connections(), 24u);
  // Finished sessions are not limited by address: a class behind one NAT.
  PageClient third, fourth;
  EXPECT_TRUE(third.open(server.port())) << third.ws().error();
  EXPECT_TRUE(fourth.open(server.port())) << fourth.ws().error();
  EXPECT_EQ(server.sessions(), 4u);
}

// A message over --max-message is refused with a reason the page can show,
// whether its frame says its length at once or it comes in pieces.
TEST(ServeFaults, AMessageTooLargeIsToldWhy) {
  TestServer server;
  const std::size_t limit = web::Limits{}.max_message;
  std::string one_frame = frame(2, "\x02" + std::string(limit, 'a'));
  // Three pieces of a message: the first not final, then continuations.
  std::string piece = std::string(limit / 2, 'a');
  std::string pieces = frame(2, "\x02" + piece);
  pieces[0] = 0x02;  // no FIN
  std::string middle = frame(0, piece), last = frame(0, piece);
  middle[0] = 0x00;
  for (const std::string& bytes : {one_frame, pieces + middle + last}) {
    PageClient page;
    ASSERT_TRUE(page.open(server.port()));
    write_raw(page.ws(), bytes);
    ASSERT_TRUE(page.wait_closed(5s));
    EXPECT_EQ(page.ws().close_code(), web::close_code::kTooBig);
    ASSERT_TRUE(page.end);
    EXPECT_EQ(page.end->reason, web::EndReason::Refused);
  }
  EXPECT_TRUE(server.wait_sessions(0));
}

// A frame header with a 64-bit length: its top bit must be clear. One with
// it set is closed at its header with 1002 by the WebSocket layer, without
// an end message and without waiting for a payload. Each header comes
// alone, and once a byte at a time.
TEST(ServeFaults, AFrameLengthWithItsTopBitSetIsRefusedAtTheHeader) {
  TestServer server;
  auto header = [](std::uint64_t length) {
    std::string h = {static_cast<char>(0x82), static_cast<char>(0x80 | 127)};
    for (int shift = 56; shift >= 0; shift -= 8) h.push_back(static_cast<char>((length >> shift) & 0xFF));
    return h + std::string(4, '\0');  // the mask
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"the top bit alone", header(std::uint64_t{1} << 63)},
      {"every bit", header(~std::uint64_t{0})},
      {"after a whole message", frame(2, std::string("\x01\x03\x00", 3)) + header(std::uint64_t{1} << 63)},
  };
  for (bool bytewise : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (bytewise ? ", a byte at a time" : ""));
      PageClient page;
      ASSERT_TRUE(page.open(server.port()));
      if (bytewise) {
        for (char b : c.bytes) write_raw(page.ws(), std::string(1, b));
      } else {
        write_raw(page.ws(), c.bytes);
      }
      ASSERT_TRUE(page.wait_closed(5s));
      EXPECT_EQ(page.ws().close_code(), web::close_code::kProtocol);
      EXPECT_FALSE(page.end);
    }
  }
  EXPECT_TRUE(server.wait_sessions(0));
}

// Two keys' frames in one stream, cut in two writes at every byte (inside
// a header, between the frames): each key is answered, and the session goes on.
TEST(ServeFaults, FramesCutAnywhereAreRead) {
  TestServer server;
  PageClient page;
  ASSERT_TRUE(page.open(server.port()));
  page.settle(50ms);
  const std::string tab = web::encode_client(web::KeyMessage{web::KeyCode::Tab});
  const std::string both = frame(2, tab) + frame(2, tab);
  for (std::size_t cut = 1; cut < both.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::size_t before = page.messages;
    write_raw(page.ws(), both.substr(0, cut));
    std::this_thread::sleep_for(2ms);
    write_raw(page.ws(), both.substr(cut));
    // Each Tab on the menu: its changed cells and the focus.
    ASSERT_TRUE(page.read_until([&](const web::WireGrid&) { return page.messages >= before + 4; }));
  }
  EXPECT_FALSE(page.ws().closed());
}

// A close with a code no endpoint may send is not echoed back: it is a
// protocol error, answered with 1002.
TEST(ServeFaults, ACloseWithACodeOutOfRangeIsNotEchoed) {
  TestServer server;
  for (int code : {5000, 65535, 4999}) {
    PageClient page;
    ASSERT_TRUE(page.open(server.port()));
    std::string payload = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    write_raw(page.ws(), frame(8, payload));
    page.wait_closed(3s);
    if (code < 5000) {
      EXPECT_EQ(page.ws().close_code(), code);
    } else {
      EXPECT_EQ(page.ws().close_code(), web::close_code::kProtocol);
    }
  }
  EXPECT_TRUE(server.wait_sessions(0));
}

// Pings and pongs are events too: a flood of them is ended like a flood of keys.
TEST(ServeFaults, AFloodOfPingsIsEnded) {
  TestServer server;
  Bystander other(server.port());
  PageClient flood;
  ASSERT_TRUE(flood.open(server.port()));
  std::string pings;
  for (int i = 0; i < 500; ++i) pings += frame(9, "x");
  write_raw(flood.ws(), pings);
  expect_ended_for_its_rate(flood, server, other);
  // A ping now and then is answered and harms nothing.
  PageClient calm;
  ASSERT_TRUE(calm.open(server.port()));
  for (int i = 0; i < 30; ++i) {
    write_raw(calm.ws(), frame(9, "p") + frame(10, "q"));
    std::this_thread::sleep_for(60ms);
  }
  calm.settle(50ms);
  EXPECT_FALSE(calm.ws().closed());
}

// Server messages (unmasked frames, a long one in pieces) out of raw bytes.
std::vector<std::string> server_messages(std::string_view bytes) {
  std::vector<std::string> out;
  std::string message;
  while (bytes.size() >= 2) {
    bool fin = static_cast<unsigned char>(bytes[0]) & 0x80;
    std::size_t n = static_cast<unsigned char>(bytes[1]) & 0x7F, head = 2;
    if (n == 126) {
      if (bytes.size() < 4) break;
      n = static_cast<std::size_t>(static_cast<unsigned char>(bytes[2])) << 8 |
          static_cast<unsigned char>(bytes[3]);
      head = 4;
    }
    if (bytes.size() < head + n) break;
    message += bytes.substr(head, n);
    bytes.remove_prefix(head + n);
    if (fin) out.push_back(std::exchange(message, {}));
  }
  return out;
}

// A page may send its first frames in the same packet as its upgrade
// request, and a frame may end in the next one.
TEST(ServeFaults, FramesRightBehindTheUpgradeRequestAreRead) {
  TestServer server;
  wstest::RawConnection raw(server.port());
  ASSERT_TRUE(raw.connected());
  std::string host = "127.0.0.1:" + std::to_string(server.port());
  std::string request = "GET /ws HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host +
                        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                        "Sec-WebSocket-Protocol: solnika.v1\r\n\r\n";
  std::string tab = frame(2, web::encode_client(web::KeyMessage{web::KeyCode::Tab}));
  std::string redraw = frame(2, web::encode_client(web::KeyMessage{web::KeyCode::Redraw}));
  ASSERT_TRUE(raw.send(request + tab + redraw.substr(0, 3)));
  std::string got = raw.read(500ms);
  ASSERT_TRUE(raw.send(redraw.substr(3)));
  got += raw.read(500ms);
  ASSERT_EQ(wstest::status(got), 101) << got.substr(0, 200);
  std::vector<std::string> frames = server_messages(got.substr(got.find("\r\n\r\n") + 4));
  // The words for where the focus is come beside the screens; only the screens count here.
  std::erase_if(frames, [](const std::string& f) {
    return static_cast<web::ServerType>(static_cast<unsigned char>(f[0])) == web::ServerType::Focus;
  });
  std::string types;
  for (const std::string& f : frames) types += std::to_string(static_cast<unsigned char>(f[0])) + " ";
  ASSERT_EQ(frames.size(), 3u) << types;
  auto type = [](const std::string& f) {
    return static_cast<web::ServerType>(static_cast<unsigned char>(f[0]));
  };
  EXPECT_EQ(type(frames[0]), web::ServerType::Screen);  // the first screen
  EXPECT_EQ(type(frames[1]), web::ServerType::Runs);    // the Tab's change
  EXPECT_EQ(type(frames[2]), web::ServerType::Screen);  // Ctrl+L, in two packets
  EXPECT_FALSE(raw.closed_by_server());
}

// On one thread, and on four, where the sessions' handlers run side by side.
void malformed_frames_close_only_their_session(int server_threads) {
  TestServer server(wstest::scripted_config(), server_threads);
  Bystander other(server.port());
  struct Kind {
    std::string raw;  // written as it is after the handshake
    std::uint16_t code;
  };
  const std::size_t too_big = web::Limits{}.max_message + 1;
  std::vector<Kind> kinds = {
      {frame(2, ""), web::close_code::kProtocol},
      {frame(2, "\x09"), web::close_code::kUnsupported},
      {frame(2, std::string("\x01\x63\x00", 3)), web::close_code::kProtocol},
      {frame(2, std::string("\x03\x19\x00", 3)), web::close_code::kProtocol},
      {frame(2, "\x02\xC0\xAF"), web::close_code::kProtocol},
      {frame(2, "\x02\x01"), web::close_code::kProtocol},
      {frame(2, std::string(too_big, '\x02')), web::close_code::kTooBig},
      {frame(1, "hello"), web::close_code::kUnsupported},                                  // a text frame
      {frame(2, std::string("\x01\x01\x00", 3), false), web::close_code::kProtocol},       // not masked
      {frame(2, std::string("\x01\x01\x00", 3), true, 0x40), web::close_code::kProtocol},  // reserved bit
      {frame(3, "x"), web::close_code::kProtocol},                                         // reserved opcode
  };
  std::mt19937 random(1234);
  for (int i = 0; i < 20; ++i) {
    // Random payloads whose first byte names no message.
    std::string p(1 + random() % 40, '\0');
    for (char& c : p) c = static_cast<char>(random());
    p[0] = static_cast<char>(6 + random() % 200);
    kinds.push_back({frame(2, p), web::close_code::kUnsupported});
  }
  constexpr int kFrames = 10000, kThreads = 8;
  std::atomic<int> done{0}, wrong{0};
  std::atomic<bool> stop{false};
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = t; i < kFrames && !stop; i += kThreads) {
        const Kind& k = kinds[static_cast<std::size_t>(i) % kinds.size()];
        WsClient ws;
        if (!ws.connect(server.port())) {
          failures[t] = "connect " + ws.error();
          stop = true;
          break;
        }
        write_raw(ws, k.raw);
        if (!ws.wait_closed(5s) || ws.close_code() != k.code) {
          ++wrong;
          if (failures[t].empty())
            failures[t] = "kind " + std::to_string(i % kinds.size()) + ": code " +
                          std::to_string(ws.close_code()) + " (" + ws.close_reason() + "), expected " +
                          std::to_string(k.code);
        }
        ++done;
      }
    });
  for (std::thread& t : threads) t.join();
  for (const std::string& f : failures) EXPECT_EQ(f, "");
  EXPECT_EQ(done, kFrames);
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(server.wait_sessions(1));
  EXPECT_TRUE(other.still_served());
}

TEST(ServeFaults, TenThousandMalformedFramesEachCloseOnlyTheirSession) {
  malformed_frames_close_only_their_session(1);
}
TEST(ServeFaults, TenThousandMalformedFramesOnFourThreads) { malformed_frames_close_only_their_session(4); }

TEST(ServeFaults, AFloodOverTheRateLimitIsEnded) {
  TestServer server;
  Bystander other(server.port());
  PageClient flood;
  ASSERT_TRUE(flood.open(server.port()));
  std::string tab = web::encode_client(web::KeyMessage{web::KeyCode::Tab});
  for (int i = 0; i < 1000 && !flood.ws().closed(); ++i)
    if (!flood.ws().send(tab)) break;
  expect_ended_for_its_rate(flood, server, other, "too many events");
  // At a pupil's pace, far more events than the burst go through.
  PageClient calm;
  ASSERT_TRUE(calm.open(server.port()));
  for (int i = 0; i < 120; ++i) {
    ASSERT_TRUE(calm.send(web::KeyMessage{web::KeyCode::Tab})) << i;
    std::this_thread::sleep_for(30ms);
  }
  calm.settle(50ms);
  EXPECT_FALSE(calm.ws().closed());
}

TEST(ServeFaults, AKeyHeldDownRepeatsPastTheRateAndTheSessionStays) {
  TestServer server;
  PageClient page;
  ASSERT_TRUE(page.open(server.port()));
  page.settle(50ms);
  // Ctrl+L held for 10 s at 60 repeats a second: each one taken is answered
  // with the whole screen, the rest are dropped.
  std::string redraw = web::encode_client(web::KeyMessage{web::KeyCode::Redraw});
  std::size_t screens = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 1; i <= 600; ++i) {
    ASSERT_TRUE(page.ws().send(redraw)) << i;
    // Read what comes until the next repeat is due.
    auto next = start + i * std::chrono::microseconds(1000000 / 60);
    for (auto now = std::chrono::steady_clock::now(); now < next; now = std::chrono::steady_clock::now()) {
      std::optional<std::string> m =
          page.ws().read(std::chrono::duration_cast<std::chrono::milliseconds>(next - now) + 1ms);
      if (m && std::holds_alternative<web::ScreenMessage>(web::decode_server(*m))) ++screens;
      if (!m && page.ws().closed()) break;
    }
  }
  while (std::optional<std::string> m = page.ws().read(100ms))
    if (std::holds_alternative<web::ScreenMessage>(web::decode_server(*m))) ++screens;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(page.ws().closed()) << "closed with " << page.ws().close_code();
  EXPECT_EQ(server.sessions(), 1u);
  const int rate = web::Limits{}.events_per_second;
  EXPECT_LE(screens, static_cast<std::size_t>(rate * seconds + 2 * rate + 1)) << "nothing was dropped";
  EXPECT_GE(screens, static_cast<std::size_t>(rate * 9)) << "the rate's worth goes through";
  // And it still plays.
  ASSERT_TRUE(page.send(web::KeyMessage{web::KeyCode::Alt, 'a'}));
  EXPECT_TRUE(page.read_until(
      [](const web::WireGrid& g) { return g.row_text(2).find("第１問") != std::string::npos; }));
}

TEST(ServeFaults, ForgottenTabsAndHalfOpenConnectionsTimeOut) {
  web::Limits limits;
  limits.idle_timeout = 1s;
  limits.handshake_timeout = 1s;
  TestServer server(wstest::scripted_config(limits));
  PageClient idle, busy;
  ASSERT_TRUE(idle.open(server.port()));
  ASSERT_TRUE(busy.open(server.port()));
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(250ms);
    ASSERT_TRUE(busy.send(web::KeyMessage{web::KeyCode::Tab}));
  }
  ASSERT_TRUE(idle.wait_closed(3s));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
  EXPECT_EQ(idle.ws().close_code(), web::close_code::kIdle);
  ASSERT_TRUE(idle.end);
  EXPECT_EQ(idle.end->reason, web::EndReason::IdleTimeout);
  busy.settle(20ms);
  EXPECT_FALSE(busy.ws().closed()) << "a tab in use is never idle";

  // Nothing sent, or a request never finished: closed after the handshake timeout.
  for (const std::string& partial : {std::string(), std::string("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")}) {
    auto t0 = std::chrono::steady_clock::now();
    std::string answer = wstest::exchange(server.port(), partial, 5s);
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(answer, "");
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 4s);
  }
}

TEST(ServeFaults, StoppingTheServerTellsEverySession) {
  TestServer server;
  std::vector<std::unique_ptr<PageClient>> pages;
  for (int i = 0; i < 5; ++i) {
    pages.push_back(std::make_unique<PageClient>());
    ASSERT_TRUE(pages.back()->open(server.port()));
  }
  std::thread stopper([&] { server.stop(); });
  for (auto& p : pages) {
    ASSERT_TRUE(p->wait_closed(5s));
    EXPECT_EQ(p->ws().close_code(), web::close_code::kGoingAway);
    ASSERT_TRUE(p->end);
    EXPECT_EQ(p->end->reason, web::EndReason::ServerStopping);
  }
  stopper.join();
  EXPECT_EQ(server.sessions(), 0u);
}

}  // namespace
