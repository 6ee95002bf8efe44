// A browser tab's WebSocket, whoever it serves: its life from the handshake
// to the end, the send queue and its bound, one watchdog for a write or a
// closing that does not get done, and the event rates. The pupil's socket
// and the teacher's socket (pupil_socket.h, teacher_socket.h) say what its
// messages mean. Everything runs on the socket's own strand.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/rate_limit.h"
#include "server/server_state.h"
#include "session/outbox.h"
#include "session/protocol.h"

namespace web {

using SteadyClock = std::chrono::steady_clock;

// The connection an HTTP upgrade hands over, with its request (socket_opening.h).
struct Upgrade;

// How a socket came to its end, for what becomes of its drill.
enum class Departure {
  Dropped,        // the connection went (a resumable drill waits for its page)
  EndedByServer,  // the server ended it and said why
};

// What a message is sent as.
enum class Frame { Binary, Text };

class SocketSession : public std::enable_shared_from_this<SocketSession>, public Outbox {
 public:
  // Of class `class_code`, speaking `subprotocol`; a page that lets more
  // than `queue_bound` bytes wait is dropped.
  SocketSession(std::shared_ptr<Server::Impl> server, std::string class_code, const char* subprotocol,
                std::size_t queue_bound);
  ~SocketSession() override;

  // Takes the connection over and answers the upgrade.
  void open(Upgrade&& upgrade);
  void send(std::string message) override;
  // Ends the session: the page is told why, then the WebSocket closes with
  // `code`; a page that does not take the close is dropped at a deadline.
  void end(EndReason reason, std::uint16_t code, const std::string& why);
  // Drops the connection at once, without a closing handshake.
  void abort();
  boost::asio::any_io_executor executor();

 protected:
  // Once the handshake is done and the session counted among the server's.
  virtual void opened() = 0;
  // A whole message, `text` valid only during the call; whether to read the next one.
  virtual bool received(std::string_view text, Frame frame) = 0;
  // The idle timer rang (idle_at).
  virtual void on_idle() = 0;
  // The server ends the session (told why or not): from now on it only
  // closes, and what must not outlast its end goes now.
  virtual void ending() {}
  // The session is finished: what it holds is let go.
  virtual void left(Departure how) = 0;
  // The page's last message before the close, if it gets one.
  virtual void tell_end(EndReason reason, const std::string& why) = 0;
  // A message was written to the page.
  virtual void written(const std::string& message) { (void)message; }

  // A teacher's JSON; every server message's type byte is 0x81 or more.
  static bool is_json(const std::string& m) { return !m.empty() && m[0] == '{'; }
  void read();
  // Queues a message even while the session is closing.
  void queue(std::string message);
  void idle_at(SteadyClock::time_point when);
  void cancel_idle();
  bool closing() const { return life_ >= Life::Closing; }
  bool finished() const { return life_ == Life::Finished; }
  SteadyClock::time_point last_activity() const { return last_activity_; }
  RateLimit& rate() { return rate_; }    // over it, events are dropped (control frames end it)
  RateLimit& flood() { return flood_; }  // over it, the session ends

  const std::shared_ptr<Server::Impl> server_;
  const std::string class_code_;
  const Limits& limits_;

 private:
  struct Wire;  // the WebSocket stream, its read buffer and timers

  // Where a session is in its life; each step comes after the one before.
  enum class Life {
    Handshake,  // the WebSocket's handshake is under way
    Live,
    Ending,     // over the rate: its end is on its way
    Closing,    // told why; what is queued goes out, then the close
    CloseSent,  // the closing handshake is under way
    Finished,
  };

  void on_accept(boost::system::error_code ec);
  void on_close_frame();
  void on_ping_or_pong();
  void on_read(boost::system::error_code ec);
  void write_next();
  static bool is_screen(const std::string& message);
  // Whether a message goes with the small ones of one write.
  static bool gathers(const std::string& message);
  bool nothing_unacknowledged();
  void on_write(boost::system::error_code ec);
  void watch_until(SteadyClock::time_point t);
  void on_watchdog();
  void finish();
  void finish(Departure how);
  // A session ended for breaking a rule (`code` says which) goes in the refusal log.
  void log_refusal(std::uint16_t code);
  // A handshake that failed: only the place reserved at the upgrade is given back.
  void give_back_place();

  // The largest message framed with others in one write (a whole screen
  // is some 14 kB); a larger one goes in the WebSocket's frames.
  static constexpr std::size_t kMostGathered = 64 * 1024;

  const char* const subprotocol_;
  const std::size_t queue_bound_;
  std::unique_ptr<Wire> wire_;
  Life life_ = Life::Handshake;
  RateLimit rate_, flood_;
  std::deque<std::string> queue_;
  std::size_t in_flight_ = 0;  // the messages at the queue's front that a write is taking
  std::size_t queued_ = 0;
  bool gathering_ = false;  // while a message is answered, what it makes waits
  std::optional<std::pair<std::uint16_t, std::string>> close_after_;  // the close's code and reason
  std::optional<SteadyClock::time_point> writing_since_;              // while a write is under way
  std::optional<SteadyClock::time_point> watchdog_at_;                // while the watchdog is set
  SteadyClock::time_point last_activity_, end_by_;
};

}  // namespace web
