#include "server/server.h"

#include <atomic>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <optional>
#include <string>
#include <unordered_set>

#include "server/http_pages.h"
#include "server/origin.h"
#include "server/protocol.h"
#include "server/rate_limit.h"
#include "texts/texts.h"

namespace web {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Bytes of a request's head (line and header fields); requests have no body.
constexpr std::uint32_t kMaxRequestHead = 8192;
// The kernel's send buffer of a connection: with the send queue's bound it
// caps what a page that does not read can make the server hold.
constexpr int kSocketSendBuffer = 64 * 1024;
// Connections still talking HTTP (page loads, upgrades under way).
int http_connection_cap(const Limits& l) { return 2 * l.max_sessions + 16; }

bool offers_subprotocol(std::string_view s) {
  // A comma-separated list of tokens.
  while (!s.empty()) {
    std::size_t comma = s.find(',');
    std::string_view token = s.substr(0, comma);
    while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
    if (token == kSubprotocol) return true;
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

class WsSession;
class HttpConnection;

struct Server::Impl : std::enable_shared_from_this<Server::Impl> {
  Impl(net::io_context& io, ServerConfig config)
      : io(io), acceptor(io), config(std::move(config)), timer(io) {}

  net::io_context& io;
  tcp::acceptor acceptor;
  ServerConfig config;
  net::steady_timer timer;                       // a pause after a failed accept; the deadline of a stop
  std::atomic<std::size_t> session_count{0};     // reserved at the upgrade, freed when closed
  std::atomic<std::size_t> connection_count{0};  // HTTP connections not yet upgraded
  std::unordered_set<WsSession*> sessions;
  std::unordered_set<HttpConnection*> connections;
  bool stopping = false;
  std::function<void()> on_stopped;

  void accept();
  void on_accept(error_code ec, tcp::socket socket);
  void closed(WsSession* s);
  void closed(HttpConnection* c);
  void check_stopped();
  void abort_all();
};

class WsSession : public std::enable_shared_from_this<WsSession>, public Outbox {
 public:
  WsSession(std::shared_ptr<Server::Impl> server, beast::tcp_stream stream)
      : server_(std::move(server)),
        limits_(server_->config.limits),
        ws_(std::move(stream)),
        idle_(ws_.get_executor()),
        rate_(limits_.events_per_second, 2 * limits_.events_per_second, SteadyClock::now()) {}

  void run(const Request& req) {
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(
        websocket::stream_base::timeout{limits_.handshake_timeout, websocket::stream_base::none(), false});
    ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
      res.set(beast::http::field::server, "solnika");
      res.set(beast::http::field::sec_websocket_protocol, kSubprotocol);
    }));
    ws_.read_message_max(limits_.max_message);
    ws_.binary(true);
    ws_.async_accept(req, [self = shared_from_this()](error_code ec) { self->on_accept(ec); });
  }

  void send(std::string message) override {
    if (closing_) return;
    queue(std::move(message));
  }

  // Ends the session: the page is told why, then the WebSocket closes with `code`.
  void end(EndReason reason, std::uint16_t code, const std::string& why) {
    if (closing_ || finished_) return;
    closing_ = true;
    if (reason != EndReason::ProgramEnded) queue(encode_end(reason, why));
    close_after_ = websocket::close_reason(static_cast<websocket::close_code>(code), why);
    if (!writing_) write_next();
  }

  // Drops the connection at once, without a closing handshake.
  void abort() {
    closing_ = true;
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    finish();
  }

