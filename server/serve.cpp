#include "server/serve.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "record/record_csv.h"
#include "record/record_history.h"
#include "record/record_store.h"
#include "runtime/clock_random.h"
#include "runtime/journal.h"
#include "runtime/messages.h"
#include "server/machine_addresses.h"
#include "server/qr_text.h"
#include "server/resume_key.h"
#include "server/server.h"
#include "teacher/history_json.h"

namespace web {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using texts::Say;

namespace {

// What the server says as it starts and stops, and why it cannot.
void info(const std::string& text) { rt::write_line(stdout, rt::Priority::kInfo, text); }
void error(const std::string& text) { rt::write_line(stderr, rt::Priority::kError, text); }

std::string url(const std::string& host, unsigned short port, bool v6) { return page_url(host, port, v6); }

}  // namespace

int serve(const ServeOptions& options, bool mute) {
  std::signal(SIGPIPE, SIG_IGN);
  // A socket per session and per page load: as many descriptors as allowed.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    if (files.rlim_cur < files.rlim_max) {
      files.rlim_cur = files.rlim_max;
      setrlimit(RLIMIT_NOFILE, &files);
      getrlimit(RLIMIT_NOFILE, &files);
    }
    // Every session, and the page loads beside them, and a few of its own.
    rlim_t needed = static_cast<rlim_t>(options.limits.max_sessions) + 64;
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < needed)
      rt::write_line(
          stderr, rt::Priority::kWarning,
          rt::say(Say::kFewFiles, {std::to_string(files.rlim_cur),
                                   std::to_string(options.limits.max_sessions), std::to_string(needed)}));
  }
  // The record first, before anything listens: a file that is refused
  // ends the start. Declared before the io_contexts, so that the sessions
  // they hold have told it of their end before it closes.
  std::unique_ptr<RecordStore> records;
  if (!options.records.empty()) {
    try {
      RecordStore::Settings settings;
      settings.keep_days = options.keep_days;
      records = std::make_unique<RecordStore>(options.records, settings);
    } catch (const RecordError& e) {
      error(std::string("solnika: ") + e.what());
      return 1;
    }
  }
  int threads = options.threads;
  if (threads == 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
  // The listener on this thread; with more threads, the sessions on
  // io_contexts of one thread each, handed out in turn: a session's events
  // stay on its thread and no key wakes another.
  net::io_context io(1);
  std::vector<std::unique_ptr<net::io_context>> workers;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> keep_running;
  ServerConfig config;
  if (threads > 1) {
    for (int i = 0; i < threads; ++i) {
      workers.push_back(std::make_unique<net::io_context>(1));
      keep_running.push_back(net::make_work_guard(*workers.back()));
    }
    config.connection_executor = [&workers, next = std::size_t{0}]() mutable {
      return net::any_io_executor(workers[next++ % workers.size()]->get_executor());
    };
  } else {
    // This thread alone runs the sessions: their work is already one after
    // the other, and a strand each would only cost every handler a lock.
    config.connection_executor = [&io] { return net::any_io_executor(io.get_executor()); };
  }
  config.limits = options.limits;
  config.mute = mute;
  config.allow_hosts = options.allow_hosts;
  config.events = records.get();
  config.class_lists = std::make_shared<ClassLists>(records.get());
  // The drills are kept in the record under their keys' hashes: without
  // the library that makes them, the answers are kept but not the drills.
  if (records && hash_of(ResumeKey{}))
    config.keeper = records.get();
  else if (records)
    rt::write_line(stderr, rt::Priority::kWarning, rt::say(Say::kCannotHashKeys, {hash_library()}));
  if (records)
    config.keep_practice = [&records](const ListedPupil& who, const std::vector<PracticeAnswer>& answers) {
      return records->keep_practice(who, answers);
    };
  if (records)
    config.write_records = [&records](std::ostream& out, bool today, const std::string& class_code) {
      rt::SystemClock clock;
      write_csv(out, *records, today ? CsvScope::kToday : CsvScope::kAll, class_code, clock);
    };
  if (records)
    config.write_history = [&records](const std::string& class_code, int days) -> std::optional<std::string> {
      rt::SystemClock clock;
      history::Span span = history::last_days(clock.unix_ms(), days);
      try {
        RecordReader reader(records->path());
        return history_json(read_history(reader, class_code, span), class_code, span).dump();
      } catch (const RecordError& e) {
        rt::write_line(stderr, rt::Priority::kWarning, std::string("solnika: ") + e.what());
        return std::nullopt;
      }
    };
  if (!options.teacher_key_file.empty()) {
    try {
      config.teacher_key = key_from_file(options.teacher_key_file);
    } catch (const std::exception& e) {
      error(std::string("solnika: ") + e.what());
      return 1;
    }
  }
  tcp::endpoint at(net::ip::make_address(options.host), static_cast<unsigned short>(options.port));
  std::unique_ptr<Server> server;
  try {
    server = std::make_unique<Server>(io, at, config);
  } catch (const boost::system::system_error& e) {
    std::string where = url(options.host, at.port(), at.address().is_v6());
    where = where.substr(7, where.size() - 8);  // without http:// and the slash
    error(rt::say(Say::kCannotListen, {where, e.code().message()}));
    return 1;
  }
  // Caught from here on, before the line that says they stop it: one sent
  // as soon as that line is read waits for the handler below instead of
  // ending the process outright.
  net::signal_set signals(net::make_strand(io), SIGINT, SIGTERM);
  tcp::endpoint bound = server->endpoint();
  unsigned short port = bound.port();
  bool v6 = bound.address().is_v6();
  // 0.0.0.0 or :: is where the server listens, not an address a browser can
  // open: this machine opens its loopback, the pupils one of its networks'.
  const bool everywhere = bound.address().is_unspecified();
  const std::string here = everywhere ? (v6 ? "::1" : "127.0.0.1") : options.host;
  info(rt::say(Say::kServing, {url(here, port, v6)}));
  if (everywhere) {
    std::vector<net::ip::address> pupils =
        interface_addresses(v6 ? AddressFamilies::V4AndV6 : AddressFamilies::V4, Loopback::LeftOut);
    // Without an address of its own it refuses every page opened by one:
    // said where the administrator looks, with the remedy.
    if (pupils.empty()) rt::write_line(stderr, rt::Priority::kWarning, rt::say(Say::kNoAddressOfItsOwn));
    if (pupils.empty())
      info(rt::say(Say::kEveryNetworkNoneUp));
    else
      info(rt::say(Say::kEveryNetworkPupilsOpen));
    for (const net::ip::address& a : pupils) info("  " + url(a.to_string(), port, a.is_v6()));
    // Pupils join by pointing a tablet's camera at it.
    if (!pupils.empty()) {
      std::string first = url(pupils.front().to_string(), port, pupils.front().is_v6());
      std::vector<std::string> code = qr_lines(first);
      if (!code.empty()) info(rt::say(Say::kAsQrCode, {first}));
      for (const std::string& line : code) info(line);
    }
  }
  // Named as messages name it: a connection string's password never shown.
  if (records) info(rt::say(Say::kKeepingAnswers, {records->name()}));
  if (server->taken_up() > 0) info(rt::say(Say::kDrillsTakenUp, {std::to_string(server->taken_up())}));
  // The key opens every class's view: on a terminal it is shown; a service
  // writing to its journal names where to find it instead.
  std::string teacher = url(here, port, v6) + "teacher";
  if (isatty(STDOUT_FILENO))
    info(rt::say(Say::kTeacherAddress, {teacher + "#" + server->teacher_key().hex()}));
  else if (!options.teacher_key_file.empty())
    info(rt::say(Say::kTeacherKeyInFile, {teacher, options.teacher_key_file}));
  else
    info(rt::say(Say::kTeacherKeyOnTerminalOnly, {teacher}));
  info(rt::say(Say::kHowToStop));
  std::fflush(stdout);

  // A second signal while the pages are being told: stop at once.
  auto again = [&](const boost::system::error_code& ec, int) {
    if (ec) return;
    info(rt::say(Say::kStoppingAtOnce));
    std::fflush(stdout);
    server->stop_now();
    io.stop();
  };
  signals.async_wait([&](const boost::system::error_code& ec, int) {
    if (ec) return;
    info(rt::say(Say::kStopping, {std::to_string(server->sessions())}));
    std::fflush(stdout);
    signals.async_wait(again);
    server->stop([&] {
      net::post(signals.get_executor(), [&] {
        signals.cancel();
        io.stop();
      });
    });
  });
  server->start();
  std::vector<std::thread> running;
  for (auto& w : workers) running.emplace_back([&w] { w->run(); });
  io.run();
  keep_running.clear();
  for (auto& w : workers) w->stop();
  for (std::thread& t : running) t.join();
  // What is still queued runs now (an accept the stop cancelled, holding a
  // socket of a worker's), so that none outlives the context it belongs to.
  for (int round = 0; round < 8; ++round) {
    std::size_t ran = 0;
    io.restart();
    ran += io.poll();
    for (auto& w : workers) {
      w->restart();
      ran += w->poll();
    }
    if (ran == 0) break;
  }
  info(rt::say(Say::kStopped));
  return 0;
}

}  // namespace web
