// The classroom server: HTTP for the embedded page and a WebSocket per
// browser tab, each a drill session of its own, all on one io_context that
// any number of threads may run: each connection and session keeps to a
// strand of its own, so its events stay in order and its handlers never
// run beside each other.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/clock_random.h"
#include "server/limits.h"
#include "server/practice_response.h"
#include "session/drill_keeper.h"
#include "session/pupil_events.h"
#include "session/web_session.h"
#include "teacher/class_list.h"
#include "teacher/history_download.h"
#include "teacher/records_download.h"
#include "teacher/teacher_key.h"

namespace web {

class RecordsWorker;

struct ServerConfig {
  Limits limits;
  bool mute = false;
  // Where each new connection and its session run: a strand of the
  // server's io_context unless this gives another executor.
  std::function<boost::asio::any_io_executor()> connection_executor;
  // Names besides the server's own that a request's Host may give (--allow-host).
  std::vector<std::string> allow_hosts;
  // A session's generator and clock; system_deps() unless tests script them.
  std::function<SessionDeps()> make_deps = system_deps;
  // Who hears of every session's pupil and drill; must outlive the server.
  PupilEvents* events = nullptr;
  // Where the drills that can be resumed are kept beyond the process (the
  // record); must outlive the server. The server takes up the drills it
  // kept before as it is made.
  DrillKeeper* keeper = nullptr;
  // What opens the teacher's view; a new one at each start unless given.
  std::optional<TeacherKey> teacher_key;
  // The teacher's view's clock (safe from any thread); the system's unless given.
  std::shared_ptr<rt::Clock> clock;
  // The classes' lists of pupils and their join codes; kept while the
  // server runs unless given (with --records, kept in the record).
  std::shared_ptr<ClassLists> class_lists;
  // The record a teacher's page offers as CSV (--records); none when empty.
  RecordsWriter write_records;
  // The class's history for the teacher's page's charts (--records); none when empty.
  HistoryWriter write_history;
  // Where the practice pages' answers of the class lists' pupils are kept
  // (--records); none when empty: the pages keep them.
  PracticeKeeper keep_practice;
  // Where the lines of refusals go (one per kind and address each window,
  // then their counts): standard error, as a warning, unless given.
  std::function<void(const std::string&)> log;
  std::chrono::seconds refusal_window{60};
};

class Server {
 public:
  // Binds and listens at `at` (port 0: any free port); throws
  // boost::system::system_error when it cannot.
  Server(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& at, ServerConfig config);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  boost::asio::ip::tcp::endpoint endpoint() const;
  // Accepts connections until stop().
  void start();
  // Stops accepting, tells every open session that the server stops and
  // closes it; `done` runs once all are closed (at the latest after the
  // handshake timeout). Safe from any thread.
  void stop(std::function<void()> done);
  // Drops every connection at once, without telling the pages; after stop(),
  // its `done` runs next. Safe from any thread.
  void stop_now();

  // Open sessions and connections; safe from any thread.
  std::size_t sessions() const;
  std::size_t connections() const;
  // The teacher's key, for the address printed on start.
  const TeacherKey& teacher_key() const;
  // The drills a server before this one kept that it took up.
  std::size_t taken_up() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
  std::unique_ptr<RecordsWorker> records_worker_;
};

}  // namespace web