 private:
  void on_accept(error_code ec) {
    if (ec) return finish_unregistered();
    server_->sessions.insert(this);
    registered_ = true;
    core_ = std::make_unique<WebSession>(*this, server_->config.make_deps(), server_->config.mute);
    core_->start();
    last_activity_ = SteadyClock::now();
    arm_idle();
    if (server_->stopping)
      return end(EndReason::ServerStopping, close_code::kGoingAway, texts::kServerStopping);
    read();
  }

  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](error_code ec, std::size_t) { self->on_read(ec); });
  }

  void on_read(error_code ec) {
    if (ec) return finish();
    last_activity_ = SteadyClock::now();
    if (closing_) return;
    if (!ws_.got_binary())
      return end(EndReason::Refused, close_code::kUnsupported, "text frames are not part of the protocol");
    auto data = buffer_.data();
    Decoded d = decode_client(std::string_view(static_cast<const char*>(data.data()), data.size()));
    buffer_.consume(buffer_.size());
    if (!d) return end(EndReason::Refused, protocol_close_code(d.error), describe(d.error));
    if (!rate_.take(last_activity_)) return end(EndReason::Refused, close_code::kPolicy, "too many events");
    core_->receive(d.message);
    if (core_->ended()) return end(EndReason::ProgramEnded, close_code::kNormal, "program ended");
    read();
  }

  void queue(std::string message) {
    queued_ += message.size();
    queue_.push_back(std::move(message));
    // A page that does not read: dropped before it holds more than the bound.
    if (queued_ > limits_.send_queue) return abort();
    if (!writing_) write_next();
  }

  void write_next() {
    if (finished_) return;
    if (queue_.empty()) {
      if (!close_after_) return;
      writing_ = true;
      close_started_ = true;
      ws_.async_close(*close_after_, [self = shared_from_this()](error_code) { self->finish(); });
      close_after_.reset();
      return;
    }
    writing_ = true;
    ws_.async_write(net::buffer(queue_.front()),
                    [self = shared_from_this()](error_code ec, std::size_t) { self->on_write(ec); });
  }

  void on_write(error_code ec) {
    writing_ = false;
    if (ec) return abort();
    queued_ -= queue_.front().size();
    queue_.pop_front();
    write_next();
  }

  void arm_idle() {
    idle_.expires_at(last_activity_ + limits_.idle_timeout);
    idle_.async_wait([self = shared_from_this()](error_code ec) { self->on_idle(ec); });
  }

  // Messages only note the time; the timer wakes once per timeout at most
  // and sets itself again for what is left.
  void on_idle(error_code ec) {
    if (ec || finished_ || closing_) return;
    if (SteadyClock::now() - last_activity_ >= limits_.idle_timeout)
      return end(EndReason::IdleTimeout, close_code::kIdle, texts::kIdleTimeout);
    arm_idle();
  }

  void finish() {
    if (finished_) return;
    finished_ = true;
    idle_.cancel();
    if (!close_started_) {
      error_code ignored;
      beast::get_lowest_layer(ws_).socket().close(ignored);
    }
    if (registered_)
      server_->closed(this);
    else
      finish_unregistered();
  }

  // A handshake that failed: only the reserved place is given back.
  void finish_unregistered() {
    finished_ = true;
    if (!released_) {
      released_ = true;
      --server_->session_count;
      server_->check_stopped();
    }
  }

  friend struct Server::Impl;
  std::shared_ptr<Server::Impl> server_;
  const Limits& limits_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  net::steady_timer idle_;
  RateLimit rate_;
  std::unique_ptr<WebSession> core_;
  std::deque<std::string> queue_;
  std::size_t queued_ = 0;
  std::optional<websocket::close_reason> close_after_;
  SteadyClock::time_point last_activity_;
  bool writing_ = false, closing_ = false, close_started_ = false, finished_ = false;
  bool registered_ = false, released_ = false;
};

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(std::shared_ptr<Server::Impl> server, tcp::socket socket)
      : server_(std::move(server)), stream_(std::move(socket)) {}

  void run() {
    server_->connections.insert(this);
    ++server_->connection_count;
    read_request();
  }

  void close() {
    error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
    done();
  }

 private:
  void read_request() {
    parser_.emplace();
    parser_->header_limit(kMaxRequestHead);
    parser_->body_limit(0);
    stream_.expires_after(server_->config.limits.handshake_timeout);
    beast::http::async_read(stream_, buffer_, *parser_,
                            [self = shared_from_this()](error_code ec, std::size_t) { self->on_read(ec); });
  }

  void on_read(error_code ec) {
    if (ec) return close();
    Request req = parser_->release();
    if (websocket::is_upgrade(req)) return upgrade(req);
    respond(answer(req));
  }

  void upgrade(const Request& req) {
    Server::Impl& s = *server_;
    auto field = [&](beast::http::field f) {
      auto it = req.find(f);
      return it == req.end() ? std::string_view() : std::string_view(it->value().data(), it->value().size());
    };
    if (req.target() != "/ws") return respond(refusal(req, beast::http::status::not_found, "not found"));
    if (!origin_matches_host(field(beast::http::field::origin), field(beast::http::field::host)))
      return respond(refusal(req, beast::http::status::forbidden, "origin does not match host"));
    if (!offers_subprotocol(field(beast::http::field::sec_websocket_protocol)))
      return respond(refusal(req, beast::http::status::bad_request, "subprotocol solnika.v1 required"));
    if (s.stopping) return respond(refusal(req, beast::http::status::service_unavailable, "server stopping"));
    if (s.session_count >= static_cast<std::size_t>(s.config.limits.max_sessions))
      return respond(refusal(req, beast::http::status::service_unavailable, "server full"));
    ++s.session_count;
    auto session = std::make_shared<WsSession>(server_, std::move(stream_));
    done();
    session->run(req);
  }

  void respond(Response res) {
    auto shared = std::make_shared<Response>(std::move(res));
    stream_.expires_after(server_->config.limits.handshake_timeout);
    beast::http::async_write(stream_, *shared,
                             [self = shared_from_this(), shared](error_code ec, std::size_t) {
                               if (ec || !shared->keep_alive() || self->server_->stopping)
                                 return self->close();
                               self->read_request();
                             });
  }

  void done() {
    if (done_) return;
    done_ = true;
    server_->closed(this);
  }

  std::shared_ptr<Server::Impl> server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_{kMaxRequestHead};
  std::optional<beast::http::request_parser<beast::http::empty_body>> parser_;
  bool done_ = false;
};

