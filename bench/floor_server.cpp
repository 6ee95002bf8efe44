// The floor of the load run: the least a WebSocket server can do for each
// key a page sends, with the library and the threads of `solnika --serve`
// (Boost.Beast; the listener and the sessions on one io_context, or with
// --threads T above 1 the sessions on T io_contexts of one thread each,
// handed out in turn). It keeps no screen: a new connection gets one
// message of the first screen's size, then each message it reads one
// message back, of the size the program's answer to that key has (the
// sizes file, one a line: the first screen, then key after key, taken in
// turn again after the last). Nagle off and the send buffer as the
// program's. Loopback only; SIGTERM or SIGINT ends it.
//   solnika_floor_server PORT SIZES [--threads T]
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

namespace {

struct Replies {
  std::size_t first = 0;
  std::vector<std::size_t> keys;
  std::string bytes;  // as long as the longest; every reply is a prefix
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const Replies& replies) : ws_(std::move(socket)), replies_(replies) {}

  net::any_io_executor executor() { return ws_.get_executor(); }

  // On the session's own thread.
  void start() {
    ws_.binary(true);
    ws_.async_accept([self = shared_from_this()](error_code ec) {
      if (ec) return;
      self->owed(self->replies_.first);
      self->read();
    });
  }

 private:
  void read() {
    ws_.async_read(in_, [self = shared_from_this()](error_code ec, std::size_t) {
      if (ec) return;
      self->in_.consume(self->in_.size());
      const std::vector<std::size_t>& keys = self->replies_.keys;
      self->owed(keys.empty() ? 1 : keys[self->next_++ % keys.size()]);
      self->read();
    });
  }

  // One message of `size` bytes; written at once, or after the one being written.
  void owed(std::size_t size) {
    waiting_.push_back(size);
    if (waiting_.size() == 1) write();
  }
  void write() {
    ws_.async_write(net::buffer(replies_.bytes.data(), waiting_.front()),
                    [self = shared_from_this()](error_code ec, std::size_t) {
                      if (ec) return;
                      self->waiting_.erase(self->waiting_.begin());
                      if (!self->waiting_.empty()) self->write();
                    });
  }

  websocket::stream<beast::tcp_stream> ws_;
  const Replies& replies_;
  beast::flat_buffer in_;
  std::size_t next_ = 0;
  std::vector<std::size_t> waiting_;
};

class Listener {
 public:
  Listener(net::io_context& io, unsigned short port, const Replies& replies,
           std::vector<std::unique_ptr<net::io_context>>& workers)
      : acceptor_(io, {net::ip::make_address("127.0.0.1"), port}), replies_(replies), workers_(workers) {
    accept();
  }

 private:
  void accept() {
    net::any_io_executor to = workers_.empty()
                                  ? acceptor_.get_executor()
                                  : net::any_io_executor(workers_[next_++ % workers_.size()]->get_executor());
    acceptor_.async_accept(to, [this](error_code ec, tcp::socket socket) {
      if (!ec) {
        error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        socket.set_option(net::socket_base::send_buffer_size(64 * 1024), ignored);
        auto session = std::make_shared<Session>(std::move(socket), replies_);
        net::post(session->executor(), [session] { session->start(); });
      }
      accept();
    });
  }

  tcp::acceptor acceptor_;
  const Replies& replies_;
  std::vector<std::unique_ptr<net::io_context>>& workers_;
  std::size_t next_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: solnika_floor_server PORT SIZES [--threads T]\n");
    return 2;
  }
  int port = std::atoi(argv[1]);
  int threads = argc > 4 && std::string(argv[3]) == "--threads" ? std::atoi(argv[4]) : 1;
  Replies replies;
  std::ifstream sizes(argv[2]);
  if (!(sizes >> replies.first)) return 2;
  for (std::size_t n; sizes >> n;) replies.keys.push_back(n);
  std::size_t longest = replies.first;
  for (std::size_t n : replies.keys) longest = std::max(longest, n);
  // The first byte as a server message's type byte, the rest blanks.
  replies.bytes.assign(longest, ' ');
  if (longest) replies.bytes[0] = static_cast<char>(0x80);

  net::io_context io(1);
  std::vector<std::unique_ptr<net::io_context>> workers;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> keep_running;
  if (threads > 1)
    for (int i = 0; i < threads; ++i) {
      workers.push_back(std::make_unique<net::io_context>(1));
      keep_running.push_back(net::make_work_guard(*workers.back()));
    }
  Listener listener(io, static_cast<unsigned short>(port), replies, workers);
  net::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](error_code, int) {
    io.stop();
    for (auto& w : workers) w->stop();
  });
  std::vector<std::thread> running;
  for (auto& w : workers) running.emplace_back([&w] { w->run(); });
  io.run();
  for (std::thread& t : running) t.join();
  return 0;
}
