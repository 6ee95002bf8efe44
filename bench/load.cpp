// Load on loopback: starts `solnika --serve` on a free port, opens N
// sessions (1000), has each type K keys a second (5) for S seconds (60),
// then leaves them idle, and reports
//   - the time from a key sent to its changed cells received (p50, p99),
//   - the server's memory per open session,
//   - the server's CPU per key, beside the CPU per key of the same keys in a
//     headless run time in this process (the reference; their ratio),
//   - the server's CPU and wake-ups (context switches) while all sessions idle,
//   - whether any session ever got a message its own keys did not cause,
//   - with --teachers T, T teachers' pages watching the class all along
//     (the first also a pupil's live screen): the most tile updates one
//     tile got in one second, and what their messages cost,
//   - with --expand-every N, the sessions in the (x＋a)(x＋b) drill instead of
//     the menu: their first key Alt+A opens it, then every Nth key is 展開
//     (Alt+C) on the empty answer, the others Tab; each 展開 is judged (the
//     low tone, no message box, so the Tabs go on as before),
//   - with --records, the server keeping every 展開 in a fresh SQLite file
//     of a scratch folder: the rows kept beside the 展開 answered.
// With --mistakes, none of that: the sessions are pupils answering the
// (x＋a)(x＋b) drill rightly or with the mistakes pupils make, key by key,
// and the record says which share of the wrong answers the server named by
// a pattern (bench/mistaken_pupils.h).
// Bounded in count and time, loopback only; it stops by itself. The
// sessions come from many loopback addresses (127.0.x.y), as pupils come
// from many machines. --threads goes to the server.
//   solnika_load SOLNIKA [--sessions N] [--rate K] [--seconds S] [--idle S] [--threads T] [--teachers T]
//                [--expand-every N] [--records]
//   solnika_load SOLNIKA --mistakes [--sessions N] [--rate K] [--seconds S]
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backends/headless.h"
#include "bench/mistaken_pupils.h"
#include "forms/registry.h"
#include "record/record_sql.h"
#include "session/protocol.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using error_code = boost::system::error_code;

namespace {

struct Settings {
  std::string binary;
  int sessions = 1000;
  int rate = 5;
  int seconds = 60;
  int idle = 10;
  int threads = 1;
  int teachers = 0;
  int expand_every = 0;  // 0: Tabs on the menu
  bool records = false;
  bool mistakes = false;
};

// What a session types, key by key: on the menu only Tabs; in the drill
// first Alt+A (on the menu it opens the (x＋a)(x＋b) drill), then every Nth
// key 展開.
enum class Press { Tab, Open, Expand };
Press press_at(int expand_every, int i) {
  if (expand_every <= 0) return Press::Tab;
  if (i == 0) return Press::Open;
  return i % expand_every == 0 ? Press::Expand : Press::Tab;
}
web::KeyMessage message_of(Press p) {
  if (p == Press::Open) return web::KeyMessage{web::KeyCode::Alt, 'a'};
  if (p == Press::Expand) return web::KeyMessage{web::KeyCode::Alt, 'c'};
  return web::KeyMessage{web::KeyCode::Tab};
}
// The same key as the server's session dispatches it.
void dispatch(rt::Runtime& rt, Press p) {
  for (const rt::InputEvent& e : web::to_events(web::ClientMessage{message_of(p)})) rt.dispatch(e);
}

struct ProcStats {
  double cpu_seconds = 0;  // user + system
  long rss_kb = 0;
  long switches = 0;  // voluntary + involuntary: the times it woke or was woken
};

ProcStats stats_of(pid_t pid) {
  ProcStats s;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream f(line.substr(line.rfind(')') + 2));
  std::vector<std::string> fields{std::istream_iterator<std::string>(f), {}};
  long ticks = sysconf(_SC_CLK_TCK);
  if (fields.size() > 13) s.cpu_seconds = (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) s.rss_kb = std::stol(line.substr(6));
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
      s.switches += std::stol(line.substr(line.find(':') + 1));
  }
  return s;
}

