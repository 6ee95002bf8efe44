// A TCP forwarder on a loopback port in front of a test server, whose
// connections a test can cut at once (a Wi-Fi blip, a sleeping tablet) and
// send on to another server afterwards (the server restarted).
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <set>
#include <thread>

namespace wstest {

class CutProxy {
 public:
  explicit CutProxy(int target_port);
  ~CutProxy();
  CutProxy(const CutProxy&) = delete;
  CutProxy& operator=(const CutProxy&) = delete;

  int port() const { return port_; }
  // Every connection through it ends now, in both directions.
  void cut();
  // New connections go to this port from now on.
  void retarget(int target_port) { target_ = target_port; }
  // The next bytes the server sends on any connection are not passed on:
  // that connection ends instead (an answer lost on its way back, after
  // the server acted on the request).
  void lose_next_reply() { lose_reply_ = true; }

  struct Pipe;

 private:
  void accept();

  boost::asio::io_context io_{1};
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  std::atomic<int> target_;
  std::atomic<bool> lose_reply_{false};
  std::set<std::shared_ptr<Pipe>> pipes_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace wstest
