#include "server/server.h"

#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <utility>

#include "runtime/journal.h"
#include "server/http_connection.h"
#include "server/pupil_socket.h"
#include "server/records_worker.h"
#include "server/server_state.h"
#include "server/socket_session.h"
#include "texts/texts.h"

namespace web {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// The kernel's send buffer of a connection: with the send queue's bound it
// caps what a page that does not read can make the server hold.
constexpr int kSocketSendBuffer = 64 * 1024;
// Connections still talking HTTP (page loads, upgrades under way), from
// every address together.
std::size_t pending_cap(const Limits& l) { return 2 * static_cast<std::size_t>(l.max_sessions) + 16; }

void warn(const std::string& line) { rt::write_line(stderr, rt::Priority::kWarning, line); }

// An IPv4 peer reached through an IPv6 socket is the same IPv4 address.
net::ip::address unmapped(const net::ip::address& a) {
  if (a.is_v6() && a.to_v6().is_v4_mapped()) return net::ip::make_address_v4(net::ip::v4_mapped, a.to_v6());
  return a;
}

}  // namespace

Server::Impl::Impl(net::io_context& io, ServerConfig config)
    : io(io),
      acceptor(net::make_strand(io)),
      config(std::move(config)),
      timer(acceptor.get_executor()),
      hosts(std::vector<std::string>{}),
      key(this->config.teacher_key ? *this->config.teacher_key : new_teacher_key()),
      roster(std::make_shared<Roster>(
          net::make_strand(io), this->config.clock ? this->config.clock : std::make_shared<rt::SystemClock>(),
          this->config.events)),
      refusals(this->config.log ? this->config.log : warn,
               this->config.clock ? this->config.clock : std::make_shared<rt::SystemClock>(),
               this->config.refusal_window),
      refusal_timer(acceptor.get_executor()) {}

void Server::Impl::refused(Refusal kind, const net::ip::address& from, std::string_view name,
                           long long limit) {
  refusals.note(kind, from, name, limit);
  if (!refusal_timer_armed)
    net::post(acceptor.get_executor(), [self = shared_from_this()] { self->arm_refusal_timer(); });
}

void Server::Impl::arm_refusal_timer() {
  if (refusal_timer_armed || stopping) return;
  refusal_timer_armed = true;
  refusal_timer.expires_after(refusals.window());
  refusal_timer.async_wait([self = shared_from_this()](error_code ec) {
    self->refusal_timer_armed = false;
    if (!ec && self->refusals.flush(false)) self->arm_refusal_timer();
  });
}

void Server::Impl::flush_refusals() {
  refusal_timer.cancel();
  refusals.flush(true);
}

void Server::Impl::on_drill(const std::weak_ptr<KeptSession>& drill, std::function<void(WebSession&)> live,
                            std::function<void(KeptSession&)> waiting) {
  std::shared_ptr<KeptSession> k = drill.lock();
  if (!k) return;
  std::shared_ptr<SocketSession> owner;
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
    live(*k->drill);
  });
}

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
    net::ip::address from = unmapped(peer.address());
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
    if (c->shed) continue;  // already on its way out
    c->shed = true;
    if (std::shared_ptr<HttpConnection> victim = c->weak_from_this().lock())
      net::post(victim->executor(), [victim] { victim->close(); });
    return;
  }
}

void Server::Impl::moved_to_back(HttpConnection* c) {
  std::lock_guard<std::mutex> lock(mutex);
  connections.splice(connections.end(), connections, c->place);
}

void Server::Impl::closed(SocketSession* s) {
  std::lock_guard<std::mutex> lock(mutex);
  if (sessions.erase(s) == 0) return;
  --session_count;
  check_stopped_locked();
}

void Server::Impl::closed(HttpConnection* c) {
  std::lock_guard<std::mutex> lock(mutex);
  connections.erase(c->place);
  auto it = per_address.find(c->from());
  if (--it->second == 0) per_address.erase(it);
  --connection_count;
  check_stopped_locked();
}

// Under `mutex`.
void Server::Impl::park(const std::shared_ptr<KeptSession>& k, net::any_io_executor on) {
  if (!k->holds_own_place) ++session_count;  // its own place, apart from the connection's
  k->holds_own_place = true;
  k->expiry.emplace(on);
  k->expiry->expires_after(config.limits.resume_timeout);
  k->expiry->async_wait([self = shared_from_this(), weak = std::weak_ptr<KeptSession>(k)](error_code ec) {
    std::shared_ptr<KeptSession> kept = weak.lock();
    if (ec || !kept) return;
    std::lock_guard<std::mutex> lock(self->mutex);
    if (kept->owner || !kept->holds_own_place || !kept->key) return;
    auto it = self->kept.find(key_index(*kept->key));
    if (it == self->kept.end() || it->second != kept) return;
    self->kept.erase(it);
    kept->holds_own_place = false;
    --self->session_count;
    self->check_stopped_locked();
  });
}

// Under `mutex`.
void Server::Impl::take(const std::shared_ptr<KeptSession>& k, PupilSocket* owner) {
  k->owner = owner;
  if (!k->holds_own_place) return;
  k->holds_own_place = false;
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
    if (std::exchange(it->second->holds_own_place, false)) --session_count;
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

void Server::Impl::for_each(std::function<void(SocketSession&)> on_session,
                            std::function<void(HttpConnection&)> on_connection) {
  std::lock_guard<std::mutex> lock(mutex);
  for (SocketSession* w : sessions)
    if (std::shared_ptr<SocketSession> s = w->weak_from_this().lock())
      net::post(s->executor(), [s, on_session] { on_session(*s); });
  for (HttpConnection* c : connections)
    if (std::shared_ptr<HttpConnection> h = c->weak_from_this().lock())
      net::post(h->executor(), [h, on_connection] { on_connection(*h); });
}

void Server::Impl::abort_all() {
  for_each([](SocketSession& s) { s.abort(); }, [](HttpConnection& c) { c.close(); });
}

Server::Server(net::io_context& io, const tcp::endpoint& at, ServerConfig config)
    : impl_(std::make_shared<Impl>(io, std::move(config))) {
  if (impl_->config.write_records || impl_->config.write_history) {
    records_worker_ = std::make_unique<RecordsWorker>();
    impl_->records_worker = records_worker_.get();
  }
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
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->records_worker = nullptr;
  }
  records_worker_.reset();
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
    self->flush_refusals();
    // Pages that do not answer the closing handshake are dropped at the deadline.
    self->timer.expires_after(self->config.limits.handshake_timeout);
    self->timer.async_wait([self](error_code ec) {
      if (!ec) self->abort_all();
    });
  });
  s.roster->stop();
  s.for_each(
      [](SocketSession& w) {
        w.end(EndReason::ServerStopping, close_code::kGoingAway, texts::kServerStopping);
      },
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
    self->flush_refusals();
  });
  s.abort_all();
}

std::size_t Server::sessions() const { return impl_->session_count; }
const TeacherKey& Server::teacher_key() const { return impl_->key; }
std::size_t Server::connections() const { return impl_->connection_count; }

}  // namespace web
