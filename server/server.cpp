#include "server/server.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "server/allowed_hosts.h"
#include "server/class_path.h"
#include "server/frame_length_check.h"
#include "server/handed_over_stream.h"
#include "server/http_pages.h"
#include "server/origin.h"
#include "server/rate_limit.h"
#include "server/records_response.h"
#include "server/resume_key.h"
#include "session/plain_text.h"
#include "session/protocol.h"
#include "teacher/roster.h"
#include "texts/texts.h"

namespace web {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;
using SteadyClock = std::chrono::steady_clock;
using http::field;
using http::status;

namespace {

// Bytes of a request's head (line and header fields); requests have no body.
constexpr std::uint32_t kMaxRequestHead = 8192;
// The kernel's send buffer of a connection: with the send queue's bound it
// caps what a page that does not read can make the server hold.
constexpr int kSocketSendBuffer = 64 * 1024;
// Connections still talking HTTP (page loads, upgrades under way), from
// every address together.
std::size_t pending_cap(const Limits& l) { return 2 * static_cast<std::size_t>(l.max_sessions) + 16; }

// What the teacher's socket is spoken in (server/PROTOCOL.md).
constexpr const char* kTeacherSubprotocol = "solnika-teacher.1";
// The close code of a teacher's socket without the key.
constexpr std::uint16_t kForbidden = 4403;
// A teacher's page is sent a whole class's tiles at once: it may have more
// waiting than a pupil's before it counts as not reading.
constexpr std::size_t kTeacherQueueFactor = 4;

bool offers_subprotocol(std::string_view s, std::string_view wanted) {
  // A comma-separated list of tokens.
  while (!s.empty()) {
    std::size_t comma = s.find(',');
    std::string_view token = s.substr(0, comma);
    while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
    if (token == wanted) return true;
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  return false;
}

// Sixteen bytes in base64: 22 characters and "==".
bool valid_websocket_key(std::string_view k) {
  if (k.size() != 24 || k.substr(22) != "==") return false;
  for (char c : k.substr(0, 22))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/') return false;
  return true;
}

// An IPv4 peer reached through an IPv6 socket is the same IPv4 address.
net::ip::address plain(const net::ip::address& a) {
  if (a.is_v6() && a.to_v6().is_v4_mapped()) return net::ip::make_address_v4(net::ip::v4_mapped, a.to_v6());
  return a;
}

std::string_view field_value(const Request& req, field f) {
  auto it = req.find(f);
  return it == req.end() ? std::string_view() : std::string_view(it->value().data(), it->value().size());
}

}  // namespace

class WsSession;
class HttpConnection;
class DrillLink;

// A drill with its resume key, once its page asked for one: it outlives a
// dropped connection for the resume timeout, and a page that brings the key
// takes it up again. `owner` and the map that holds it are under the
// server's mutex; the drill itself is only ever used on its owner's strand.
struct KeptSession {
  std::unique_ptr<WebSession> core;
  std::string class_code;        // a key is taken up only on its own class's socket
  std::optional<ResumeKey> key;  // set once registered under it
  WsSession* owner = nullptr;    // the connection it talks to; none while it waits
  bool parked = false;           // holds a place of session_count of its own while it waits
  std::optional<net::steady_timer> expiry;
  std::shared_ptr<DrillLink> link;   // how the teacher's view reaches it
  std::vector<std::string> notices;  // messages to the class that wait for its page
};

struct Server::Impl : std::enable_shared_from_this<Server::Impl> {
  Impl(net::io_context& io, ServerConfig config)
      : io(io),
        acceptor(net::make_strand(io)),
        config(std::move(config)),
        timer(acceptor.get_executor()),
        hosts(std::vector<std::string>{}),
        key(this->config.teacher_key ? *this->config.teacher_key : new_teacher_key()),
        roster(std::make_shared<Roster>(
            net::make_strand(io),
            this->config.clock ? this->config.clock : std::make_shared<rt::SystemClock>(),
            this->config.events)) {}

  net::io_context& io;
  tcp::acceptor acceptor;  // on a strand of its own, with the timer
  ServerConfig config;
  net::steady_timer timer;                       // a pause after a failed accept; the deadline of a stop
  AllowedHosts hosts;                            // what a request's Host may name
  const TeacherKey key;                          // what opens the teacher's view
  std::shared_ptr<Roster> roster;                // every class's tiles; hears every session
  std::atomic<std::size_t> session_count{0};     // reserved at the upgrade, freed when closed
  std::atomic<std::size_t> connection_count{0};  // HTTP connections not yet upgraded
  std::atomic<bool> stopping{false};
  std::atomic<std::uint64_t> last_session_id{0};  // the Pupil::session of the last drill begun
  // Each connection and session runs on a strand of its own, on whichever
  // thread runs the io_context; what they share is only this, under `mutex`.
  std::mutex mutex;
  std::unordered_set<WsSession*> sessions;
  // HTTP connections, the one whose request began longest ago first, and
  // how many come from each address.
  std::list<HttpConnection*> connections;
  std::map<net::ip::address, std::size_t> per_address;
  std::function<void()> on_stopped;
  // Drills that can be resumed, by their key's index (under `mutex`); those
  // waiting for their page hold a place of session_count each.
  std::unordered_map<std::uint64_t, std::shared_ptr<KeptSession>> kept;

