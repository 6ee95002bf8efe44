/*
 * Accepts connections, keeps the lists and counts the limits rest on, holds drills whose page has
 * dropped, and brings it all to an orderly stop. The constructor binds the port and takes up
 * stored drills before start() begins accepting, so a returning page can find its drill. One mutex
 * guards the lists, the maps of drills and the changes to the counts, while work on a connection
 * is posted to that connection's own executor. Places in the count pass between connections and
 * waiting drills. After stop(), the last place given back lets the caller's callback run.
 */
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
#include "session/drill_snapshot.h"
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

// The parameter `config` is moved from early in this list, so later initialisers read the member
// through `this->config`. Both timers share the acceptor's strand, which keeps their handlers from
// running beside an accept's.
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
      lists(this->config.class_lists ? this->config.class_lists : std::make_shared<ClassLists>()),
      refusals(this->config.log ? this->config.log : warn,
               this->config.clock ? this->config.clock : std::make_shared<rt::SystemClock>(),
               this->config.refusal_window),
      refusal_timer(acceptor.get_executor()) {}

// The timer is touched only on the acceptor's strand, hence the post. Several refusals may post
// before it is armed; arm_refusal_timer looks at the flag again, so the extra posts do nothing.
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
    // Cleared first, or the call below would find the timer armed and return. It is armed again
    // only while flush(false) gives true; after that it rests until the next refusal.
    self->refusal_timer_armed = false;
    if (!ec && self->refusals.flush(false)) self->arm_refusal_timer();
  });
}

void Server::Impl::flush_refusals() {
  // The cancelled wait ends with an error code, so its handler neither flushes nor arms the timer
  // again.
  refusal_timer.cancel();
  refusals.flush(true);
}

// Runs one of the two callbacks, or neither if the drill is gone. `waiting` runs with `mutex` held
// and so must not call anything that locks it; `live` runs without it, on the owner's executor.
void Server::Impl::on_drill(const std::weak_ptr<KeptSession>& drill, std::function<void(WebSession&)> live,
                            std::function<void(KeptSession&)> waiting) {
  std::shared_ptr<KeptSession> k = drill.lock();
  if (!k) return;
  std::shared_ptr<SocketSession> owner;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // An owner already being destroyed gives no pointer here, and its drill is then treated as
    // waiting.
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
        // Starts over from the lookup, since the drill may by now have a new owner or none.
        // Posted, not called, because on_drill locks the mutex held here; the weak pointer lets
        // the drill end in between.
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
  // The new socket belongs to `where`, but the handler runs on the acceptor's strand. One accept
  // is under way at a time: on_accept asks for the next.
  acceptor.async_accept(where, [self = shared_from_this()](error_code ec, tcp::socket socket) {
    self->on_accept(ec, std::move(socket));
  });
}