void Server::Impl::accept() {
  acceptor.async_accept(io, [self = shared_from_this()](error_code ec, tcp::socket socket) {
    self->on_accept(ec, std::move(socket));
  });
}

void Server::Impl::on_accept(error_code ec, tcp::socket socket) {
  if (!acceptor.is_open() || stopping) return;
  if (ec) {
    // Out of descriptors and the like: try again shortly rather than spin.
    timer.expires_after(std::chrono::milliseconds(50));
    timer.async_wait([self = shared_from_this()](error_code e) {
      if (!e) self->accept();
    });
    return;
  }
  if (static_cast<int>(connections.size()) >= http_connection_cap(config.limits)) {
    error_code ignored;
    socket.close(ignored);
  } else {
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    socket.set_option(net::socket_base::send_buffer_size(kSocketSendBuffer), ignored);
    std::make_shared<HttpConnection>(shared_from_this(), std::move(socket))->run();
  }
  accept();
}

void Server::Impl::closed(WsSession* s) {
  if (sessions.erase(s) == 0) return;
  s->released_ = true;
  --session_count;
  check_stopped();
}

void Server::Impl::closed(HttpConnection* c) {
  if (connections.erase(c) == 0) return;
  --connection_count;
  check_stopped();
}

void Server::Impl::check_stopped() {
  if (!stopping || !on_stopped || !sessions.empty() || !connections.empty() || session_count != 0) return;
  timer.cancel();
  net::post(io, std::exchange(on_stopped, nullptr));
}

void Server::Impl::abort_all() {
  for (WsSession* s : std::vector<WsSession*>(sessions.begin(), sessions.end())) s->abort();
  for (HttpConnection* c : std::vector<HttpConnection*>(connections.begin(), connections.end())) c->close();
}

Server::Server(net::io_context& io, const tcp::endpoint& at, ServerConfig config)
    : impl_(std::make_shared<Impl>(io, std::move(config))) {
  tcp::acceptor& a = impl_->acceptor;
  a.open(at.protocol());
  a.set_option(net::socket_base::reuse_address(true));
  if (at.protocol() == tcp::v6()) a.set_option(net::ip::v6_only(true));
  a.bind(at);
  a.listen(net::socket_base::max_listen_connections);
}

Server::~Server() {
  error_code ignored;
  impl_->acceptor.close(ignored);
}

tcp::endpoint Server::endpoint() const { return impl_->acceptor.local_endpoint(); }

void Server::start() { impl_->accept(); }

void Server::stop(std::function<void()> done) {
  Impl& s = *impl_;
  if (s.stopping) return;
  s.stopping = true;
  s.on_stopped = std::move(done);
  error_code ignored;
  s.acceptor.close(ignored);
  s.timer.cancel();
  for (HttpConnection* c : std::vector<HttpConnection*>(s.connections.begin(), s.connections.end()))
    c->close();
  for (WsSession* w : std::vector<WsSession*>(s.sessions.begin(), s.sessions.end()))
    w->end(EndReason::ServerStopping, close_code::kGoingAway, texts::kServerStopping);
  // Pages that do not answer the closing handshake are dropped at the deadline.
  s.timer.expires_after(s.config.limits.handshake_timeout);
  s.timer.async_wait([self = impl_](error_code ec) {
    if (!ec) self->abort_all();
  });
  s.check_stopped();
}

std::size_t Server::sessions() const { return impl_->session_count; }
std::size_t Server::connections() const { return impl_->connection_count; }

}  // namespace web
