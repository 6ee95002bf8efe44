/*
 * Blocking calls built on Beast's asynchronous operations: one starts an operation whose handler
 * sets a flag, then runs the io_context on the calling thread until the flag is set or time is
 * out. Nothing progresses between calls. PageClient sits on top, decoding each message WsClient
 * reads and applying it to the grid or to its other fields. A connection must be opened before
 * anything is sent or read, and closed_ then decides whether later calls touch the stream.
 */
#include "tests/support/ws_client.h"

#include <boost/asio/connect.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace wstest {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

WsClient::WsClient() : ws_(io_) {}
WsClient::~WsClient() { drop(); }

// The handler that sets `done` runs inside this loop, one handler per pass. An io_context that ran
// out of work stays stopped, so it is restarted before more can run.
bool WsClient::run_until(const bool& done, milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    if (io_.stopped()) io_.restart();
    io_.run_one_until(deadline);
  }
  return done;
}

// The timeout applies to the TCP connect and the upgrade separately: with 5000 ms the call can
// take about 10 s.
bool WsClient::connect(int port, const Handshake& h, milliseconds timeout) {
  std::string host = h.host.empty() ? "127.0.0.1:" + std::to_string(port) : h.host;
  error_code ec;
  beast::tcp_stream& tcp_layer = beast::get_lowest_layer(ws_);
  // Opened by hand so that the receive buffer is set before connecting, when TCP settles its
  // window scaling.
  tcp_layer.socket().open(tcp::v4(), ec);
  if (h.receive_buffer)
    tcp_layer.socket().set_option(net::socket_base::receive_buffer_size(h.receive_buffer), ec);
  tcp_layer.socket().set_option(tcp::no_delay(true), ec);
  bool done = false;
  tcp_layer.async_connect(
      tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
      [&](error_code e) {
        ec = e;
        done = true;
      });
  bool ok = run_until(done, timeout);
  if (!ok) drop();
  if (!ok || ec) {
    error_ = "connect: " + (ok ? ec.message() : std::string("timed out"));
    return false;
  }
  ws_.set_option(websocket::stream_base::decorator([h, host](websocket::request_type& req) {
    std::string origin = h.origin.empty() ? "http://" + host : h.origin;
    if (origin != "-") req.set(beast::http::field::origin, origin);
    std::string sub = h.subprotocol.empty() ? web::kSubprotocol : h.subprotocol;
    if (sub != "-") req.set(beast::http::field::sec_websocket_protocol, sub);
  }));
  websocket::response_type res;
  done = false;
  ws_.async_handshake(res, host, h.target, [&](error_code e) {
    ec = e;
    done = true;
  });
  ok = run_until(done, timeout);
  if (!ok) drop();
  if (!ok || ec) {
    closed_ = true;
    refused_status_ = static_cast<int>(res.result_int());
    error_ = "handshake: " + (ok ? ec.message() : std::string("timed out")) + " (HTTP " +
             std::to_string(refused_status_) + ")";
    return false;
  }
  return true;
}

bool WsClient::send(const std::string& bytes, bool binary, milliseconds timeout) {
  if (closed_) return false;
  ws_.binary(binary);
  error_code ec;
  bool done = false;
  // The buffer only points at `bytes`, and the handler at locals, so the write must end before
  // this returns.
  ws_.async_write(net::buffer(bytes), [&](error_code e, std::size_t) {
    ec = e;
    done = true;
  });
  if (!run_until(done, timeout)) {
    // A write that cannot finish: the connection is given up.
    drop();
    run_until(done, milliseconds(1000));
    return false;
  }
  return !ec;
}

void WsClient::start_read() {
  // A finished but uncollected message also blocks a new read, which would clear the buffer
  // holding it.
  if (reading_ || read_done_ || closed_) return;
  reading_ = true;
  buffer_.clear();
  ws_.async_read(buffer_, [this](error_code e, std::size_t) {
    reading_ = false;
    read_done_ = true;
    read_ec_ = e;
  });
}