void Server::Impl::on_accept(error_code ec, tcp::socket socket) {
  // Returning without another accept ends the chain; a socket that arrived in the meantime closes
  // as it goes out of scope.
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
  // A peer that has already hung up has no address to count it under: its socket is dropped and
  // accepting goes on.
  if (!peer_ec) {
    net::ip::address from = unmapped(peer.address());
    error_code ignored;
    // Small messages leave at once instead of waiting to be joined with later ones. A connection
    // that refuses either option still works, so the errors are ignored.
    socket.set_option(tcp::no_delay(true), ignored);
    socket.set_option(net::socket_base::send_buffer_size(kSocketSendBuffer), ignored);
    auto c = std::make_shared<HttpConnection>(shared_from_this(), std::move(socket), from);
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Room is made before the newcomer is enlisted, so it cannot be picked as the one to go.
      // run() waits until the lock is released, since closed() and moved_to_back() take the same
      // mutex.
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
  // With max_sessions at 100 the overall cap is 2 * 100 + 16 = 216: the newcomer that finds 216
  // listed pushes one out.
  if (!address_full && connections.size() < pending_cap(config.limits)) return;
  for (HttpConnection* c : connections) {
    if (address_full && c->from() != from) continue;
    // A shed connection still counts until closed() removes it, so without this mark a burst of
    // newcomers would all pick the same victim.
    if (c->shed) continue;  // already on its way out
    c->shed = true;
    if (std::shared_ptr<HttpConnection> victim = c->weak_from_this().lock())
      net::post(victim->executor(), [victim] { victim->close(); });
    return;
  }
}

void Server::Impl::moved_to_back(HttpConnection* c) {
  std::lock_guard<std::mutex> lock(mutex);
  // Splicing moves the node itself, so `place` stays valid. This order is what lets make_room_for
  // take the first match from the front.
  connections.splice(connections.end(), connections, c->place);
}

void Server::Impl::closed(SocketSession* s) {
  std::lock_guard<std::mutex> lock(mutex);
  // A second call for the same session finds nothing to erase and leaves the count alone, so a
  // place is given back once.
  if (sessions.erase(s) == 0) return;
  --session_count;
  check_stopped_locked();
}

// Must be called once for an enlisted connection, as its place and its address entry are used
// unchecked. An address leaves the map with its last connection, so the map does not grow with
// past visitors.
void Server::Impl::closed(HttpConnection* c) {
  std::lock_guard<std::mutex> lock(mutex);
  connections.erase(c->place);
  auto it = per_address.find(c->from());
  if (--it->second == 0) per_address.erase(it);
  --connection_count;
  check_stopped_locked();
}

// Under `mutex`.
void Server::Impl::park(const std::shared_ptr<KeptSession>& k, net::any_io_executor on,
                        std::optional<std::chrono::milliseconds> wait) {
  // A drill parked again while it still holds a place is not counted twice.
  if (!k->holds_own_place) ++session_count;  // its own place, apart from the connection's
  k->holds_own_place = true;
  k->expiry.emplace(on);
  if (wait)
    k->expiry->expires_after(*wait);
  else
    k->expiry->expires_after(config.limits.resume_timeout);
  // The drill owns the timer, so a strong pointer in the handler would keep the drill alive until
  // the wait ended.
  k->expiry->async_wait([self = shared_from_this(), weak = std::weak_ptr<KeptSession>(k)](error_code ec) {
    std::shared_ptr<KeptSession> kept = weak.lock();
    if (ec || !kept) return;
    std::shared_ptr<KeptSession> gone;  // let go after the lock: its end is told to the record
    std::lock_guard<std::mutex> lock(self->mutex);
    // The timer may have fired just before a page took the drill back; the handler then gets the
    // lock too late and must leave the drill alone.
    if (kept->owner || !kept->holds_own_place) return;
    // A drill whose page has shown its key is in `kept`; one known only by its hash since the
    // start is in `restored`.
    auto& map = kept->key ? self->kept : self->restored;
    auto it = kept->key    ? map.find(key_index(*kept->key))
              : kept->hash ? map.find(hash_index(*kept->hash))
                           : map.end();
    if (it == map.end() || it->second != kept) return;
    gone = std::move(it->second);
    map.erase(it);
    kept->holds_own_place = false;
    --self->session_count;
    self->check_stopped_locked();
  });
}

void Server::Impl::take_up_stored() {
  if (!config.keeper) return;
  using namespace std::chrono;
  // Wall-clock time, because the stored deadlines were set by an earlier process and a steady
  // clock need not carry over.
  const std::int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  const std::int64_t resume = duration_cast<milliseconds>(config.limits.resume_timeout).count();
  struct Nowhere : Outbox {
    void send(std::string) override {}
  } static nowhere;
  for (const StoredDrill& d : config.keeper->stored(now, resume)) {
    // Bytes of another program's, or of none: that page starts afresh.
    std::optional<DrillSnapshot> state = decode_snapshot(d.state);
    std::lock_guard<std::mutex> lock(mutex);
    // A drill that cannot be decoded, shares its index with one already taken up, or finds no
    // place is let go in the record too. With max_sessions at 30 and 35 sound drills stored, the
    // last 5 go.
    if (!state || restored.count(hash_index(d.hash)) ||
        session_count >= static_cast<std::size_t>(config.limits.max_sessions)) {
      config.keeper->let_go(d);
      continue;
    }
    auto k = std::make_shared<KeptSession>();
    k->class_code = d.class_code;
    k->hash = d.hash;
    k->drill = std::make_unique<WebSession>(nowhere, config.make_deps(), config.mute);
    k->drill->detach();
    Pupil who{++last_session_id, d.class_code, d.name, d.listed, d.number};
    k->drill->listen(roster.get(), who);
    k->drill->keep_with(config.keeper);
    config.keeper->restored(who, d);
    k->drill->restore(d.state);
    k->link = std::make_shared<DrillLink>(shared_from_this(), k);
    roster->link(who, k->link);
    k->link->set_connected(false);
    restored.emplace(hash_index(d.hash), k);
    // Only the rest of the wait is granted: a deadline 45000 ms ahead of `now` waits 45000 ms, and
    // one already past waits 0 instead of a negative time.
    park(k,
         config.connection_executor ? config.connection_executor()
                                    : net::any_io_executor(net::make_strand(io)),
         milliseconds(std::max<std::int64_t>(d.deadline_ms - now, 0)));
    ++taken_up;
  }
}

// Under `mutex`.
std::shared_ptr<KeptSession> Server::Impl::find_kept(const ResumeKey& key, const std::string& class_code) {
  auto it = kept.find(key_index(key));
  // The index covers only the start of the key, so the whole key and the class must match as well.
  // A mismatch ends the search here.
  if (it != kept.end())
    return same_key(*it->second->key, key) && it->second->class_code == class_code ? it->second : nullptr;
  // Spares the hashing once no drill from an earlier run is left to claim.
  if (restored.empty()) return nullptr;
  std::optional<KeyHash> hash = hash_of(key);
  if (!hash) return nullptr;
  auto r = restored.find(hash_index(*hash));
  if (r == restored.end() || !same_hash(*r->second->hash, *hash) || r->second->class_code != class_code)
    return nullptr;
  // Its page is back: from now on it is found by its key, as every other.
  std::shared_ptr<KeptSession> found = r->second;
  restored.erase(r);
  found->key = key;
  // This index is free, as an entry under it would have returned above. With its key set, the
  // drill is now looked up in `kept` by the expiry handler as well.
  kept.emplace(key_index(key), found);
  return found;
}

// Under `mutex`.
void Server::Impl::take(const std::shared_ptr<KeptSession>& k, PupilSocket* owner) {
  // The connection has a place of its own, so the drill gives up the one park() took. The timer
  // may keep running: its handler sees the owner and returns.
  k->owner = owner;
  if (!k->holds_own_place) return;
  k->holds_own_place = false;
  --session_count;
}

// Under `mutex`.
void Server::Impl::forget(const std::shared_ptr<KeptSession>& k) {
  if (!k->key) return;
  auto it = kept.find(key_index(*k->key));
  // The entry may belong to another drill with the same index, so it is erased only if it is this
  // one.
  if (it != kept.end() && it->second == k) kept.erase(it);
}

void Server::Impl::drop_waiting() {
  // Let go after the lock: their ends are told to the record.
  std::vector<std::shared_ptr<KeptSession>> gone;
  // Locked after `gone` is declared: locals are destroyed in reverse order, so the mutex is free
  // again before the drills end.
  std::lock_guard<std::mutex> lock(mutex);
  for (auto* map : {&kept, &restored})
    for (auto it = map->begin(); it != map->end();) {
      // A drill with an owner stays, since its connection is still using it and will end it.
      if (it->second->owner) {
        ++it;
        continue;
      }
      if (std::exchange(it->second->holds_own_place, false)) --session_count;
      gone.push_back(std::move(it->second));
      it = map->erase(it);
    }
  check_stopped_locked();
}

void Server::Impl::check_stopped() {
  std::lock_guard<std::mutex> lock(mutex);
  check_stopped_locked();
}

void Server::Impl::check_stopped_locked() {
  // Waiting drills hold a place without being in `sessions`, so the count is checked as well as
  // the lists. Taking the callback out by exchange makes it run once, and posting it makes it run
  // without the lock.
  if (!stopping || !on_stopped || !sessions.empty() || !connections.empty() || session_count != 0) return;
  net::post(acceptor.get_executor(), [self = shared_from_this(), done = std::exchange(on_stopped, nullptr)] {
    self->timer.cancel();
    done();
  });
}

// Everything is posted while the lock is held and runs after, so a callback may end its connection
// and reach closed() without locking the mutex twice. Connections already being destroyed are
// passed over.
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
  // Set before bind, where it counts: a restarted server can then take its port while old
  // connections are still winding down. A failure in any of these calls throws to whoever builds
  // the Server.
  a.set_option(net::socket_base::reuse_address(true));
  if (at.protocol() == tcp::v6()) a.set_option(net::ip::v6_only(true));
  a.bind(at);
  a.listen(net::socket_base::max_listen_connections);
  // Read back from the socket because port 0 lets the system choose: the allowed hosts need the
  // real port.
  impl_->bound = a.local_endpoint();
  impl_->hosts = AllowedHosts::for_listener(impl_->bound, impl_->config.allow_hosts);
  // Called here and not in Impl's constructor, because it uses shared_from_this, which needs the
  // shared pointer to exist already.
  impl_->take_up_stored();
}

