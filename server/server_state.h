// What the listener, its HTTP connections and its WebSocket sessions share
// (Server::Impl), and a pupil's drill kept for resuming. Each connection and
// session runs on a strand of its own, on whichever thread runs the
// io_context; what they share is only this, under `mutex`.
#pragma once

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/allowed_hosts.h"
#include "server/rate_limit.h"
#include "server/refusal_log.h"
#include "server/resume_key.h"
#include "server/server.h"
#include "session/web_session.h"
#include "teacher/class_list.h"
#include "teacher/roster.h"

namespace web {

class RecordsWorker;

class SocketSession;
class PupilSocket;
class HttpConnection;
class DrillLink;

// A drill with its resume key, once its page asked for one: it outlives a
// dropped connection for the resume timeout, and a page that brings the key
// takes it up again. `owner` and the map that holds it are under the
// server's mutex; the drill itself is only ever used on its owner's strand.
struct KeptSession {
  std::unique_ptr<WebSession> drill;
  std::string class_code;        // a key is taken up only on its own class's socket
  std::optional<ResumeKey> key;  // set once registered under it
  // Its SHA-256, while the drill is kept in the record too; a drill a
  // server before this one kept has only this until its page brings the key.
  std::optional<KeyHash> hash;
  PupilSocket* owner = nullptr;  // the connection it talks to; none while it waits
  bool holds_own_place = false;  // of session_count, while it waits for its page
  std::optional<boost::asio::steady_timer> expiry;
  std::shared_ptr<DrillLink> link;  // how the teacher's view reaches it
  // What the teacher's side told the drill while it waited for its page.
  std::vector<std::function<void(WebSession&)>> pending;
};

struct Server::Impl : std::enable_shared_from_this<Server::Impl> {
  Impl(boost::asio::io_context& io, ServerConfig config);

  boost::asio::io_context& io;
  boost::asio::ip::tcp::acceptor acceptor;  // on a strand of its own, with the timer
  ServerConfig config;
  boost::asio::steady_timer timer;          // a pause after a failed accept; the deadline of a stop
  AllowedHosts hosts;                       // what a request's Host may name
  boost::asio::ip::tcp::endpoint bound;     // where it listens, once it does
  const TeacherKey key;                     // what opens the teacher's view
  std::shared_ptr<Roster> roster;           // every class's tiles; hears every session
  const std::shared_ptr<ClassLists> lists;  // every class's list of pupils
  RefusalLog refusals;
  boost::asio::steady_timer refusal_timer;  // says the counts once their window is over
  std::atomic<bool> refusal_timer_armed{false};
  std::atomic<std::size_t> session_count{0};     // reserved at the upgrade, freed when closed
  std::atomic<std::size_t> connection_count{0};  // HTTP connections not yet upgraded
  std::atomic<bool> stopping{false};
  std::atomic<std::uint64_t> last_session_id{0};  // the Pupil::session of the last drill begun
  std::mutex mutex;
  std::unordered_set<SocketSession*> sessions;
  // HTTP connections, the one whose request began longest ago first, and
  // how many come from each address.
  std::list<HttpConnection*> connections;
  std::map<boost::asio::ip::address, std::size_t> per_address;
  // The practice pages' uploads from each address (under `mutex`).
  std::map<boost::asio::ip::address, RateLimit> upload_rates;
  std::function<void()> on_stopped;
  // Where the teacher's downloads are built (under `mutex`); the server's
  // own, none once it is gone or when it keeps no record.
  RecordsWorker* records_worker = nullptr;
  // Drills that can be resumed, by their key's index (under `mutex`); those
  // waiting for their page hold a place of session_count each.
  std::unordered_map<std::uint64_t, std::shared_ptr<KeptSession>> kept;
  // Drills a server before this one kept, by their hash's index, until
  // their page brings the key (under `mutex`); each holds a place too.
  std::unordered_map<std::uint64_t, std::shared_ptr<KeptSession>> restored;
  std::size_t taken_up = 0;  // of them, at the start

  void accept();
  void on_accept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);
  // Logs a refusal (safe from any thread), and has its count said later.
  void refused(Refusal kind, const boost::asio::ip::address& from, std::string_view name = {},
               long long limit = 0);
  void arm_refusal_timer();
  // Says the counts still waiting, at the stop (on the acceptor's strand).
  void flush_refusals();
  void make_room_for(const boost::asio::ip::address& from);
  void closed(SocketSession* s);
  void closed(HttpConnection* c);
  void moved_to_back(HttpConnection* c);
  void check_stopped();
  void check_stopped_locked();
  // Runs `what` on the strand of every session and connection.
  void for_each(std::function<void(SocketSession&)> on_session,
                std::function<void(HttpConnection&)> on_connection);
  void abort_all();
  // A drill whose connection dropped waits for its page (on `on`, the
  // strand it was last used on) for the resume timeout, or `wait`; or is
  // forgotten.
  void park(const std::shared_ptr<KeptSession>& k, boost::asio::any_io_executor on,
            std::optional<std::chrono::milliseconds> wait = std::nullopt);
  // The drills the keeper holds from a server before this one wait for
  // their pages as dropped ones do.
  void take_up_stored();
  // The kept drill of `key`, of class `class_code`, registered under it if
  // it was one a server before this one kept; null when there is none.
  // Under `mutex`.
  std::shared_ptr<KeptSession> find_kept(const ResumeKey& key, const std::string& class_code);
  void forget(const std::shared_ptr<KeptSession>& k);
  // A connection has the drill now; the place it held while it waited is freed.
  void take(const std::shared_ptr<KeptSession>& k, PupilSocket* owner);
  void drop_waiting();
  // Runs `live` on the strand of the connection that has the drill, or,
  // while none has it, `waiting` under `mutex`; nothing once it is gone.
  void on_drill(const std::weak_ptr<KeptSession>& drill, std::function<void(WebSession&)> live,
                std::function<void(KeptSession&)> waiting);
};

}  // namespace web