std::optional<std::string> WsClient::read(milliseconds timeout) {
  // A read that finished before the connection was dropped is still collected.
  if (closed_ && !read_done_) return std::nullopt;
  start_read();
  if (!read_done_ && !run_until(read_done_, timeout)) return std::nullopt;
  read_done_ = false;
  // Any read error ends the session, with or without a close frame from the server.
  if (read_ec_) {
    closed_ = true;
    close_code_ = ws_.reason().code;
    close_reason_ = std::string(ws_.reason().reason.data(), ws_.reason().reason.size());
    return std::nullopt;
  }
  return beast::buffers_to_string(buffer_.data());
}

bool WsClient::wait_closed(milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!closed_) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // An empty result means either a timeout or a close; closed_ tells them apart. Messages read
    // here are discarded.
    if (!read(left) && !closed_) return false;
  }
  return true;
}

void WsClient::close(milliseconds timeout) {
  if (closed_) return;
  bool done = false;
  ws_.async_close(websocket::close_code::normal, [&](error_code) { done = true; });
  if (!run_until(done, timeout)) drop();
  run_until(done, milliseconds(1000));
  closed_ = true;
}

void WsClient::drop() {
  error_code ignored;
  // Closing the socket makes pending operations complete with an error, which the poll below
  // delivers.
  beast::get_lowest_layer(ws_).socket().close(ignored);
  closed_ = true;
  // Pending handlers run now, while what they refer to is still there.
  io_.restart();
  io_.poll();
}

tcp::socket& WsClient::socket() { return beast::get_lowest_layer(ws_).socket(); }

bool PageClient::open(int port, const Handshake& h) {
  if (!ws_.connect(port, h)) return false;
  // The first screen comes at once.
  return read_until(
      [](const web::WireGrid& g) { return g.cells[0].ch != U' ' || g.row_text(0) != std::string(80, ' '); });
}

bool PageClient::take(const std::string& bytes) {
  ++messages;
  web::ServerMessage m = web::decode_server(bytes);
  // Messages the grid takes stop here; the others are sorted by type, some kept as a list, others
  // only as the latest.
  if (grid.apply(m)) return true;
  if (auto* a = std::get_if<web::AnnounceMessage>(&m)) announcements.push_back(a->text);
  if (auto* n = std::get_if<web::NotesMessage>(&m)) notes.push_back(*n);
  if (auto* e = std::get_if<web::EndMessage>(&m)) end = *e;
  if (auto* k = std::get_if<web::SessionKeyMessage>(&m)) resume_key = k->key;
  if (auto* p = std::get_if<web::PupilMessage>(&m)) {
    pupil = *p;
    ++pupil_messages;
  }
  if (std::holds_alternative<web::BellMessage>(m)) ++bells;
  if (auto* t = std::get_if<web::TeacherNoteMessage>(&m)) teacher_notes.push_back(t->text);
  if (auto* t = std::get_if<web::TaskMessage>(&m)) task = *t;
  if (auto* h = std::get_if<web::HintMessage>(&m)) hint = h->text;
  return false;
}

bool PageClient::wait_closed(milliseconds timeout) {
  // The condition never holds, so reading stops only on close or timeout.
  read_until([](const web::WireGrid&) { return false; }, timeout);
  return ws_.closed();
}

// Each message starts the quiet period again: with 100 ms, messages 60 ms apart are all taken.
void PageClient::settle(milliseconds quiet) {
  while (std::optional<std::string> m = ws_.read(quiet)) take(*m);
}

// Rows are searched one at a time, so text running over a row's end is not found.
bool PageClient::find(const std::string& text) const {
  for (int r = 0; r < rt::kRows; ++r)
    if (grid.row_text(r).find(text) != std::string::npos) return true;
  return false;
}

}  // namespace wstest
