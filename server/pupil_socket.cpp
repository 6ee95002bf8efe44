#include "server/pupil_socket.h"

#include <boost/asio/post.hpp>
#include <mutex>
#include <variant>
#include <vector>

#include "texts/texts.h"

namespace web {

namespace net = boost::asio;

PupilSocket::PupilSocket(std::shared_ptr<Server::Impl> server, std::string class_code)
    : SocketSession(server, std::move(class_code), kSubprotocol, server->config.limits.send_queue) {}

std::shared_ptr<PupilSocket> PupilSocket::self() {
  return std::static_pointer_cast<PupilSocket>(shared_from_this());
}

void PupilSocket::opened() {
  kept_ = std::make_shared<KeptSession>();
  kept_->class_code = class_code_;
  kept_->owner = this;
  kept_->drill = std::make_unique<WebSession>(*this, server_->config.make_deps(), server_->config.mute);
  Pupil who{++server_->last_session_id, class_code_, ""};
  kept_->drill->listen(server_->roster.get(), who);
  kept_->drill->keep_with(server_->config.keeper);
  kept_->link = std::make_shared<DrillLink>(server_, kept_);
  kept_->drill->start();
  server_->roster->link(who, kept_->link);
  idle_from_last_activity();
  if (server_->stopping)
    return end(EndReason::ServerStopping, close_code::kGoingAway, texts::kServerStopping);
  read();
}

bool PupilSocket::received(std::string_view text, Frame frame) {
  if (frame != Frame::Binary) {
    end(EndReason::Refused, close_code::kUnsupported, "text frames are not part of the protocol");
    return false;
  }
  Decoded d = decode_client(text);
  if (!d) {
    end(EndReason::Refused, protocol_close_code(d.error), describe(d.error));
    return false;
  }
  if (!flood().take(last_activity())) {
    end(EndReason::Refused, close_code::kPolicy, "too many events");
    return false;
  }
  // Over the rate, events are dropped; the messages a page sends once a
  // connection (which session, audio unlocked, the pupil's name) always
  // go through (the flood limit above still bounds them). A join code does
  // not: guesses at codes go no faster than keys.
  bool once = std::holds_alternative<SessionMessage>(d.message) ||
              std::holds_alternative<AudioReadyMessage>(d.message) ||
              std::holds_alternative<NameMessage>(d.message) ||
              std::holds_alternative<JoinMessage>(d.message);
  if (!rate().take(last_activity()) && !once) return true;
  if (const auto* m = std::get_if<SessionMessage>(&d.message)) {
    if (!session(*m)) return false;  // gone, or waiting for the connection that had it
  } else if (const auto* j = std::get_if<JoinMessage>(&d.message)) {
    join(*j);
  } else if (admits(d.message)) {
    // The teacher's tile shows how long ago the pupil last typed.
    if (std::holds_alternative<KeyMessage>(d.message) || std::holds_alternative<TextMessage>(d.message) ||
        std::holds_alternative<ClickMessage>(d.message))
      kept_->link->note_key(kept_->drill->unix_ms());
    kept_->drill->receive(d.message);
  }
  if (finished()) return false;  // dropped while it answered (a page that does not read)
  if (kept_->drill->ended()) {
    end(EndReason::ProgramEnded, close_code::kNormal, "program ended");
    return false;
  }
  return true;
}

void PupilSocket::join(const JoinMessage& m) {
  std::optional<ListedPupil> p = server_->lists->joining(class_code_, m.code);
  if (!p) return send(encode_pupil(PupilState::NoSuchCode));
  kept_->drill->join_listed(p->id, p->number, p->name);
  told_list_only_ = false;
  send(encode_pupil(PupilState::Listed, p->number, p->name));
}

bool PupilSocket::admits(const ClientMessage& m) {
  if (std::holds_alternative<ResizeMessage>(m) || std::holds_alternative<AudioReadyMessage>(m)) return true;
  if (kept_->drill->pupil().listed != 0 || !server_->lists->list_only(class_code_)) return true;
  // A name is the page's first word: it hears why each time it gives one.
  if (!told_list_only_ || std::holds_alternative<NameMessage>(m)) send(encode_pupil(PupilState::ListOnly));
  told_list_only_ = true;
  return false;
}

void PupilSocket::idle_from_last_activity() { idle_at(last_activity() + limits_.idle_timeout); }

void PupilSocket::on_idle() {
  if (SteadyClock::now() - last_activity() >= limits_.idle_timeout)
    return end(EndReason::IdleTimeout, close_code::kIdle, texts::kIdleTimeout);
  idle_from_last_activity();
}

void PupilSocket::tell_end(EndReason reason, const std::string& why) {
  if (reason != EndReason::ProgramEnded) queue(encode_end(reason, why));
}

bool PupilSocket::session(const SessionMessage& m) {
  Server::Impl& s = *server_;
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!m.resume) {
    bool fresh = !kept_->key;
    if (fresh) {
      ResumeKey k;
      do k = new_resume_key();
      while (s.kept.count(key_index(k)));
      kept_->key = k;
      s.kept.emplace(key_index(k), kept_);
      // Kept in the record too, under its hash.
      if (s.config.keeper) kept_->hash = hash_of(k);
    }
    ResumeKey k = *kept_->key;
    std::optional<KeyHash> hash = fresh ? kept_->hash : std::nullopt;
    lock.unlock();
    if (hash) kept_->drill->keyed(*hash);
    send(encode_session(k));
    return true;
  }
  // Another class's key names no session of this class.
  std::shared_ptr<KeptSession> found = s.find_kept(*m.resume, class_code_);
  if (!found) {
    lock.unlock();
    end(EndReason::Gone, close_code::kGone, "no session to resume");
    return false;
  }
  if (found == kept_) {
    lock.unlock();
    send(encode_session(*kept_->key));
    return true;
  }
  // The drill this connection started meanwhile is dropped for the one asked for.
  if (kept_->key) s.kept.erase(key_index(*kept_->key));
  // Held from here: once the lock is let go, the old connection may finish and be gone.
  std::shared_ptr<PupilSocket> holder =
      found->owner ? std::static_pointer_cast<PupilSocket>(found->owner->weak_from_this().lock()) : nullptr;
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

void PupilSocket::take_from(const std::shared_ptr<PupilSocket>& holder,
                            const std::shared_ptr<KeptSession>& found) {
  net::post(holder->executor(), [old = holder, me = self(), found] {
    old->hand_over(found);
    net::post(me->executor(), [me, found] { me->take_over(found); });
  });
}

void PupilSocket::adopt(const std::shared_ptr<KeptSession>& found) {
  kept_ = found;
  send(encode_session(*kept_->key));
  kept_->drill->attach(*this);
  kept_->link->set_connected(true);
  // What the teacher's side told the drill while the page was away.
  std::vector<std::function<void(WebSession&)>> pending;
  {
    std::lock_guard<std::mutex> lock(server_->mutex);
    pending.swap(kept_->pending);
  }
  for (const auto& told : pending) told(*kept_->drill);
}

void PupilSocket::hand_over(const std::shared_ptr<KeptSession>& found) {
  // Ended meanwhile: it closes as it was going to, and its drill is gone.
  if (kept_ != found || closing()) return;
  bool had = false;  // else this connection dropped it already, and it waits or is taken
  {
    std::lock_guard<std::mutex> lock(server_->mutex);
    had = found->owner == this;
    if (had) found->owner = nullptr;
  }
  if (had) found->drill->detach();
  kept_.reset();
  abort();
}

void PupilSocket::take_over(const std::shared_ptr<KeptSession>& found) {
  std::shared_ptr<PupilSocket> holder;
  {
    std::lock_guard<std::mutex> lock(server_->mutex);
    auto it = server_->kept.find(key_index(*found->key));
    if (it == server_->kept.end() || it->second != found) {
      // Ended or expired meanwhile: the key names no session now.
      if (!finished())
        net::post(executor(),
                  [me = self()] { me->end(EndReason::Gone, close_code::kGone, "no session to resume"); });
      return;
    }
    if (finished()) {
      // Gone meanwhile too: the drill waits for the next try, or is another's.
      if (!found->owner) server_->park(found, executor());
      return;
    }
    // Another page with the key took it up first: it lets it go in turn.
    if (found->owner && found->owner != this)
      holder = std::static_pointer_cast<PupilSocket>(found->owner->weak_from_this().lock());
    if (!holder) server_->take(found, this);
  }
  if (holder) return take_from(holder, found);
  adopt(found);
  read();
}

// The server ended this session: its key names nothing from now on,
// before its closing is done.
void PupilSocket::ending() {
  if (!kept_) return;
  std::lock_guard<std::mutex> lock(server_->mutex);
  server_->forget(kept_);
}

// kept_ stays until this connection is gone: its handler may still be in the drill.
void PupilSocket::left(Departure how) {
  if (!kept_) return;
  std::lock_guard<std::mutex> lock(server_->mutex);
  if (kept_->owner != this) return;
  kept_->owner = nullptr;
  kept_->drill->detach();
  // Dropped, not ended: the drill waits for its page to come back.
  if (how == Departure::Dropped && kept_->key && !kept_->drill->ended() && !server_->stopping) {
    server_->park(kept_, executor());
    kept_->link->set_connected(false);
  } else {
    server_->forget(kept_);
  }
}

void DrillLink::watch(const std::shared_ptr<ScreenTap>& tap) {
  if (auto s = server_.lock())
    s->on_drill(
        drill_, [tap](WebSession& w) { w.add_tap(tap, TapStart::WholeScreenNow); },
        [tap](KeptSession& k) { k.drill->add_tap(tap, TapStart::NextWholeScreen); });
}

void DrillLink::unwatch(const ScreenTap* tap) {
  if (auto k = drill_.lock()) k->drill->remove_tap(tap);
}

void DrillLink::tell(std::function<void(WebSession&)> what) {
  if (auto s = server_.lock())
    s->on_drill(drill_, what, [what](KeptSession& k) { k.pending.push_back(what); });
}

void DrillLink::say(const std::string& text) {
  tell([text](WebSession& w) { w.notice(text); });
}

void DrillLink::set_task(std::uint64_t version, const std::optional<ClassTask>& task) {
  tell([version, task](WebSession& w) { w.set_task(version, task); });
}

void DrillLink::set_hints(std::uint64_t version, bool on) {
  tell([version, on](WebSession& w) { w.set_hints(version, on); });
}

}  // namespace web