// Sums the stats of every thread of the process (its threads' switches are
// counted apart from the process's own line).
ProcStats all_threads(pid_t pid) {
  ProcStats s = stats_of(pid);
  s.switches = 0;
  std::string dir = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream status(entry.path() / "status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        s.switches += std::stol(line.substr(line.find(':') + 1));
  }
  return s;
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(net::io_context& io, int port, std::vector<double>& latencies, int expand_every)
      : ws_(io), timer_(io), port_(port), latencies_(latencies), expand_every_(expand_every) {}

  // From loopback address `from` (any 127.x.y.z reaches the server).
  void open(const std::string& from, std::function<void(bool)> done) {
    opened_ = std::move(done);
    tcp::socket& socket = beast::get_lowest_layer(ws_).socket();
    error_code bind_ec;
    socket.open(tcp::v4(), bind_ec);
    socket.bind(tcp::endpoint(net::ip::make_address(from), 0), bind_ec);
    beast::get_lowest_layer(ws_).async_connect(
        tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)),
        [self = shared_from_this()](error_code ec) {
          if (ec) return self->opened_(false);
          beast::get_lowest_layer(self->ws_).socket().set_option(tcp::no_delay(true));
          std::string host = "127.0.0.1:" + std::to_string(self->port_);
          self->ws_.set_option(websocket::stream_base::decorator([host](websocket::request_type& req) {
            req.set(beast::http::field::origin, "http://" + host);
            req.set(beast::http::field::sec_websocket_protocol, web::kSubprotocol);
          }));
          self->ws_.binary(true);
          self->ws_.async_handshake(host, "/ws", [self](error_code e) {
            if (e) return self->opened_(false);
            self->read();
          });
        });
  }

  // Types `count` keys (press_at), one every `period`, starting after `phase`.
  void type(int count, Clock::duration period, Clock::duration phase) {
    left_ = count;
    period_ = period;
    timer_.expires_after(phase);
    timer_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec) self->key();
    });
  }

  int keys_sent() const { return sent_; }
  int answers() const { return answers_; }
  int expansions_answered() const { return expansions_answered_; }
  int unexpected() const { return unexpected_; }
  bool failed() const { return failed_; }
  const web::WireGrid& grid() const { return grid_; }
  void close() {
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](error_code ec, std::size_t) { self->on_read(ec); });
  }
  void on_read(error_code ec) {
    if (ec) {
      failed_ = true;
      return;
    }
    std::string bytes = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    web::ServerMessage m = web::decode_server(bytes);
    grid_.apply(m);
    if (std::holds_alternative<web::ScreenMessage>(m) && opened_) {
      auto done = std::move(opened_);
      opened_ = nullptr;
      done(true);
    } else if (std::holds_alternative<web::RunsMessage>(m)) {
      // Each Tab (and Alt+A) changes the cells once: a run with no key
      // waiting came from elsewhere. A 展開 may change them too, before its
      // verdict is said.
      if (waiting_.empty())
        ++unexpected_;
      else if (waiting_.front().press != Press::Expand)
        answered();
    } else if (std::holds_alternative<web::AnnounceMessage>(m)) {
      // Each 展開 has its verdict said, even when it came out the same.
      if (waiting_.empty() || waiting_.front().press != Press::Expand) {
        ++unexpected_;
      } else {
        answered();
        ++expansions_answered_;
      }
    }
    read();
  }
  void answered() {
    latencies_.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - waiting_.front().sent).count());
    waiting_.erase(waiting_.begin());
    ++answers_;
  }
  void key() {
    if (left_-- <= 0 || failed_) return;
    next_ += period_;
    if (next_ == Clock::time_point{} + period_) next_ = Clock::now();
    Press press = press_at(expand_every_, sent_);
    waiting_.push_back({Clock::now(), press});
    ++sent_;
    const std::string& bytes = press == Press::Tab ? kTab : press == Press::Open ? kOpen : kExpand;
    ws_.async_write(net::buffer(bytes), [self = shared_from_this()](error_code ec, std::size_t) {
      if (ec) self->failed_ = true;
    });
    timer_.expires_at(next_ + period_);
    timer_.async_wait([self = shared_from_this()](error_code e) {
      if (!e) self->key();
    });
  }

  inline static const std::string kTab = web::encode_client(message_of(Press::Tab));
  inline static const std::string kOpen = web::encode_client(message_of(Press::Open));
  inline static const std::string kExpand = web::encode_client(message_of(Press::Expand));
  struct Sent {
    Clock::time_point sent;
    Press press;
  };
  websocket::stream<beast::tcp_stream> ws_;
  net::steady_timer timer_;
  int port_;
  std::vector<double>& latencies_;
  int expand_every_;
  beast::flat_buffer buffer_;
  std::function<void(bool)> opened_;
  web::WireGrid grid_;
  std::vector<Sent> waiting_;
  int left_ = 0, sent_ = 0, answers_ = 0, expansions_answered_ = 0, unexpected_ = 0;
  bool failed_ = false;
  Clock::duration period_{};
  Clock::time_point next_{};
};

