// The classroom server run inside the test on a thread of its own, on a
// free loopback port, with each session's clock fixed so that a test can
// play the same problems in a headless run time.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/server.h"

namespace wstest {

// The seconds of the fixed clock every session of a TestServer reads.
constexpr int kClockSeconds = 17;

// A server config whose sessions get a fresh SeededRandom and a FixedClock
// at kClockSeconds, as a HeadlessRig with that clock has.
web::ServerConfig scripted_config(web::Limits limits = {});

// A wall clock the test moves on, read by every session and by the
// teacher's view alike, from any thread; its time of day is that of the
// FixedClock at kClockSeconds, so the drills' problems are those of
// scripted_config.
class ScriptedTime {
 public:
  std::int64_t now() const { return ms_->load(); }
  void advance(std::int64_t ms) { *ms_ += ms; }
  std::shared_ptr<rt::Clock> clock() const;

 private:
  std::shared_ptr<std::atomic<std::int64_t>> ms_ = std::make_shared<std::atomic<std::int64_t>>(1767225600000);
};
// scripted_config with every clock `time`'s.
web::ServerConfig scripted_config(const ScriptedTime& time, web::Limits limits = {});

class TestServer {
 public:
  // `threads` run the server's io_context, as --threads does.
  explicit TestServer(web::ServerConfig config = scripted_config(), int threads = 1);
  ~TestServer();  // stops the server if still running
  int port() const { return port_; }
  std::size_t sessions() const { return server_->sessions(); }
  std::size_t connections() const { return server_->connections(); }
  const web::TeacherKey& teacher_key() const { return server_->teacher_key(); }
  // Stops it as SIGTERM does and waits for every session to be closed.
  void stop();
  // Waits until `sessions()` is `n`; false when it is not within the time.
  bool wait_sessions(std::size_t n,
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;

 private:
  boost::asio::io_context io_;
  std::unique_ptr<web::Server> server_;
  std::vector<std::thread> threads_;
  int port_ = 0;
  bool stopped_ = false;
};

// What `solnika --serve` prints: the port of the address to open ("open
// http://HOST:PORT/ in a browser"), and the sessions it closed on stopping
// ("closing N sessions"); -1 when the text has none.
int printed_port(const std::string& output);
int closed_sessions(const std::string& output);

}  // namespace wstest
