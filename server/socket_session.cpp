#include "server/socket_session.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <span>

#include "server/frame_length_check.h"
#include "server/one_write_stream.h"
#include "server/socket_opening.h"
#include "teacher/teacher_protocol.h"

namespace web {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using error_code = boost::system::error_code;

// The stream under the WebSocket writes the session's small messages in one
// write (one_write_stream.h) and checks what its layer leaves unchecked of
// a frame's header (frame_length_check.h).
using WireStream = websocket::stream<OneWriteStream<FrameLengthCheck>>;

struct SocketSession::Wire {
  explicit Wire(HandedOverStream&& stream)
      : ws(std::move(stream)), idle(ws.get_executor()), watchdog(ws.get_executor()) {}
  WireStream ws;
  beast::flat_buffer buffer;
  net::steady_timer idle, watchdog;
};

SocketSession::SocketSession(std::shared_ptr<Server::Impl> server, std::string class_code,
                             const char* subprotocol, std::size_t queue_bound)
    : server_(std::move(server)),
      class_code_(std::move(class_code)),
      limits_(server_->config.limits),
      subprotocol_(subprotocol),
      queue_bound_(queue_bound),
      rate_(limits_.events_per_second, 2 * limits_.events_per_second, SteadyClock::now()),
      flood_(kFloodFactor * limits_.events_per_second, 2 * kFloodFactor * limits_.events_per_second,
             SteadyClock::now()) {}

SocketSession::~SocketSession() = default;

void SocketSession::open(Upgrade&& upgrade) {
  wire_ = std::make_unique<Wire>(std::move(upgrade.stream));
  WireStream& ws = wire_->ws;
  beast::get_lowest_layer(ws).expires_never();
  ws.set_option(
      websocket::stream_base::timeout{limits_.handshake_timeout, websocket::stream_base::none(), false});
  ws.set_option(
      websocket::stream_base::decorator([subprotocol = subprotocol_](websocket::response_type& res) {
        set_strict_headers(res);
        res.set(http::field::sec_websocket_protocol, subprotocol);
      }));
  // The size limit is the session's own (read below), so that the page is
  // told why before the close; zero is no limit of the stream's.
  ws.read_message_max(0);
  ws.binary(true);
  ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
    if (kind == websocket::frame_type::close)
      on_close_frame();
    else
      on_ping_or_pong();
  });
  ws.async_accept(upgrade.request, [self = shared_from_this()](error_code ec) { self->on_accept(ec); });
}

net::any_io_executor SocketSession::executor() { return wire_->ws.get_executor(); }

void SocketSession::send(std::string message) {
  if (closing()) return;
  queue(std::move(message));
}

void SocketSession::end(EndReason reason, std::uint16_t code, const std::string& why) {
  if (closing()) return;
  if (reason == EndReason::Refused) log_refusal(code);
  life_ = Life::Closing;
  ending();
  end_by_ = SteadyClock::now() + limits_.handshake_timeout;
  watch_until(end_by_);
  tell_end(reason, why);
  close_after_.emplace(code, why);
  if (!writing_since_) write_next();
}

void SocketSession::log_refusal(std::uint16_t code) {
  error_code ec;
  net::ip::tcp::endpoint peer = beast::get_lowest_layer(wire_->ws).socket().remote_endpoint(ec);
  if (ec) return;
  Refusal kind = code == kTeacherForbidden     ? Refusal::kTeacherKey
                 : code == close_code::kPolicy ? Refusal::kTooManyEvents
                 : code == close_code::kTooBig ? Refusal::kTooLarge
                                               : Refusal::kNotProtocol;
  long long limit = kind == Refusal::kTooManyEvents ? limits_.events_per_second
                    : kind == Refusal::kTooLarge    ? static_cast<long long>(limits_.max_message)
                                                    : 0;
  server_->refused(kind, peer.address(), {}, limit);
}

void SocketSession::abort() {
  error_code ignored;
  beast::get_lowest_layer(wire_->ws).socket().close(ignored);
  finish();
}

void SocketSession::on_accept(error_code ec) {
  if (ec) return give_back_place();
  {
    std::lock_guard<std::mutex> lock(server_->mutex);
    server_->sessions.insert(this);
  }
  life_ = Life::Live;
  last_activity_ = SteadyClock::now();
  // The first screen and its focus go out together.
  gathering_ = true;
  opened();
  gathering_ = false;
  write_next();
}

