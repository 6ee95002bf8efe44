/*
 * Copies bytes both ways between each accepted client and its own connection to the current
 * target, on one background thread. Once that thread runs, it alone touches the set of pipes, so
 * cut() and the destructor post their work to it and wait for it to finish. The target and the
 * lost-reply flag are atomics because callers set them from their own thread.
 */
#include "tests/support/cut_proxy.h"

#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <future>

namespace wstest {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

// Pending handlers hold a shared_ptr to the pipe, so it outlives its removal from the set until
// they have run.
struct CutProxy::Pipe : std::enable_shared_from_this<Pipe> {
  Pipe(tcp::socket client, std::atomic<bool>& lose_reply)
      : a(std::move(client)), b(a.get_executor()), lose_reply(lose_reply) {}
  tcp::socket a, b;
  std::atomic<bool>& lose_reply;
  std::array<char, 16384> from_a{}, from_b{};

  void start(int port) {
    error_code ec;
    b.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
    if (ec) return close();
    pump(a, b, from_a);
    pump(b, a, from_b);
  }
  void pump(tcp::socket& in, tcp::socket& out, std::array<char, 16384>& buf) {
    in.async_read_some(net::buffer(buf), [self = shared_from_this(), &in, &out, &buf](error_code ec,
                                                                                      std::size_t n) {
      if (ec) return self->close();
      // The side is tested first, so bytes from the client leave the flag set; exchange clears it,
      // so one request costs one connection.
      if (&in == &self->b && self->lose_reply.exchange(false)) return self->close();
      // The next read waits for this write, since both use the same buffer.
      net::async_write(out, net::buffer(buf.data(), n), [self, &in, &out, &buf](error_code e, std::size_t) {
        if (e) return self->close();
        self->pump(in, out, buf);
      });
    });
  }
  void close() {
    error_code ignored;
    a.close(ignored);
    b.close(ignored);
  }
};

CutProxy::CutProxy(int target_port) : target_(target_port) {
  tcp::endpoint at(net::ip::make_address("127.0.0.1"), 0);
  acceptor_.open(at.protocol());
  acceptor_.bind(at);
  acceptor_.listen();
  port_ = acceptor_.local_endpoint().port();
  // The pending accept gives run() work; without it the thread would end at once.
  accept();
  thread_ = std::thread([this] { io_.run(); });
}

CutProxy::~CutProxy() {
  std::promise<void> done;
  net::post(io_, [&] {
    error_code ignored;
    acceptor_.close(ignored);
    for (const auto& p : pipes_) p->close();
    pipes_.clear();
    done.set_value();
  });
  done.get_future().wait();
  io_.stop();
  thread_.join();
}

void CutProxy::accept() {
  acceptor_.async_accept([this](error_code ec, tcp::socket s) {
    if (ec) return;
    auto pipe = std::make_shared<Pipe>(std::move(s), lose_reply_);
    pipes_.insert(pipe);
    pipe->start(target_);
    accept();
  });
}

void CutProxy::cut() {
  std::promise<void> done;
  net::post(io_, [&] {
    for (const auto& p : pipes_) p->close();
    pipes_.clear();
    done.set_value();
  });
  done.get_future().wait();
}

}  // namespace wstest