  void accept();
  void on_accept(error_code ec, tcp::socket socket);
  void make_room_for(const net::ip::address& from);
  void closed(WsSession* s);
  void closed(HttpConnection* c);
  void moved_to_back(HttpConnection* c);
  void check_stopped();
  void check_stopped_locked();
  // Runs `what` on the strand of every session and connection.
  void for_each(std::function<void(WsSession&)> on_session,
                std::function<void(HttpConnection&)> on_connection);
  void abort_all();
  // A drill whose connection dropped waits for its page (on `on`, the
  // strand it was last used on), or is forgotten.
  void park(const std::shared_ptr<KeptSession>& k, net::any_io_executor on);
  void forget(const std::shared_ptr<KeptSession>& k);
  // A connection has the drill now; the place it held while it waited is freed.
  void take(const std::shared_ptr<KeptSession>& k, WsSession* owner);
  void drop_waiting();
  // Runs `live` on the strand of the connection that has the drill, or,
  // while none has it, `waiting` under `mutex`; nothing once it is gone.
  void on_drill(const std::weak_ptr<KeptSession>& drill, std::function<void(WebSession&)> live,
                std::function<void(KeptSession&)> waiting);
};

// The roster's way to a pupil's drill, wherever its connection is.
class DrillLink : public PupilLink {
 public:
  DrillLink(std::weak_ptr<Server::Impl> server, std::weak_ptr<KeptSession> drill)
      : server_(std::move(server)), drill_(std::move(drill)) {}
  void watch(const std::shared_ptr<ScreenTap>& tap) override {
    if (auto s = server_.lock())
      s->on_drill(
          drill_, [tap](WebSession& w) { w.add_tap(tap, true); },
          [tap](KeptSession& k) { k.core->add_tap(tap, false); });
  }
  void unwatch(const ScreenTap* tap) override {
    if (auto k = drill_.lock()) k->core->remove_tap(tap);
  }
  void say(const std::string& text) override {
    if (auto s = server_.lock())
      s->on_drill(
          drill_, [text](WebSession& w) { w.notice(text); },
          [text](KeptSession& k) { k.notices.push_back(text); });
  }

 private:
  std::weak_ptr<Server::Impl> server_;
  std::weak_ptr<KeptSession> drill_;
};

// What a teacher's socket is fed: by the roster, and from a watched
// pupil's strand; each hands its messages over to the socket's strand.
class TeacherOut : public TeacherFeed {
 public:
  TeacherOut(std::weak_ptr<WsSession> socket, net::any_io_executor strand)
      : socket_(std::move(socket)), strand_(std::move(strand)) {}
  bool ready() const override { return unwritten.load() == 0; }
  void deliver(std::vector<std::string> texts) override;
  // Texts queued or on their way and not yet written.
  std::atomic<int> unwritten{0};

 private:
  std::weak_ptr<WsSession> socket_;
  net::any_io_executor strand_;
};

// A watched pupil's screen for one watch of a teacher: what comes after the
// teacher watched another is dropped.
class TeacherTap : public ScreenTap {
 public:
  TeacherTap(std::weak_ptr<WsSession> socket, net::any_io_executor strand, std::uint64_t watch)
      : socket_(std::move(socket)), strand_(std::move(strand)), watch_(watch) {}
  void screen(const std::string& message) override;

 private:
  std::weak_ptr<WsSession> socket_;
  net::any_io_executor strand_;
  std::uint64_t watch_;
};

class WsSession : public std::enable_shared_from_this<WsSession>, public Outbox {
 public:
  // A pupil's drill, or with `teacher` a teacher's view, of class `class_code`.
  WsSession(std::shared_ptr<Server::Impl> server, HandedOverStream stream, std::string class_code,
            bool teacher)
      : server_(std::move(server)),
        class_code_(std::move(class_code)),
        teacher_(teacher),
        limits_(server_->config.limits),
        ws_(std::move(stream)),
        idle_(ws_.get_executor()),
        watchdog_(ws_.get_executor()),
        rate_(limits_.events_per_second, 2 * limits_.events_per_second, SteadyClock::now()),
        flood_(kFloodFactor * limits_.events_per_second, 2 * kFloodFactor * limits_.events_per_second,
               SteadyClock::now()) {}

  void run(const Request& req) {
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(
        websocket::stream_base::timeout{limits_.handshake_timeout, websocket::stream_base::none(), false});
    ws_.set_option(websocket::stream_base::decorator([teacher = teacher_](websocket::response_type& res) {
      set_strict_headers(res);
      res.set(field::sec_websocket_protocol, teacher ? kTeacherSubprotocol : kSubprotocol);
    }));
    // The size limit is the session's own (read_some below), so that the
    // page is told why before the close; zero is no limit of the stream's.
    ws_.read_message_max(0);
    ws_.binary(true);
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view) { on_control(kind); });
    ws_.async_accept(req, [self = shared_from_this()](error_code ec) { self->on_accept(ec); });
  }

  void send(std::string message) override {
    if (closing_) return;
    queue(std::move(message));
  }

  // Ends the session: the page is told why, then the WebSocket closes with
  // `code`; a page that does not take the close is dropped at a deadline.
  void end(EndReason reason, std::uint16_t code, const std::string& why) {
    if (closing_ || finished_) return;
    closing_ = true;
    forget_drill();
    end_by_ = SteadyClock::now() + limits_.handshake_timeout;
    watch_until(end_by_);
    // A teacher's page is told only by the close code.
    if (reason != EndReason::ProgramEnded && !teacher_) queue(encode_end(reason, why));
    close_after_ = websocket::close_reason(static_cast<websocket::close_code>(code), why);
    if (!writing_) write_next();
  }