// The stream answers a close with its code, and refuses the codes it knows
// to be reserved; one past the range of close codes (5000 and up) it would
// echo: it is answered as the protocol error it is, and the session ends.
void SocketSession::on_close_frame() {
  if (wire_->ws.reason().code < 5000 || closing()) return;
  life_ = Life::CloseSent;
  ending();
  end_by_ = SteadyClock::now() + limits_.handshake_timeout;
  watch_until(end_by_);
  wire_->ws.async_close(
      websocket::close_reason(websocket::close_code::protocol_error, "close code out of range"),
      [self = shared_from_this()](error_code) { self->finish(); });
}

// Pings and pongs cost the server as much as a message: they take from the
// same rate. Called from inside a read, so the end comes after it.
void SocketSession::on_ping_or_pong() {
  if (life_ != Life::Live) return;
  if (rate_.take(SteadyClock::now())) return;
  life_ = Life::Ending;
  net::post(executor(), [self = shared_from_this()] {
    self->end(EndReason::Refused, close_code::kPolicy, "too many events");
  });
}

void SocketSession::read() {
  // One byte past the limit tells a message that is too large.
  std::size_t room = limits_.max_message + 1 - wire_->buffer.size();
  wire_->ws.async_read_some(wire_->buffer, room,
                            [self = shared_from_this()](error_code ec, std::size_t) { self->on_read(ec); });
}

void SocketSession::on_read(error_code ec) {
  if (ec) {
    // A frame that broke WebSocket, closed by the layer with 1002 or 1007,
    // ends the session as the server's own ends do. (A page's own close,
    // or a dropped connection, leaves it dropped.)
    bool broke_websocket = ec.category() == websocket::make_error_code(websocket::error::closed).category() &&
                           ec != websocket::error::closed;
    if (broke_websocket && !closing()) {
      ending();
      return finish(Departure::EndedByServer);
    }
    return finish();
  }
  if (closing()) return;
  beast::flat_buffer& buffer = wire_->buffer;
  if (buffer.size() > limits_.max_message)
    return end(EndReason::Refused, close_code::kTooBig, "message too large");
  if (!wire_->ws.is_message_done()) return read();
  last_activity_ = SteadyClock::now();
  auto data = buffer.data();
  // What the message makes goes out together, once it is answered.
  gathering_ = true;
  bool read_on = received(std::string_view(static_cast<const char*>(data.data()), data.size()),
                          wire_->ws.got_binary() ? Frame::Binary : Frame::Text);
  gathering_ = false;
  buffer.consume(buffer.size());
  write_next();
  if (read_on && !finished()) read();
}

void SocketSession::queue(std::string message) {
  // A whole screen makes every screen, run and cursor still waiting
  // stale: at most one whole screen waits behind the one being written.
  if (static_cast<unsigned char>(message[0]) == static_cast<unsigned char>(ServerType::Screen)) {
    auto waiting = queue_.begin() + static_cast<std::ptrdiff_t>(in_flight_);
    auto stale = std::remove_if(waiting, queue_.end(), [&](const std::string& m) {
      if (!draws_screen(m)) return false;
      queued_ -= m.size();
      return true;
    });
    queue_.erase(stale, queue_.end());
  }
  queued_ += message.size();
  queue_.push_back(std::move(message));
  // A page that does not read: dropped before it holds more than the bound.
  if (queued_ > queue_bound_) return abort();
  // A write is watched once something waits behind it: a write that goes
  // at once, as nearly all do, costs no timer. (One that stalls with
  // nothing behind it holds nothing more, and the idle timeout ends it.)
  if (writing_since_) watch_until(*writing_since_ + limits_.write_stall);
  write_next();
}

