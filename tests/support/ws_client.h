// A WebSocket client for the tests, over Beast like the server: the pages'
// side of a drill session, and the DevTools connection to Chromium. Every
// call is bounded by a timeout.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/protocol.h"

namespace wstest {

using std::chrono::milliseconds;

struct Handshake {
  std::string target = "/ws";
  std::string host;         // the Host header; "127.0.0.1:PORT" when empty
  std::string origin;       // "http://" + host when empty; "-" sends none
  std::string subprotocol;  // solnika.v1 when empty; "-" offers none
  int receive_buffer = 0;   // SO_RCVBUF of the socket when not 0
};

class WsClient {
 public:
  WsClient();
  ~WsClient();
  WsClient(const WsClient&) = delete;
  WsClient& operator=(const WsClient&) = delete;

  // Connects and upgrades; false with `error` set (the HTTP status of a
  // refusal among it) when that fails.
  bool connect(int port, const Handshake& h = {}, milliseconds timeout = milliseconds(5000));
  const std::string& error() const { return error_; }
  int refused_status() const { return refused_status_; }

  bool send(const std::string& bytes, bool binary = true, milliseconds timeout = milliseconds(5000));
  // The next message; nothing when the socket closed or the time ran out.
  std::optional<std::string> read(milliseconds timeout);
  // Reads until the server closes (true) or the time runs out; the close code then.
  bool wait_closed(milliseconds timeout);
  bool closed() const { return closed_; }
  std::uint16_t close_code() const { return close_code_; }
  std::string close_reason() const { return close_reason_; }
  void close(milliseconds timeout = milliseconds(2000));
  // Drops the TCP connection without a closing handshake.
  void drop();
  // The raw socket, for tests that write bytes that are not WebSocket frames.
  boost::asio::ip::tcp::socket& socket();

 private:
  // Runs the io_context until `done` or the time is out.
  bool run_until(const bool& done, milliseconds timeout);
  void start_read();

  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer buffer_;
  // One read is kept going: a read that runs out of time stays pending
  // (cancelling it would break the stream) and the next call waits on.
  bool reading_ = false, read_done_ = false;
  boost::system::error_code read_ec_;
  std::string error_;
  int refused_status_ = 0;
  bool closed_ = false;
  std::uint16_t close_code_ = 0;
  std::string close_reason_;
};

// A page as the tests see it: a drill session over a WsClient, with the
// screen kept up to date from what the server sends.
class PageClient {
 public:
  bool open(int port, const Handshake& h = {});
  WsClient& ws() { return ws_; }
  bool send(const web::ClientMessage& m) { return ws_.send(web::encode_client(m)); }
  // Reads and applies messages until `done` holds for the grid (true) or
  // the time runs out or the session closes (false).
  template <typename Done>
  bool read_until(Done done, milliseconds timeout = milliseconds(5000));
  // Reads and applies messages until the server closes (true) or the time runs out.
  bool wait_closed(milliseconds timeout);
  // Reads messages for `quiet` or until none comes for that long.
  void settle(milliseconds quiet = milliseconds(100));
  // Applies one message; false when it was none the grid takes.
  bool take(const std::string& bytes);

  web::WireGrid grid;
  std::vector<std::string> announcements;
  std::vector<web::NotesMessage> notes;
  std::optional<web::EndMessage> end;
  std::optional<web::ResumeKey> resume_key;  // the last the server gave
  std::optional<web::PupilMessage> pupil;    // who the class says the pupil is, last
  std::size_t pupil_messages = 0;
  // Beside the screen: the teacher's messages, the task as last told
  // (nullopt inside: none), the hint as last told.
  std::vector<std::string> teacher_notes;
  std::optional<web::TaskMessage> task;
  std::optional<std::string> hint;
  int bells = 0;
  std::size_t messages = 0;
  bool find(const std::string& text) const;

 private:
  WsClient ws_;
};

template <typename Done>
bool PageClient::read_until(Done done, milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done(grid)) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    std::optional<std::string> m = ws_.read(left);
    if (!m) return done(grid);
    take(*m);
  }
  return true;
}

}  // namespace wstest