  net::any_io_executor executor() { return ws_.get_executor(); }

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
    {
      std::lock_guard<std::mutex> lock(server_->mutex);
      server_->sessions.insert(this);
    }
    registered_ = true;
    last_activity_ = SteadyClock::now();
    if (teacher_) return accept_teacher();
    kept_ = std::make_shared<KeptSession>();
    kept_->class_code = class_code_;
    kept_->owner = this;
    kept_->core = std::make_unique<WebSession>(*this, server_->config.make_deps(), server_->config.mute);
    Pupil who{++server_->last_session_id, class_code_, ""};
    kept_->core->listen(server_->roster.get(), who);
    kept_->link = std::make_shared<DrillLink>(server_, kept_);
    kept_->core->start();
    server_->roster->link(who, kept_->link);
    arm_idle();
    if (server_->stopping)
      return end(EndReason::ServerStopping, close_code::kGoingAway, texts::kServerStopping);
    read();
  }

  // Pings and pongs cost the server as much as a message: they take from
  // the same rate. Called from inside a read, so the end comes after it.
  void on_control(websocket::frame_type kind) {
    if (kind == websocket::frame_type::close) {
      // The stream answers a close with its code, and refuses the codes it
      // knows to be reserved; one past the range of close codes (5000 and
      // up) it would echo: it is answered as the protocol error it is. The
      // close started here is the one the stream sends.
      std::uint16_t code = ws_.reason().code;
      if (code >= 5000 && !closing_) {
        closing_ = close_started_ = true;
        forget_drill();
        ws_.async_close(
            websocket::close_reason(websocket::close_code::protocol_error, "close code out of range"),
            [self = shared_from_this()](error_code) { self->finish(); });
      }
      return;
    }
    if (closing_ || over_rate_) return;
    if (rate_.take(SteadyClock::now())) return;
    over_rate_ = true;
    net::post(ws_.get_executor(), [self = shared_from_this()] {
      self->end(EndReason::Refused, close_code::kPolicy, "too many events");
    });
  }

  void read() {
    // One byte past the limit tells a message that is too large.
    std::size_t room = limits_.max_message + 1 - buffer_.size();
    ws_.async_read_some(buffer_, room,
                        [self = shared_from_this()](error_code ec, std::size_t) { self->on_read(ec); });
  }

  void on_read(error_code ec) {
    if (ec) {
      // A frame that broke WebSocket, closed by the layer with 1002 or 1007,
      // ends the session too: its key goes with it. (A page's own close,
      // or a dropped connection, leaves the drill waiting for it.)
      if (ec.category() == websocket::make_error_code(websocket::error::closed).category() &&
          ec != websocket::error::closed)
        forget_drill();
      return finish();
    }
    if (closing_) return;
    if (buffer_.size() > limits_.max_message)
      return end(EndReason::Refused, close_code::kTooBig, "message too large");
    if (!ws_.is_message_done()) return read();
    last_activity_ = SteadyClock::now();
    if (teacher_) return on_teacher_message();
    if (!ws_.got_binary())
      return end(EndReason::Refused, close_code::kUnsupported, "text frames are not part of the protocol");
    auto data = buffer_.data();
    Decoded d = decode_client(std::string_view(static_cast<const char*>(data.data()), data.size()));
    buffer_.consume(buffer_.size());
    if (!d) return end(EndReason::Refused, protocol_close_code(d.error), describe(d.error));
    if (!flood_.take(last_activity_)) return end(EndReason::Refused, close_code::kPolicy, "too many events");
    // Over the rate, events are dropped; the messages a page sends once a
    // connection (which session, audio unlocked, the pupil's name) always
    // go through (the flood limit above still bounds them).
    bool once = std::holds_alternative<SessionMessage>(d.message) ||
                std::holds_alternative<AudioReadyMessage>(d.message) ||
                std::holds_alternative<NameMessage>(d.message);
    if (!rate_.take(last_activity_) && !once) return read();
    if (const auto* m = std::get_if<SessionMessage>(&d.message)) {
      if (!session(*m)) return;  // gone, or waiting for the connection that had it
    } else {
      // The teacher's tile shows how long ago the pupil last typed.
      if (std::holds_alternative<KeyMessage>(d.message) || std::holds_alternative<TextMessage>(d.message) ||
          std::holds_alternative<ClickMessage>(d.message))
        kept_->link->note_key(kept_->core->unix_ms());
      kept_->core->receive(d.message);
    }
    if (finished_) return;  // dropped while it answered (a page that does not read)
    if (kept_->core->ended()) return end(EndReason::ProgramEnded, close_code::kNormal, "program ended");
    read();
  }

  // A page that keeps a resume key: it gets one for its drill, or the drill
  // of the key it brings (whole screen). False when that drill is gone, or
  // while the connection that still holds it lets it go.
  bool session(const SessionMessage& m) {
    Server::Impl& s = *server_;
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!m.resume) {
      if (!kept_->key) {
        ResumeKey k;
        do k = new_resume_key();
        while (s.kept.count(key_index(k)));
        kept_->key = k;
        s.kept.emplace(key_index(k), kept_);
      }
      ResumeKey k = *kept_->key;
      lock.unlock();
      send(encode_session(k));
      return true;
    }
    auto it = s.kept.find(key_index(*m.resume));
    // Another class's key names no session of this class.
    if (it == s.kept.end() || !same_key(*it->second->key, *m.resume) ||
        it->second->class_code != class_code_) {
      lock.unlock();
      end(EndReason::Gone, close_code::kGone, "no session to resume");
      return false;
    }
    std::shared_ptr<KeptSession> found = it->second;
    if (found == kept_) {
      lock.unlock();
      send(encode_session(*kept_->key));
      return true;
    }
    // The drill this connection started meanwhile is dropped for the one asked for.
    if (kept_->key) s.kept.erase(key_index(*kept_->key));
    // Held from here: once the lock is let go, the old connection may finish and be gone.
    std::shared_ptr<WsSession> holder = found->owner ? found->owner->weak_from_this().lock() : nullptr;
    if (!holder) {
      s.take(found, this);
      lock.unlock();
      adopt(found);
      return true;
    }
    lock.unlock();
    take_from(holder, found);
    return false;
  }

  // The connection that holds the drill has not noticed its page dropped (a
  // sleeping tablet), or is another page's that asked a moment before: it
  // lets the drill go on its own strand, without a word, then this one
  // takes it up on its own.
  void take_from(const std::shared_ptr<WsSession>& holder, const std::shared_ptr<KeptSession>& found) {
    net::post(holder->executor(), [old = holder, self = shared_from_this(), found] {
      old->hand_over(found);
      net::post(self->executor(), [self, found] { self->take_over(found); });
    });
  }

  // The server ended this session: its key names nothing from now on,
  // before its closing is done.
  void forget_drill() {
    resumable_ = false;
    if (!kept_) return;
    std::lock_guard<std::mutex> lock(server_->mutex);
    server_->forget(kept_);
  }

  // Talks to the drill from now on: its key, then its whole screen.
  void adopt(const std::shared_ptr<KeptSession>& found) {
    kept_ = found;
    send(encode_session(*kept_->key));
    kept_->core->attach(*this);
    kept_->link->set_connected(true);
    // What the teacher said to the class while the page was away.
    std::vector<std::string> notices;
    {
      std::lock_guard<std::mutex> lock(server_->mutex);
      notices.swap(kept_->notices);
    }
    for (const std::string& n : notices) kept_->core->notice(n);
  }

  // On the old connection's strand: the drill goes to another connection,
  // and this one goes without a word.
  void hand_over(const std::shared_ptr<KeptSession>& found) {
    // Ended meanwhile: it closes as it was going to, and its drill is gone.
    if (kept_ != found || !resumable_) return;
    bool had = false;  // else this connection dropped it already, and it waits or is taken
    {
      std::lock_guard<std::mutex> lock(server_->mutex);
      had = found->owner == this;
      if (had) found->owner = nullptr;
    }
    if (had) found->core->detach();
    kept_.reset();
    abort();
  }

  // On the new connection's strand, once the old one let the drill go.
  void take_over(const std::shared_ptr<KeptSession>& found) {
    std::shared_ptr<WsSession> holder;
    {
      std::lock_guard<std::mutex> lock(server_->mutex);
      auto it = server_->kept.find(key_index(*found->key));
      if (it == server_->kept.end() || it->second != found) {
        // Ended or expired meanwhile: the key names no session now.
        if (!finished_)
          net::post(executor(), [self = shared_from_this()] {
            self->end(EndReason::Gone, close_code::kGone, "no session to resume");
          });
        return;
      }
      if (finished_) {
        // Gone meanwhile too: the drill waits for the next try, or is another's.
        if (!found->owner) server_->park(found, executor());
        return;
      }
      // Another page with the key took it up first: it lets it go in turn.
      if (found->owner && found->owner != this) holder = found->owner->weak_from_this().lock();
      if (!holder) server_->take(found, this);
    }
    if (holder) return take_from(holder, found);
    adopt(found);
    read();
  }

  void queue(std::string message) {
    // A whole screen makes every screen, run and cursor still waiting
    // stale: at most one whole screen waits behind the one being written.
    if (static_cast<unsigned char>(message[0]) == static_cast<unsigned char>(ServerType::Screen)) {
      auto waiting = queue_.begin() + (writing_ && !queue_.empty() ? 1 : 0);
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
    if (queued_ > limits_.send_queue * (teacher_ ? kTeacherQueueFactor : 1)) return abort();
    if (!writing_) write_next();
  }

  void write_next() {
    // Once the closing handshake is under way nothing else goes out.
    if (finished_ || close_started_) return;
    if (queue_.empty()) {
      if (!close_after_) {
        // Nothing left to write: an idle session keeps no timer but its idle timeout.
        if (watching_ && !closing_) {
          watching_ = false;
          watchdog_.cancel();
        }
        return;
      }
      writing_ = true;
      close_started_ = true;
      ws_.async_close(*close_after_, [self = shared_from_this()](error_code) { self->finish(); });
      close_after_.reset();
      return;
    }
    writing_ = true;
    write_started_ = SteadyClock::now();
    watch_until(write_started_ + limits_.write_stall);
    // A teacher's JSON goes as text; every server message's type byte is 0x81 or more.
    ws_.binary(!is_json(queue_.front()));
    ws_.async_write(net::buffer(queue_.front()),
                    [self = shared_from_this()](error_code ec, std::size_t) { self->on_write(ec); });
  }

  void on_write(error_code ec) {
    writing_ = false;
    if (ec) return abort();
    queued_ -= queue_.front().size();
    if (out_ && is_json(queue_.front())) --out_->unwritten;
    queue_.pop_front();
    write_next();
  }

  // One timer for a write that does not get done and for a closing the
  // page does not finish; it runs only while there is one of them.
  void watch_until(SteadyClock::time_point t) {
    if (watching_ && watch_expiry_ <= t) return;
    watching_ = true;
    watch_expiry_ = t;
    // Setting it again cancels the wait before, whose handler then does nothing.
    watchdog_.expires_at(t);
    watchdog_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec) self->on_watchdog();
    });
  }

  void on_watchdog() {
    watching_ = false;
    if (finished_) return;
    SteadyClock::time_point now = SteadyClock::now();
    bool stalled = writing_ && !close_started_ && now - write_started_ >= limits_.write_stall;
    if (stalled || (closing_ && now >= end_by_)) return abort();
    if (closing_) watch_until(end_by_);
    if (writing_ && !close_started_) watch_until(write_started_ + limits_.write_stall);
  }

  void arm_idle() {
    idle_.expires_at(last_activity_ + limits_.idle_timeout);
    idle_.async_wait([self = shared_from_this()](error_code ec) { self->on_idle(ec); });
  }

  // Messages only note the time; the timer wakes once per timeout at most
  // and sets itself again for what is left.
  void on_idle(error_code ec) {
    if (ec || finished_ || closing_) return;
    if (teacher_) {
      // The hello did not come in time; after it, a teacher's page only watches.
      if (!out_) end(EndReason::Refused, kForbidden, "forbidden");
      return;
    }
    if (SteadyClock::now() - last_activity_ >= limits_.idle_timeout)
      return end(EndReason::IdleTimeout, close_code::kIdle, texts::kIdleTimeout);
    arm_idle();
  }

  static bool is_json(const std::string& m) { return !m.empty() && m[0] == '{'; }

  // The teacher's socket: the hello with the key comes first, within the
  // handshake timeout; till then nothing is sent.
  void accept_teacher() {
    idle_.expires_after(limits_.handshake_timeout);
    idle_.async_wait([self = shared_from_this()](error_code ec) { self->on_idle(ec); });
    if (server_->stopping)
      return end(EndReason::ServerStopping, close_code::kGoingAway, texts::kServerStopping);
    read();
  }

  void send_json(std::string text) {
    if (closing_) return;
    ++out_->unwritten;
    queue(std::move(text));
  }

  void on_teacher_message() {
    auto data = buffer_.data();
    std::string text(static_cast<const char*>(data.data()), data.size());
    bool binary = ws_.got_binary();
    buffer_.consume(buffer_.size());
    if (!out_) {
      // Anything but the hello with the key: closed without a word.
      nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
      bool hello = !binary && j.is_object() && j.value("type", "") == "hello" && j.contains("key") &&
                   j["key"].is_string() &&
                   teacher_key_matches(server_->key, j["key"].get_ref<const std::string&>());
      if (!hello) return end(EndReason::Refused, kForbidden, "forbidden");
      idle_.cancel();  // no idle timeout: the page only watches
      out_ = std::make_shared<TeacherOut>(weak_from_this(), executor());
      send_json(server_->roster->add_teacher(class_code_, out_));
      return read();
    }
    if (binary)
      return end(EndReason::Refused, close_code::kUnsupported, "binary frames are not part of the protocol");
    if (!flood_.take(last_activity_)) return end(EndReason::Refused, close_code::kPolicy, "too many events");
    if (!rate_.take(last_activity_)) return read();
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    std::string type =
        j.is_object() && j.contains("type") && j["type"].is_string() ? j["type"].get<std::string>() : "";
    if (type == "watch" && j.contains("session") && j["session"].is_number_unsigned()) {
      watch(j["session"].get<std::uint64_t>());
    } else if (type == "unwatch") {
      stop_watching();
      send_json(R"({"type":"watching","session":null})");
    } else if (type == "say" && j.contains("text") && j["text"].is_string()) {
      say(j["text"].get<std::string>());
    } else {
      return end(EndReason::Refused, close_code::kProtocol, "not a message of the teacher's protocol");
    }
    if (finished_) return;
    read();
  }

  void watch(std::uint64_t session) {
    stop_watching();
    std::shared_ptr<PupilLink> link = server_->roster->pupil(class_code_, session);
    send_json(link ? R"({"type":"watching","session":)" + std::to_string(session) + "}"
                   : R"({"type":"watching","session":null})");
    if (!link) return;
    watched_ = link;
    tap_ = std::make_shared<TeacherTap>(weak_from_this(), executor(), watch_number_);
    link->watch(tap_);
  }

  void stop_watching() {
    ++watch_number_;  // what is still on its way from the last one is dropped
    if (watched_) watched_->unwatch(tap_.get());
    watched_.reset();
    tap_.reset();
  }

  void say(const std::string& given) {
    std::optional<std::string> text = plain_text(given, kMaxSayChars);
    if (!text || text->empty()) return send_json(R"({"type":"said","pupils":0,"refused":true})");
    std::vector<std::shared_ptr<PupilLink>> pupils = server_->roster->pupils(class_code_);
    for (const auto& p : pupils) p->say(*text);
    send_json(R"({"type":"said","pupils":)" + std::to_string(pupils.size()) + "}");
  }

  friend class TeacherOut;
  friend class TeacherTap;

  void finish() {
    if (finished_) return;
    finished_ = true;
    idle_.cancel();
    watchdog_.cancel();
    if (out_) {
      stop_watching();
      server_->roster->remove_teacher(out_.get());
    }
    if (kept_) {
      std::lock_guard<std::mutex> lock(server_->mutex);
      if (kept_->owner == this) {
        kept_->owner = nullptr;
        kept_->core->detach();
        // Dropped, not ended: the drill waits for its page to come back.
        if (resumable_ && kept_->key && !kept_->core->ended() && !server_->stopping) {
          server_->park(kept_, executor());
          kept_->link->set_connected(false);
        } else
          server_->forget(kept_);
      }
      // Kept until this connection is gone: its handler may still be in the drill.
    }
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
  const std::string class_code_;
  const bool teacher_;
  // A teacher's socket once its hello was right: what it is fed through,
  // and the pupil it watches.
  std::shared_ptr<TeacherOut> out_;
  std::shared_ptr<PupilLink> watched_;
  std::shared_ptr<TeacherTap> tap_;
  std::uint64_t watch_number_ = 0;
  const Limits& limits_;
  websocket::stream<FrameLengthCheck> ws_;
  beast::flat_buffer buffer_;
  net::steady_timer idle_, watchdog_;
  RateLimit rate_;   // over it, events are dropped (control frames end it)
  RateLimit flood_;  // over it, the session ends
  std::shared_ptr<KeptSession> kept_;
  std::deque<std::string> queue_;
  std::size_t queued_ = 0;
  std::optional<websocket::close_reason> close_after_;
  SteadyClock::time_point last_activity_, write_started_, end_by_, watch_expiry_;
  bool writing_ = false, closing_ = false, close_started_ = false, finished_ = false;
  bool registered_ = false, released_ = false, watching_ = false, over_rate_ = false;
  bool resumable_ = true;  // false once the server ended the session
};