void SocketSession::write_next() {
  // Once the closing handshake is under way nothing else goes out.
  if (life_ >= Life::CloseSent || gathering_ || writing_since_) return;
  WireStream& ws = wire_->ws;
  if (queue_.empty()) {
    if (!close_after_) {
      // Nothing left to write: an idle session keeps no timer but its idle timeout.
      if (watchdog_at_ && !closing()) {
        watchdog_at_.reset();
        wire_->watchdog.cancel();
      }
      return;
    }
    life_ = Life::CloseSent;
    websocket::close_reason reason(static_cast<websocket::close_code>(close_after_->first),
                                   close_after_->second);
    close_after_.reset();
    ws.async_close(reason, [self = shared_from_this()](error_code) { self->finish(); });
    return;
  }
  writing_since_ = SteadyClock::now();
  auto done = [self = shared_from_this()](error_code ec, std::size_t) { self->on_write(ec); };
  // The messages waiting (a key's runs, cursor, focus) go framed together
  // in one write, and so does a whole screen when the page has taken
  // everything before it (the first screen): its bytes are let go at once.
  // A whole screen behind bytes the page has not taken yet goes as the
  // WebSocket writes it, in frames of its write buffer, each a turn of the
  // thread: whole screens asked for meanwhile merge in the queue. Once the
  // WebSocket is closing, its own write refuses them all.
  const bool screen_at_once =
      is_screen(queue_.front()) && queue_.front().size() <= kMostGathered && nothing_unacknowledged();
  if (!(screen_at_once || gathers(queue_.front())) || !ws.is_open()) {
    in_flight_ = 1;
    ws.binary(!is_json(queue_.front()));  // a teacher's JSON goes as text
    ws.async_write(net::buffer(queue_.front()), std::move(done));
    return;
  }
  std::array<Message, OneWriteStream<FrameLengthCheck>::kMostMessages> messages;
  in_flight_ = 0;
  for (auto it = queue_.begin(); it != queue_.end() && in_flight_ < messages.size() &&
                                 ((screen_at_once && in_flight_ == 0) || gathers(*it));
       ++it)
    messages[in_flight_++] = Message{is_json(*it), *it};
  ws.next_layer().async_write_messages(std::span<const Message>(messages.data(), in_flight_),
                                       std::move(done));
}

bool SocketSession::is_screen(const std::string& message) {
  return static_cast<unsigned char>(message[0]) == static_cast<unsigned char>(ServerType::Screen);
}

bool SocketSession::gathers(const std::string& message) {
  return message.size() <= kMostGathered && !is_screen(message);
}

// Whether every byte written to the connection has been acknowledged by
// the page's end; when that cannot be told, not.
bool SocketSession::nothing_unacknowledged() {
  int unacknowledged = 0;
  int fd = beast::get_lowest_layer(wire_->ws).socket().native_handle();
  return ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
}

void SocketSession::on_write(error_code ec) {
  writing_since_.reset();
  if (ec) return abort();
  for (; in_flight_ > 0; --in_flight_) {
    queued_ -= queue_.front().size();
    written(queue_.front());
    queue_.pop_front();
  }
  write_next();
}

// One timer for a write that does not get done and for a closing the page
// does not finish; it runs only while there is one of them.
void SocketSession::watch_until(SteadyClock::time_point t) {
  if (watchdog_at_ && *watchdog_at_ <= t) return;
  watchdog_at_ = t;
  // Setting it again cancels the wait before, whose handler then does nothing.
  wire_->watchdog.expires_at(t);
  wire_->watchdog.async_wait([self = shared_from_this()](error_code ec) {
    if (!ec) self->on_watchdog();
  });
}

void SocketSession::on_watchdog() {
  watchdog_at_.reset();
  if (finished()) return;
  SteadyClock::time_point now = SteadyClock::now();
  bool stalled = writing_since_ && now - *writing_since_ >= limits_.write_stall;
  if (stalled || (closing() && now >= end_by_)) return abort();
  if (closing()) watch_until(end_by_);
  if (writing_since_) watch_until(*writing_since_ + limits_.write_stall);
}

// Messages only note the time; the timer wakes once per timeout at most.
void SocketSession::idle_at(SteadyClock::time_point when) {
  wire_->idle.expires_at(when);
  wire_->idle.async_wait([self = shared_from_this()](error_code ec) {
    if (ec || self->closing()) return;
    self->on_idle();
  });
}

void SocketSession::cancel_idle() { wire_->idle.cancel(); }

void SocketSession::finish() {
  finish(life_ >= Life::Closing ? Departure::EndedByServer : Departure::Dropped);
}

void SocketSession::finish(Departure how) {
  if (finished()) return;
  const Life was = life_;
  life_ = Life::Finished;
  wire_->idle.cancel();
  wire_->watchdog.cancel();
  left(how);
  if (was != Life::CloseSent) {
    error_code ignored;
    beast::get_lowest_layer(wire_->ws).socket().close(ignored);
  }
  if (was == Life::Handshake)
    give_back_place();
  else
    server_->closed(this);
}

void SocketSession::give_back_place() {
  life_ = Life::Finished;
  --server_->session_count;
  server_->check_stopped();
}

}  // namespace web