Server::~Server() {
  error_code ignored;
  impl_->acceptor.close(ignored);
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Handlers still queued can keep Impl alive beyond this object, so its plain pointer is
    // cleared before the worker is destroyed.
    impl_->records_worker = nullptr;
  }
  records_worker_.reset();
}

// Asks the acceptor itself, so it throws once the acceptor is closed.
tcp::endpoint Server::endpoint() const { return impl_->acceptor.local_endpoint(); }

void Server::start() { impl_->accept(); }

std::size_t Server::taken_up() const { return impl_->taken_up; }

void Server::stop(std::function<void()> done) {
  Impl& s = *impl_;
  // Only the first call counts; the callback of a later one is dropped without being run.
  if (s.stopping.exchange(true)) return;
  // The drills it ends now are taken up again by the next start.
  if (s.config.keeper) s.config.keeper->keep_on_stop();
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
  // Waiting drills have no connection to end them; left alone, they would hold up the stop until
  // they expired.
  s.drop_waiting();
  s.check_stopped();
}

// Works after stop() as well, since it does not ask whether stopping was already set. It aborts
// the connections without a closing handshake and takes no callback.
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

// Counts waiting drills along with connected sessions, as both hold places.
std::size_t Server::sessions() const { return impl_->session_count; }
const TeacherKey& Server::teacher_key() const { return impl_->key; }
std::size_t Server::connections() const { return impl_->connection_count; }

}  // namespace web
