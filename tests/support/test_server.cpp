#include "tests/support/test_server.h"

#include <boost/asio/post.hpp>
#include <future>

#include "runtime/headless.h"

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

TestServer::TestServer(web::ServerConfig config) {
  namespace net = boost::asio;
  server_ = std::make_unique<web::Server>(io_, net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), 0),
                                          std::move(config));
  port_ = server_->endpoint().port();
  server_->start();
  thread_ = std::thread([this] { io_.run(); });
}

TestServer::~TestServer() { stop(); }

void TestServer::stop() {
  if (stopped_) return;
  stopped_ = true;
  std::promise<void> done;
  boost::asio::post(io_, [&] { server_->stop([&] { done.set_value(); }); });
  done.get_future().wait_for(std::chrono::seconds(30));
  io_.stop();
  thread_.join();
}

bool TestServer::wait_sessions(std::size_t n, std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (server_->sessions() != n) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace wstest