// A teacher's page: the teacher's socket of the default class, reading
// every message; counts each tile's updates per second.
class Teacher : public std::enable_shared_from_this<Teacher> {
 public:
  Teacher(net::io_context& io, int port, std::string key) : ws_(io), port_(port), key_(std::move(key)) {}

  void open(bool watch_one, std::function<void(bool)> done) {
    opened_ = std::move(done);
    watch_one_ = watch_one;
    beast::get_lowest_layer(ws_).async_connect(
        tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)),
        [self = shared_from_this()](error_code ec) {
          if (ec) return self->opened_(false);
          std::string host = "127.0.0.1:" + std::to_string(self->port_);
          self->ws_.set_option(websocket::stream_base::decorator([host](websocket::request_type& req) {
            req.set(beast::http::field::origin, "http://" + host);
            req.set(beast::http::field::sec_websocket_protocol, "solnika-teacher.1");
          }));
          self->ws_.async_handshake(host, "/teacher/ws", [self](error_code e) {
            if (e) return self->opened_(false);
            self->ws_.text(true);
            self->hello_ = nlohmann::json{{"type", "hello"}, {"key", self->key_}}.dump();
            self->ws_.async_write(net::buffer(self->hello_), [self](error_code w, std::size_t) {
              if (w) return self->opened_(false);
              self->read();
            });
          });
        });
  }

  int most_per_second() const {
    int most = 0;
    for (const auto& [what, n] : per_second_) most = std::max(most, n);
    return most;
  }
  long tiles() const { return tiles_; }
  long frames() const { return frames_; }
  bool failed() const { return failed_; }
  void close() {
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](error_code ec, std::size_t) { self->on_read(ec); });
  }
  void on_read(error_code ec) {
    if (ec) {
      failed_ = true;
      return;
    }
    std::string bytes = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    if (!ws_.got_text()) {
      ++frames_;
      return read();
    }
    nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
    std::string type = j.value("type", "");
    if (type == "roster" && opened_) {
      if (watch_one_ && !j["tiles"].empty()) {
        watch_ = nlohmann::json{{"type", "watch"}, {"session", j["tiles"][0]["session"]}}.dump();
        ws_.async_write(net::buffer(watch_), [](error_code, std::size_t) {});
      }
      auto done = std::move(opened_);
      opened_ = nullptr;
      done(true);
    } else if (type == "tile") {
      ++tiles_;
      auto second = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
      ++per_second_[{j["tile"]["session"].get<std::uint64_t>(), second}];
    }
    read();
  }

  websocket::stream<beast::tcp_stream> ws_;
  int port_;
  std::string key_, hello_, watch_;
  beast::flat_buffer buffer_;
  std::function<void(bool)> opened_;
  bool watch_one_ = false, failed_ = false;
  long tiles_ = 0, frames_ = 0;
  std::map<std::pair<std::uint64_t, long long>, int> per_second_;
};