void TeacherOut::deliver(std::vector<std::string> texts) {
  unwritten += static_cast<int>(texts.size());
  net::post(strand_, [socket = socket_, texts = std::move(texts)]() mutable {
    std::shared_ptr<WsSession> s = socket.lock();
    if (!s) return;
    for (std::string& t : texts) s->send(std::move(t));
  });
}

void TeacherTap::screen(const std::string& message) {
  net::post(strand_, [socket = socket_, watch = watch_, message] {
    std::shared_ptr<WsSession> s = socket.lock();
    if (s && s->watch_number_ == watch) s->send(message);
  });
}

void Server::Impl::on_drill(const std::weak_ptr<KeptSession>& drill, std::function<void(WebSession&)> live,
                            std::function<void(KeptSession&)> waiting) {
  std::shared_ptr<KeptSession> k = drill.lock();
  if (!k) return;
  std::shared_ptr<WsSession> owner;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (k->owner) owner = k->owner->weak_from_this().lock();
    if (!owner) {
      waiting(*k);
      return;
    }
  }
  net::post(owner->executor(), [self = shared_from_this(), k, owner, live, waiting] {
    {
      std::lock_guard<std::mutex> lock(self->mutex);
      // Taken over by another connection meanwhile: there, then.
      if (k->owner != owner.get()) {
        net::post(self->acceptor.get_executor(), [self, weak = std::weak_ptr<KeptSession>(k), live, waiting] {
          self->on_drill(weak, live, waiting);
        });
        return;
      }
    }
    // On the owner's strand while it owns the drill: only this strand lets it go.
    live(*k->core);
  });
}

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(std::shared_ptr<Server::Impl> server, tcp::socket socket, net::ip::address from)
      : server_(std::move(server)), stream_(std::move(socket)), from_(from) {}

  // Called under the server's mutex.
  void enlist() {
    Server::Impl& s = *server_;
    place_ = s.connections.insert(s.connections.end(), this);
    ++s.per_address[from_];
    ++s.connection_count;
  }

  void run() {
    net::post(stream_.get_executor(), [self = shared_from_this()] { self->read_request(); });
  }

  net::any_io_executor executor() { return stream_.get_executor(); }

  const net::ip::address& from() const { return from_; }

  void close() {
    // Shed after it had already gone on as a session, or closed: nothing to do.
    if (done_) return;
    error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
    done();
  }

 private:
  friend struct Server::Impl;

  void read_request() {
    // A request begun anew is the newest unfinished one.
    server_->moved_to_back(this);
    parser_.emplace();
    parser_->header_limit(kMaxRequestHead);
    parser_->body_limit(0);
    stream_.expires_after(server_->config.limits.handshake_timeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](error_code ec, std::size_t) { self->on_read(ec); });
  }

  void on_read(error_code ec) {
    if (ec) return refuse_unreadable(ec);
    Request req = parser_->release();
    if (req.version() != 10 && req.version() != 11)
      return respond(refusal(11, status::http_version_not_supported, "HTTP/1.1 only"));
    if (req.count(field::host) != 1)
      return respond(refusal(req, status::bad_request, "one Host header needed"));
    if (!server_->hosts.allows(field_value(req, field::host)))
      return respond(refusal(req, status::misdirected_request,
                             "not a name of this server (solnika --serve --allow-host NAME adds one)"));
    if (websocket::is_upgrade(req)) return upgrade(req);
    std::string_view target(req.target().data(), req.target().size());
    std::size_t question = target.find('?');
    ClassPath where = split_class_path(target.substr(0, question));
    if (where.kind == ClassPath::Kind::Found && where.rest == "/teacher/records.csv")
      return respond(records_response(
          req, question == std::string_view::npos ? std::string_view() : target.substr(question + 1),
          where.code, server_->key, server_->config.write_records));
    respond(answer(req));
  }

  // A request that does not parse is answered when a status says why;
  // a connection that ended or ran out of time is only closed.
  void refuse_unreadable(error_code ec) {
    if (ec.category() != http::make_error_code(http::error::bad_target).category() ||
        ec == http::error::end_of_stream || ec == http::error::partial_message)
      return close();
    if (ec == http::error::header_limit)
      return respond(refusal(11, status::request_header_fields_too_large, "request head too large"));
    if (ec == http::error::bad_version && names_other_version())
      return respond(refusal(11, status::http_version_not_supported, "HTTP/1.1 only"));
    if (ec == http::error::body_limit)
      return respond(refusal(11, status::bad_request, "requests here have no body"));
    respond(refusal(11, status::bad_request, "malformed request"));
  }

  // A request line that is well formed but for its version ("HTTP/2.0"),
  // rather than one that ends in a bare LF or has none at all.
  bool names_other_version() const {
    auto data = buffer_.data();
    std::string_view text(static_cast<const char*>(data.data()), data.size());
    std::string_view line = text.substr(0, text.find("\r\n"));
    if (line.size() == text.size() || line.find('\n') != std::string_view::npos) return false;
    std::size_t space = line.rfind(' ');
    return space != std::string_view::npos && line.substr(space + 1, 5) == "HTTP/" && line.find(' ') < space;
  }

  void upgrade(const Request& req) {
    Server::Impl& s = *server_;
    ClassPath where = split_class_path(std::string_view(req.target().data(), req.target().size()));
    bool pupil = where.kind == ClassPath::Kind::Found && where.rest == "/ws";
    bool teacher = where.kind == ClassPath::Kind::Found && where.rest == "/teacher/ws";
    if (!pupil && !teacher) return respond(refusal(req, status::not_found, "not found"));
    if (!origin_matches_host(field_value(req, field::origin), field_value(req, field::host)))
      return respond(refusal(req, status::forbidden, "origin does not match host"));
    if (field_value(req, field::sec_websocket_version) != "13") {
      Response res = refusal(req, status::upgrade_required, "WebSocket version 13 only");
      res.set(field::sec_websocket_version, "13");
      return respond(std::move(res));
    }
    if (req.version() != 11 || !valid_websocket_key(field_value(req, field::sec_websocket_key)))
      return respond(refusal(req, status::bad_request, "malformed WebSocket handshake"));
    if (!offers_subprotocol(field_value(req, field::sec_websocket_protocol),
                            teacher ? kTeacherSubprotocol : kSubprotocol))
      return respond(
          refusal(req, status::bad_request,
                  teacher ? "subprotocol solnika-teacher.1 required" : "subprotocol solnika.v1 required"));
    if (s.stopping) return respond(refusal(req, status::service_unavailable, "server stopping"));
    if (s.session_count.fetch_add(1) >= static_cast<std::size_t>(s.config.limits.max_sessions)) {
      --s.session_count;
      return respond(refusal(req, status::service_unavailable, "server full"));
    }
    // Frames the page sent right behind its request are already in our
    // buffer: the session reads them first.
    HandedOverStream handed(std::move(stream_));
    auto early = buffer_.data();
    handed.buffer().commit(net::buffer_copy(handed.buffer().prepare(early.size()), early));
    auto session = std::make_shared<WsSession>(server_, std::move(handed), where.code, teacher);
    done();
    session->run(req);
  }

  void respond(Response res) {
    auto shared = std::make_shared<Response>(std::move(res));
    stream_.expires_after(server_->config.limits.handshake_timeout);
    http::async_write(stream_, *shared, [self = shared_from_this(), shared](error_code ec, std::size_t) {
      if (ec || !shared->keep_alive() || self->server_->stopping) return self->close();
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
  net::ip::address from_;
  std::list<HttpConnection*>::iterator place_;
  beast::flat_buffer buffer_{kMaxRequestHead};
  std::optional<http::request_parser<http::empty_body>> parser_;
  bool done_ = false;
  bool shed_ = false;  // under the server's mutex
};

void Server::Impl::accept() {
  // Each connection on a strand of its own.
  net::any_io_executor where =
      config.connection_executor ? config.connection_executor() : net::make_strand(io);
  acceptor.async_accept(where, [self = shared_from_this()](error_code ec, tcp::socket socket) {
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
  error_code peer_ec;
  tcp::endpoint peer = socket.remote_endpoint(peer_ec);
  if (!peer_ec) {
    net::ip::address from = plain(peer.address());
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    socket.set_option(net::socket_base::send_buffer_size(kSocketSendBuffer), ignored);
    auto c = std::make_shared<HttpConnection>(shared_from_this(), std::move(socket), from);
    {
      std::lock_guard<std::mutex> lock(mutex);
      make_room_for(from);
      c->enlist();
    }
    c->run();
  }
  accept();
}

// Slow or silent connections must not keep a newcomer out: at a cap, the
// one of the same address, or of all, whose request began longest ago goes
// (on its own strand, so it leaves the list a moment later). Under `mutex`.
void Server::Impl::make_room_for(const net::ip::address& from) {
  auto it = per_address.find(from);
  bool address_full =
      it != per_address.end() && it->second >= static_cast<std::size_t>(config.limits.pending_per_address);
  if (!address_full && connections.size() < pending_cap(config.limits)) return;
  for (HttpConnection* c : connections) {
    if (address_full && c->from() != from) continue;
    if (c->shed_) continue;  // already on its way out
    c->shed_ = true;
    if (std::shared_ptr<HttpConnection> victim = c->weak_from_this().lock())
      net::post(victim->executor(), [victim] { victim->close(); });
    return;
  }
}

void Server::Impl::moved_to_back(HttpConnection* c) {
  std::lock_guard<std::mutex> lock(mutex);
  connections.splice(connections.end(), connections, c->place_);
}

void Server::Impl::closed(WsSession* s) {
  std::lock_guard<std::mutex> lock(mutex);
  if (sessions.erase(s) == 0) return;
  s->released_ = true;
  --session_count;
  check_stopped_locked();
}

void Server::Impl::closed(HttpConnection* c) {
  std::lock_guard<std::mutex> lock(mutex);
  connections.erase(c->place_);
  auto it = per_address.find(c->from());
  if (--it->second == 0) per_address.erase(it);
  --connection_count;
  check_stopped_locked();
}

// Under `mutex`.
void Server::Impl::park(const std::shared_ptr<KeptSession>& k, net::any_io_executor on) {
  if (!k->parked) ++session_count;  // its own place, apart from the connection's
  k->parked = true;
  k->expiry.emplace(on);
  k->expiry->expires_after(config.limits.resume_timeout);
  k->expiry->async_wait([self = shared_from_this(), weak = std::weak_ptr<KeptSession>(k)](error_code ec) {
    std::shared_ptr<KeptSession> kept = weak.lock();
    if (ec || !kept) return;
    std::lock_guard<std::mutex> lock(self->mutex);
    if (kept->owner || !kept->parked || !kept->key) return;
    auto it = self->kept.find(key_index(*kept->key));
    if (it == self->kept.end() || it->second != kept) return;
    self->kept.erase(it);
    kept->parked = false;
    --self->session_count;
    self->check_stopped_locked();
  });
}

// Under `mutex`.
void Server::Impl::take(const std::shared_ptr<KeptSession>& k, WsSession* owner) {
  k->owner = owner;
  if (!k->parked) return;
  k->parked = false;
  --session_count;
}

// Under `mutex`.
void Server::Impl::forget(const std::shared_ptr<KeptSession>& k) {
  if (!k->key) return;
  auto it = kept.find(key_index(*k->key));
  if (it != kept.end() && it->second == k) kept.erase(it);
}

void Server::Impl::drop_waiting() {
  std::lock_guard<std::mutex> lock(mutex);
  for (auto it = kept.begin(); it != kept.end();) {
    if (it->second->owner) {
      ++it;
      continue;
    }
    if (std::exchange(it->second->parked, false)) --session_count;
    it = kept.erase(it);
  }
  check_stopped_locked();
}

void Server::Impl::check_stopped() {
  std::lock_guard<std::mutex> lock(mutex);
  check_stopped_locked();
}

void Server::Impl::check_stopped_locked() {
  if (!stopping || !on_stopped || !sessions.empty() || !connections.empty() || session_count != 0) return;
  net::post(acceptor.get_executor(), [self = shared_from_this(), done = std::exchange(on_stopped, nullptr)] {
    self->timer.cancel();
    done();
  });
}

void Server::Impl::for_each(std::function<void(WsSession&)> on_session,
                            std::function<void(HttpConnection&)> on_connection) {
  std::lock_guard<std::mutex> lock(mutex);
  for (WsSession* w : sessions)
    if (std::shared_ptr<WsSession> s = w->weak_from_this().lock())
      net::post(s->executor(), [s, on_session] { on_session(*s); });
  for (HttpConnection* c : connections)
    if (std::shared_ptr<HttpConnection> h = c->weak_from_this().lock())
      net::post(h->executor(), [h, on_connection] { on_connection(*h); });
}

void Server::Impl::abort_all() {
  for_each([](WsSession& s) { s.abort(); }, [](HttpConnection& c) { c.close(); });
}

Server::Server(net::io_context& io, const tcp::endpoint& at, ServerConfig config)
    : impl_(std::make_shared<Impl>(io, std::move(config))) {
  tcp::acceptor& a = impl_->acceptor;
  a.open(at.protocol());
  a.set_option(net::socket_base::reuse_address(true));
  if (at.protocol() == tcp::v6()) a.set_option(net::ip::v6_only(true));
  a.bind(at);
  a.listen(net::socket_base::max_listen_connections);
  impl_->hosts = AllowedHosts::for_listener(a.local_endpoint(), impl_->config.allow_hosts);
}

Server::~Server() {
  error_code ignored;
  impl_->acceptor.close(ignored);
}

tcp::endpoint Server::endpoint() const { return impl_->acceptor.local_endpoint(); }

void Server::start() { impl_->accept(); }

void Server::stop(std::function<void()> done) {
  Impl& s = *impl_;
  if (s.stopping.exchange(true)) return;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.on_stopped = std::move(done);
  }
  net::post(s.acceptor.get_executor(), [self = impl_] {
    error_code ignored;
    self->acceptor.close(ignored);
    // Pages that do not answer the closing handshake are dropped at the deadline.
    self->timer.expires_after(self->config.limits.handshake_timeout);
    self->timer.async_wait([self](error_code ec) {
      if (!ec) self->abort_all();
    });
  });
  s.roster->stop();
  s.for_each(
      [](WsSession& w) { w.end(EndReason::ServerStopping, close_code::kGoingAway, texts::kServerStopping); },
      [](HttpConnection& c) { c.close(); });
  s.drop_waiting();
  s.check_stopped();
}

void Server::stop_now() {
  Impl& s = *impl_;
  s.stopping = true;
  net::post(s.acceptor.get_executor(), [self = impl_] {
    error_code ignored;
    self->acceptor.close(ignored);
  });
  s.abort_all();
}

std::size_t Server::sessions() const { return impl_->session_count; }
const TeacherKey& Server::teacher_key() const { return impl_->key; }
std::size_t Server::connections() const { return impl_->connection_count; }

}  // namespace web
