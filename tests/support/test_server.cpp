/*
 * Runs a web::Server on loopback with its own io_context threads, and builds the configs that make
 * its sessions repeatable. A config's make_deps hands out a new seeded random source and clock per
 * call; in the ScriptedTime form the clocks all read one shared atomic counter, so a test can move
 * time while the server runs. A TestServer accepts connections once constructed, and stop() ends
 * it in order: server, io_context, threads. The last two functions pick numbers out of printed
 * text.
 */
#include "tests/support/test_server.h"

#include <boost/asio/post.hpp>
#include <cctype>
#include <future>

#include "backends/headless.h"

namespace wstest {

web::ServerConfig scripted_config(web::Limits limits) {
  web::ServerConfig c;
  c.limits = limits;
  c.make_deps = [] {
    auto clock = std::make_unique<rt::FixedClock>();
    clock->set_seconds(kClockSeconds);
    return web::SessionDeps{std::make_unique<rt::SeededRandom>(), std::move(clock)};
  };
  return c;
}

namespace {
class ScriptedClock : public rt::Clock {
 public:
  explicit ScriptedClock(std::shared_ptr<std::atomic<std::int64_t>> ms) : ms_(std::move(ms)) {
    fixed_.set_seconds(kClockSeconds);
  }
  std::string time_text() override { return fixed_.text; }
  std::int64_t unix_ms() override { return ms_->load(); }

 private:
  std::shared_ptr<std::atomic<std::int64_t>> ms_;
  rt::FixedClock fixed_;
};
}  // namespace

std::shared_ptr<rt::Clock> ScriptedTime::clock() const { return std::make_shared<ScriptedClock>(ms_); }

web::ServerConfig scripted_config(const ScriptedTime& time, web::Limits limits) {
  web::ServerConfig c = scripted_config(limits);
  c.clock = time.clock();
  // The lambda copies `time`, but the copy holds the same shared_ptr, so advance() on the test's
  // own object still reaches the clocks made here.
  c.make_deps = [time] {
    auto fixed = time.clock();
    // A session owns its clock: one of its own over the same time.
    struct Owned : rt::Clock {
      std::shared_ptr<rt::Clock> c;
      std::string time_text() override { return c->time_text(); }
      std::int64_t unix_ms() override { return c->unix_ms(); }
    };
    auto owned = std::make_unique<Owned>();
    owned->c = fixed;
    return web::SessionDeps{std::make_unique<rt::SeededRandom>(), std::move(owned)};
  };
  return c;
}

TestServer::TestServer(web::ServerConfig config, int threads) : io_(threads) {
  namespace net = boost::asio;
  // Port 0 lets the system choose a free port, which is why the port is read back from the
  // endpoint.
  server_ = std::make_unique<web::Server>(io_, net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), 0),
                                          std::move(config));
  port_ = server_->endpoint().port();
  server_->start();
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { io_.run(); });
}

TestServer::~TestServer() { stop(); }

void TestServer::stop() {
  // The destructor calls this again after an explicit stop, and joining a thread twice would
  // throw.
  if (stopped_) return;
  stopped_ = true;
  std::promise<void> done;
  server_->stop([&] { done.set_value(); });
  done.get_future().wait_for(std::chrono::seconds(30));
  // Only after the wait: the closing work runs on these threads, and stopping the io_context
  // earlier could leave it undone.
  io_.stop();
  for (std::thread& t : threads_) t.join();
}

bool TestServer::wait_sessions(std::size_t n, std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (server_->sessions() != n) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

namespace {
// The whole number right after `before` (and before `after`) in `text`, or -1.
int number_between(const std::string& text, const std::string& before, const std::string& after) {
  std::size_t at = text.find(before);
  if (at == std::string::npos) return -1;
  at += before.size();
  std::size_t end = at;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  if (end == at || text.compare(end, after.size(), after) != 0) return -1;
  return std::stoi(text.substr(at, end - at));
}
}  // namespace

int printed_port(const std::string& output) {
  std::size_t at = output.find("open http://");
  if (at == std::string::npos) return -1;
  std::size_t end = output.find("/ in a browser", at);
  // `end` is the slash after the port, so searching back from it passes over the colon of "http:"
  // and finds the port's own: ":8080/" gives 8080.
  std::size_t colon = output.rfind(':', end);
  if (end == std::string::npos || colon == std::string::npos || colon < at) return -1;
  return number_between(output.substr(colon, end - colon + 1), ":", "/");
}

int closed_sessions(const std::string& output) { return number_between(output, "closing ", " sessions"); }

}  // namespace wstest