// The drill's problem row, as a key.
constexpr int kProblemRow = 2;
std::string problem_key(const std::vector<web::WireCell>& cells) {
  std::string key;
  for (int c = 0; c < rt::kCols; ++c) {
    const web::WireCell& w = cells[kProblemRow * rt::kCols + c];
    key += std::to_string(static_cast<std::uint32_t>(w.ch)) + ',' + std::to_string(w.fg) + ',' +
           std::to_string(w.bg) + ',' + std::to_string(w.attr) + ';';
  }
  return key;
}

int free_port() {
  net::io_context io;
  tcp::acceptor a(io, {net::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// The reference: the same keys dispatched and drawn in a headless run time
// here, session after session of them.
double headless_cpu_per_key(int keys, int per_session, int expand_every) {
  auto secs = [] {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  double spent = 0;
  for (int done = 0; done < keys;) {
    // A session's run time made outside the time taken, as the server's are.
    rt::HeadlessRig rig;
    forms::register_forms(rig.rt);
    rig.rt.show("Kaisi");
    double start = secs();
    // Each dispatch draws the screen and presents it to the rig's display.
    for (int i = 0; i < per_session && done < keys; ++i, ++done) dispatch(rig.rt, press_at(expand_every, i));
    spent += secs() - start;
  }
  return spent / keys;
}

// The screen a session's keys leave, for each problem the drill can open
// with (its problem row as the key): the drill draws its first problem at
// random, so each possible pair of draws is tried. On the menu, one screen.
std::map<std::string, std::vector<web::WireCell>> screens_after(int keys, int expand_every) {
  std::map<std::string, std::vector<web::WireCell>> screens;
  auto run = [&](std::vector<double> draws) {
    rt::HeadlessRig rig;
    rig.random.script(std::move(draws));
    forms::register_forms(rig.rt);
    rig.rt.show("Kaisi");
    for (int k = 0; k < keys; ++k) dispatch(rig.rt, press_at(expand_every, k));
    std::vector<web::WireCell> cells;
    for (int r = 0; r < rt::kRows; ++r)
      for (int c = 0; c < rt::kCols; ++c) cells.push_back(web::wire_cell(rig.rt.screen().at(r, c)));
    screens[expand_every > 0 ? problem_key(cells) : ""] = std::move(cells);
  };
  if (expand_every <= 0) {
    run({});
    return screens;
  }
  // Each constant is round(18 d - 8) of a draw d in [0, 1).
  auto draw = [](int r) { return std::min((r + 8 + 0.25) / 18, 0.999); };
  for (int r1 = -8; r1 <= 10; ++r1)
    for (int r2 = -8; r2 <= 10; ++r2) run({draw(r1), draw(r2)});
  return screens;
}

// The rows of the expansions table, read apart as --report reads it.
long rows_kept(const std::string& file) {
  sqlite3* db = nullptr;
  long n = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    web::sql::Statement count(db, "SELECT count(*) FROM expansions");
    if (count.ok() && count.step() == SQLITE_ROW) n = count.integer(0);
  }
  sqlite3_close(db);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (argc < 2) {
    std::fprintf(
        stderr,
        "usage: solnika_load SOLNIKA [--sessions N] [--rate K] [--seconds S] [--idle S] [--threads T]\n"
        "                   [--teachers T] [--expand-every N] [--records]\n"
        "       solnika_load SOLNIKA --mistakes [--sessions N] [--rate K] [--seconds S]\n");
    return 2;
  }
  s.binary = argv[1];
  for (int i = 2; i < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--records" || a == "--mistakes") {
      (a == "--records" ? s.records : s.mistakes) = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) break;
    int v = std::atoi(argv[i + 1]);
    if (a == "--sessions")
      s.sessions = std::clamp(v, 1, 10000);
    else if (a == "--rate")
      s.rate = std::clamp(v, 1, 50);
    else if (a == "--seconds")
      s.seconds = std::clamp(v, 1, 600);
    else if (a == "--idle")
      s.idle = std::clamp(v, 1, 600);
    else if (a == "--threads")
      s.threads = std::clamp(v, 1, 64);
    else if (a == "--teachers")
      s.teachers = std::clamp(v, 0, 10);
    else if (a == "--expand-every")
      s.expand_every = std::clamp(v, 0, 1000);
  }
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  if (s.mistakes) return load::run_mistaken_pupils({s.binary, s.sessions, s.rate, s.seconds});

  int port = free_port();
  std::string address = "127.0.0.1:" + std::to_string(port);
  std::string max_sessions = std::to_string(s.sessions + 10), max_events = std::to_string(s.rate * 4);
  std::string threads = std::to_string(s.threads);
  // The teachers' key, in a key file the server reads.
  std::string key_file =
      (std::filesystem::temp_directory_path() / ("solnika-load-" + std::to_string(getpid()))).string();
  std::string key = "0123456789abcdef0123456789abcdef";
  {
    int fd = open(key_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, key.data(), key.size()) != static_cast<ssize_t>(key.size())) return 2;
    close(fd);
  }
  // The record, in a folder of its own that goes again after the run.
  std::string records_dir, records_file;
  if (s.records) {
    std::string pattern = (std::filesystem::temp_directory_path() / "solnika-load-records-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 2;
    records_dir = pattern;
    records_file = records_dir + "/record.db";
  }
  pid_t server = fork();
  if (server == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    std::vector<const char*> args = {
        s.binary.c_str(),     "--serve",       address.c_str(),    "--mute",    "--max-sessions",
        max_sessions.c_str(), "--max-events",  max_events.c_str(), "--threads", threads.c_str(),
        "--teacher-key-file", key_file.c_str()};
    if (s.records) {
      args.push_back("--records");
      args.push_back(records_file.c_str());
    }
    args.push_back(nullptr);
    execv(s.binary.c_str(), const_cast<char* const*>(args.data()));
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ProcStats empty = all_threads(server);

  net::io_context io(1);
  std::vector<double> latencies;
  latencies.reserve(static_cast<std::size_t>(s.sessions) * s.rate * s.seconds);
  std::vector<std::shared_ptr<Session>> sessions;
  int opened = 0, refused = 0;
  for (int i = 0; i < s.sessions; ++i) {
    auto session = std::make_shared<Session>(io, port, latencies, s.expand_every);
    sessions.push_back(session);
    std::string from = "127.0." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250);
    session->open(from, [&](bool ok) { ok ? ++opened : ++refused; });
  }
  auto open_deadline = Clock::now() + std::chrono::seconds(60);
  while (opened + refused < s.sessions && Clock::now() < open_deadline)
    io.run_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ProcStats idle_open = all_threads(server);
  std::vector<std::shared_ptr<Teacher>> teachers;
  int teachers_open = 0, teachers_refused = 0;
  for (int i = 0; i < s.teachers; ++i) {
    teachers.push_back(std::make_shared<Teacher>(io, port, key));
    teachers.back()->open(i == 0, [&](bool ok) { ok ? ++teachers_open : ++teachers_refused; });
  }
  while (teachers_open + teachers_refused < s.teachers && Clock::now() < open_deadline)
    io.run_for(std::chrono::milliseconds(50));
  io.run_for(std::chrono::milliseconds(300));
  ProcStats watched_open = all_threads(server);

  // Typing: each session its keys, at its own phase in the period.
  std::mt19937 random(7);
  auto period = std::chrono::microseconds(1000000 / s.rate);
  for (auto& session : sessions)
    session->type(s.rate * s.seconds, period, std::chrono::microseconds(random() % period.count()));
  ProcStats typing_start = all_threads(server);
  io.run_for(std::chrono::seconds(s.seconds) + period + std::chrono::seconds(2));
  ProcStats typing_end = all_threads(server);

  // Idle: every session open, nobody typing.
  io.run_for(std::chrono::milliseconds(500));
  ProcStats idle_start = all_threads(server);
  io.run_for(std::chrono::seconds(s.idle));
  ProcStats idle_end = all_threads(server);

  long keys = 0, answers = 0, expansions = 0, expansions_sent = 0, unexpected = 0, failed = 0,
       wrong_screen = 0;
  // A session's screen after its own keys alone: the menu's focus moved that
  // far; or in the drill, its problem and where its focus got to.
  for (auto& session : sessions) {
    keys += session->keys_sent();
    for (int k = 0; k < session->keys_sent(); ++k)
      expansions_sent += press_at(s.expand_every, k) == Press::Expand;
    answers += session->answers();
    expansions += session->expansions_answered();
    unexpected += session->unexpected();
    failed += session->failed();
  }
  std::map<std::string, std::vector<web::WireCell>> wanted =
      screens_after(s.rate * s.seconds, s.expand_every);
  for (auto& session : sessions) {
    if (session->keys_sent() != s.rate * s.seconds) continue;
    auto want = wanted.find(s.expand_every > 0 ? problem_key(session->grid().cells) : "");
    if (want == wanted.end() || want->second != session->grid().cells) ++wrong_screen;
  }
  for (auto& session : sessions) session->close();
  int most_per_tile = 0;
  long tiles = 0, frames = 0, teachers_failed = 0;
  for (auto& t : teachers) {
    most_per_tile = std::max(most_per_tile, t->most_per_second());
    tiles += t->tiles();
    frames += t->frames();
    teachers_failed += t->failed();
    t->close();
  }
  io.run_for(std::chrono::milliseconds(200));
  kill(server, SIGTERM);
  int status;
  waitpid(server, &status, 0);
  std::filesystem::remove(key_file);
  long kept = 0;
  if (s.records) {
    kept = rows_kept(records_file);
    std::filesystem::remove_all(records_dir);
  }

  double server_cpu_per_key = (typing_end.cpu_seconds - typing_start.cpu_seconds) / std::max(1L, answers);
  double reference = headless_cpu_per_key(20000, s.rate * s.seconds, s.expand_every);
  std::printf("sessions opened %d of %d (refused %d), %d keys/s each for %d s, server threads %d\n", opened,
              s.sessions, refused, s.rate, s.seconds, s.threads);
  std::printf(
      "keys sent %ld, answered %ld, messages no own key caused %ld, sessions failed %ld, "
      "sessions whose screen is not their own keys' %ld\n",
      keys, answers, unexpected, failed, wrong_screen);
  if (s.expand_every)
    std::printf("in the drill, every %dth key 展開: 展開 sent %ld, verdicts received %ld\n", s.expand_every,
                expansions_sent, expansions);
  if (s.records) std::printf("record kept: %ld rows of 展開 for %ld 展開 answered\n", kept, expansions);
  std::printf("key to changed cells%s: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
              s.expand_every ? " (展開: to its verdict said)" : "", percentile(latencies, 0.5),
              percentile(latencies, 0.99), percentile(latencies, 1.0));
  std::printf("server memory: %ld kB with no session, %ld kB with %d open: %.1f kB per session\n",
              empty.rss_kb, idle_open.rss_kb, opened,
              static_cast<double>(idle_open.rss_kb - empty.rss_kb) / std::max(1, opened));
  std::printf("server CPU per key: %.1f us; headless run time per key (reference): %.1f us; ratio %.2f\n",
              server_cpu_per_key * 1e6, reference * 1e6, server_cpu_per_key / reference);
  std::printf("idle %d s with %d sessions open: server CPU %.3f s, wake-ups %ld\n", s.idle, opened,
              idle_end.cpu_seconds - idle_start.cpu_seconds, idle_end.switches - idle_start.switches);
  if (s.teachers) {
    std::printf(
        "teachers %d of %d watching (failed %ld): %ld tile updates, %ld screen messages; "
        "most updates of one tile in one second %d\n",
        teachers_open, s.teachers, teachers_failed, tiles, frames, most_per_tile);
    std::printf("server memory with the teachers: %ld kB, %.1f kB per session more\n", watched_open.rss_kb,
                static_cast<double>(watched_open.rss_kb - idle_open.rss_kb) / std::max(1, opened));
  }
  return failed == 0 && unexpected == 0 && wrong_screen == 0 && opened == s.sessions &&
                 (!s.records || kept == expansions) && teachers_open == s.teachers && teachers_failed == 0
             ? 0
             : 1;
}
